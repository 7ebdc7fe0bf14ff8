#include "ExtractionFolder.h"

#include <io.h>

#include "ExtractionName.h"
#include "GUserFileName.h"

namespace {

bool IsFolder(const wchar_t* path) {
  DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const wchar_t* path) {
  DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Reads no further than the first entry.
bool IsEmptyFolder(const GUserText& folder) {
  GUserText pattern(folder);
  pattern += L"\\*";
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(pattern, &entry);
  if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  bool empty = true;
  do {
    if (wcscmp(entry.cFileName, L".") != 0 && wcscmp(entry.cFileName, L"..") != 0) empty = false;
  } while (empty && FindNextFileW(search, &entry));
  FindClose(search);
  return empty;
}

// What the settings library's unpacking leaves at the top of its folder.
bool HoldsUnpack(const GUserText& folder) {
  GUserText manifest(folder);
  manifest += L"\\QZSettings.txt";
  return IsFile(manifest);
}

}  // namespace

GUserText ExtractionFolderOf(const GUserText& archive) {
  const size_t length = qzsettings::ExtractionFolderLength(archive, static_cast<size_t>(archive.GetNumChars()));
  return length ? archive.Left(static_cast<int>(length)) : GUserText();
}

bool RemoveEarlierUnpack(const GUserText& archive, FolderRemoval remove) {
  const GUserText folder = ExtractionFolderOf(archive);
  if (folder.IsEmpty() || _waccess(folder, 0) != 0 || !IsFolder(folder)) return false;
  if (!IsEmptyFolder(folder) && !HoldsUnpack(folder)) return false;
  return remove(GUserFileName(folder), 1, 0, 0) == 0;
}

GUserText ArchiveFolderOf(const GUserText& archive) {
  const wchar_t* text = archive;
  for (int i = archive.GetNumChars() - 1; i >= 0; --i) {
    if (text[i] == L'\\' || text[i] == L'/') return archive.Left(i);
  }
  return GUserText();
}
