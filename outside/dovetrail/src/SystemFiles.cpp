// The platform's file system for FolderRemoval.
#include <windows.h>

#include "FolderRemoval.h"

namespace dovetrail {

namespace {

PathKind KindOf(DWORD attributes) {
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kMissing;
  bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return folder ? PathKind::kFolderLink : PathKind::kFileLink;
  return folder ? PathKind::kFolder : PathKind::kFile;
}

class SystemFiles : public FileOps {
 public:
  PathKind Query(const std::wstring& path) override { return KindOf(GetFileAttributesW(path.c_str())); }

  bool List(const std::wstring& folder, std::vector<FolderItem>* items) override {
    items->clear();
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                   nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
      std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      items->push_back({name, KindOf(data.dwFileAttributes)});
    } while (FindNextFileW(find, &data));
    bool complete = GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(find);
    return complete;
  }

  bool RemoveFile(const std::wstring& path) override {
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
      SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    return DeleteFileW(path.c_str()) != 0;
  }

  bool RemoveFolder(const std::wstring& path) override {
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
      SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    return RemoveDirectoryW(path.c_str()) != 0;
  }
};

}  // namespace

FileOps& SystemFileOps() {
  static SystemFiles files;
  return files;
}

}  // namespace dovetrail
