#include "FolderRemoval.h"

namespace dovetrail {

namespace {

const int kMaxDepth = 200;

bool RemoveContents(FileOps& fs, const std::wstring& folder, int depth) {
  if (depth > kMaxDepth) return false;
  std::vector<FolderItem> items;
  if (!fs.List(folder, &items)) return false;
  bool ok = true;
  for (const FolderItem& item : items) {
    if (item.name.empty() || item.name == L"." || item.name == L".." ||
        item.name.find_first_of(L"\\/") != std::wstring::npos) {
      ok = false;  // a name that would address something else
      continue;
    }
    std::wstring path = folder + L"\\" + item.name;
    switch (item.kind) {
      case PathKind::kFolder:
        if (!RemoveContents(fs, path, depth + 1) || !fs.RemoveFolder(path)) ok = false;
        break;
      case PathKind::kFolderLink:
        if (!fs.RemoveFolder(path)) ok = false;
        break;
      case PathKind::kFile:
      case PathKind::kFileLink:
        if (!fs.RemoveFile(path)) ok = false;
        break;
      case PathKind::kMissing:
        break;
    }
  }
  return ok;
}

}  // namespace

bool IsFullPathBelowRoot(const std::wstring& given) {
  std::wstring path = given;
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  while (path.size() > 1 && path.back() == L'\\') path.pop_back();
  size_t rest;
  if (path.size() >= 3 && ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
      path[1] == L':' && path[2] == L'\\') {
    rest = 3;
  } else if (path.size() > 2 && path[0] == L'\\' && path[1] == L'\\') {
    if (path[2] == L'?' || path[2] == L'.') return false;
    size_t server = path.find(L'\\', 2);
    if (server == std::wstring::npos) return false;
    size_t share = path.find(L'\\', server + 1);
    if (share == std::wstring::npos) return false;
    if (server == 2 || share == server + 1) return false;
    for (size_t i = 2; i < share; ++i)
      if (path[i] == L':' ) return false;
    rest = share + 1;
  } else {
    return false;
  }
  if (rest >= path.size()) return false;  // the root itself
  size_t start = rest;
  for (;;) {
    size_t end = path.find(L'\\', start);
    std::wstring part = path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    if (part.empty() || part == L"." || part == L"..") return false;
    if (part.back() == L'.' || part.back() == L' ') return false;
    if (part.find_first_of(L":*?\"<>|") != std::wstring::npos) return false;
    if (end == std::wstring::npos) return true;
    start = end + 1;
  }
}

RemoveResult RemoveFolderTree(FileOps& fs, const std::wstring& given, bool withContents) {
  if (!IsFullPathBelowRoot(given)) return RemoveResult::kRefused;
  std::wstring folder = given;
  for (wchar_t& c : folder)
    if (c == L'/') c = L'\\';
  while (folder.back() == L'\\') folder.pop_back();
  switch (fs.Query(folder)) {
    case PathKind::kMissing:
      return RemoveResult::kAbsent;
    case PathKind::kFile:
    case PathKind::kFileLink:
      return RemoveResult::kNotAFolder;
    case PathKind::kFolderLink:
      return fs.RemoveFolder(folder) ? RemoveResult::kRemoved : RemoveResult::kFailed;
    case PathKind::kFolder:
      break;
  }
  bool ok = !withContents || RemoveContents(fs, folder, 0);
  if (!fs.RemoveFolder(folder)) ok = false;
  return ok ? RemoveResult::kRemoved : RemoveResult::kFailed;
}

}  // namespace dovetrail
