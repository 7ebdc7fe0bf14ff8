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
