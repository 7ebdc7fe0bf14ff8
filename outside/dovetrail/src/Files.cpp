#include "Files.h"

#include <shlobj.h>

#include <algorithm>

#include "FolderDepth.h"
#include "FolderRemoval.h"
#include "WholeFile.h"

namespace dovetrail {

namespace {

const size_t kMaxFileBytes = 64u << 20;
const size_t kMaxFiles = 20000;

bool Walk(FileOps& fs, const std::wstring& folder, const std::wstring& relative, std::vector<FileData>* files,
          int depth) {
  if (depth > static_cast<int>(kMaxFileDepth)) return false;
  std::vector<FolderItem> items;
  if (!fs.List(folder, &items)) return false;
  for (const FolderItem& item : items) {
    std::wstring path = folder + L"\\" + item.name;
    std::wstring rel = relative.empty() ? item.name : relative + L"\\" + item.name;
    if (item.kind == PathKind::kFolder) {
      if (!Walk(fs, path, rel, files, depth + 1)) return false;
    } else if (item.kind == PathKind::kFile || item.kind == PathKind::kFileLink) {
      if (files->size() >= kMaxFiles) return false;
      FileData data;
      data.relative = rel;
      if (!ReadWholeFile(path, kMaxFileBytes, &data.bytes)) return false;
      files->push_back(std::move(data));
    }
  }
  return true;
}

}  // namespace

bool ReadWholeFile(const std::wstring& path, size_t maxBytes, std::string* bytes) {
  return qzio::ReadWholeFile(path.c_str(), maxBytes, *bytes) == qzio::FileRead::Ok;
}

bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
  return qzio::WriteWholeFile(path.c_str(), bytes) == qzio::FileWrite::Ok;
}

bool CollectFiles(const std::wstring& folder, std::vector<FileData>* files) {
  files->clear();
  FileOps& fs = SystemFileOps();
  PathKind kind = fs.Query(folder);
  if (kind == PathKind::kMissing) return true;
  if (kind != PathKind::kFolder) return false;
  return Walk(fs, folder, L"", files, 0);
}

bool MakeFolders(const std::wstring& base, const std::wstring& relative) {
  FileOps& fs = SystemFileOps();
  std::wstring path = base;
  if (fs.Query(base) == PathKind::kMissing) SHCreateDirectoryExW(nullptr, base.c_str(), nullptr);
  size_t start = 0;
  for (;;) {
    PathKind kind = fs.Query(path);
    if (kind == PathKind::kMissing) {
      if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
      if (fs.Query(path) != PathKind::kFolder) return false;
    } else if (kind != PathKind::kFolder) {
      return false;
    }
    if (start >= relative.size()) return true;
    size_t end = relative.find(L'\\', start);
    if (end == std::wstring::npos) end = relative.size();
    path += L"\\" + relative.substr(start, end - start);
    start = end + 1;
  }
}

}  // namespace dovetrail
