// The platform's file system: the kind of a path, and the removal and the
// writing of files, which never reach past a link.
//
// Windows marks a link with FILE_ATTRIBUTE_REPARSE_POINT. Under Wine a
// native link to a file shows as a plain file through every call: opening it
// reaches its target, and DeleteFileW on it deletes the target and leaves the
// link. Its final path (GetFinalPathNameByHandleW) is the target's, though,
// so on both platforms a file whose final path is not its folder's final
// path plus its name counts as a link. A link is removed by moving an empty
// file of our own onto its name (a move replaces the name, never what it
// points at) and deleting that; a file is written under a name of our own
// beside its place and moved onto it. A dangling link cannot be opened; Wine
// lists none, and only a move onto its name reaches it.
#include <windows.h>

#include "Files.h"
#include "FolderRemoval.h"
#include "WholeFile.h"

namespace dovetrail {

namespace {

const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

PathKind KindOf(DWORD attributes) {
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kMissing;
  bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return folder ? PathKind::kFolderLink : PathKind::kFileLink;
  return folder ? PathKind::kFolder : PathKind::kFile;
}

// The final path of what path names, without a final "\"; empty when it
// cannot be opened.
std::wstring FinalPath(const std::wstring& path) {
  HANDLE handle =
      CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::wstring();
  std::wstring final(MAX_PATH, L'\0');
  DWORD units = GetFinalPathNameByHandleW(handle, &final[0], static_cast<DWORD>(final.size()), 0);
  if (units >= final.size()) {
    final.assign(units + 1, L'\0');
    units = GetFinalPathNameByHandleW(handle, &final[0], static_cast<DWORD>(final.size()), 0);
  }
  CloseHandle(handle);
  if (units == 0 || units >= final.size()) return std::wstring();
  final.resize(units);
  if (final.back() == L'\\') final.pop_back();
  return final;
}

// Whether the file called name in the folder of final path folderFinal is
// that folder's own file; a link (or a file that cannot be opened) is not.
bool IsOwnFile(const std::wstring& folderFinal, const std::wstring& path, const std::wstring& name) {
  if (folderFinal.empty()) return false;
  const std::wstring expected = folderFinal + L"\\" + name, final = FinalPath(path);
  return !final.empty() && CompareStringOrdinal(final.c_str(), static_cast<int>(final.size()), expected.c_str(),
                                                static_cast<int>(expected.size()), TRUE) == CSTR_EQUAL;
}

// The folder part of path, with its final "\" ("C:\a\" of "C:\a\b").
std::wstring FolderOf(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

class SystemFiles : public FileOps {
 public:
  PathKind Query(const std::wstring& path) override {
    PathKind kind = KindOf(GetFileAttributesW(path.c_str()));
    const std::wstring folder = FolderOf(path);
    if (kind == PathKind::kFile && !IsOwnFile(FinalPath(folder), path, path.substr(folder.size())))
      kind = PathKind::kFileLink;
    return kind;
  }

  bool List(const std::wstring& folder, std::vector<FolderItem>* items) override { return List(folder, items, true); }
  bool ListToRead(const std::wstring& folder, std::vector<FolderItem>* items) override {
    return List(folder, items, false);
  }

  bool RemoveFile(const std::wstring& path) override { return RemoveFileOrLink(path); }

  bool RemoveFolder(const std::wstring& path) override {
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
      SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    return RemoveDirectoryW(path.c_str()) != 0;
  }

 private:
  // fileLinks: tell file links from files, which Wine shows alike (an open
  // and a final-path look-up for each file).
  bool List(const std::wstring& folder, std::vector<FolderItem>* items, bool fileLinks) {
    items->clear();
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                   nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    std::wstring folderFinal;
    bool known = false;
    do {
      std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      PathKind kind = KindOf(data.dwFileAttributes);
      if (kind == PathKind::kFile && fileLinks) {
        if (!known) folderFinal = FinalPath(folder);
        known = true;
        if (!IsOwnFile(folderFinal, folder + L"\\" + name, name)) kind = PathKind::kFileLink;
      }
      items->push_back({name, kind});
    } while (FindNextFileW(find, &data));
    bool complete = GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(find);
    return complete;
  }
};

}  // namespace

FileOps& SystemFileOps() {
  static SystemFiles files;
  return files;
}

bool RemoveFileOrLink(const std::wstring& path) {
  switch (SystemFileOps().Query(path)) {
    case PathKind::kMissing:
      return true;
    case PathKind::kFile: {
      DWORD attributes = GetFileAttributesW(path.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
      return DeleteFileW(path.c_str()) != 0;
    }
    case PathKind::kFileLink: {
      std::wstring own;
      HANDLE file = qzio::CreateFileBeside(path.c_str(), &own);
      if (file == INVALID_HANDLE_VALUE) return false;
      CloseHandle(file);
      return qzio::MoveIntoPlace(own, path.c_str()) && DeleteFileW(path.c_str()) != 0;
    }
    default:
      return false;
  }
}

}  // namespace dovetrail
