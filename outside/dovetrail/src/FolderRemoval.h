// Removal of a folder tree that never leaves the tree: links inside are
// removed as links, never followed. The file system is reached through
// FileOps, so the rules can be tried against any tree.
#pragma once
#include <string>
#include <vector>

#include "PathRules.h"

namespace dovetrail {

enum class PathKind { kMissing, kFile, kFolder, kFolderLink, kFileLink };

struct FolderItem {
  std::wstring name;
  PathKind kind = PathKind::kFile;
};

class FileOps {
 public:
  virtual ~FileOps() = default;
  virtual PathKind Query(const std::wstring& path) = 0;
  // The items of a folder without "." and "..".
  virtual bool List(const std::wstring& folder, std::vector<FolderItem>* items) = 0;
  // The same, for a reader that reads a file link as the file it points at:
  // a file link may show as kFile, which can cost less to tell.
  virtual bool ListToRead(const std::wstring& folder, std::vector<FolderItem>* items) { return List(folder, items); }
  // A file (read-only ones too), or a file link as a link.
  virtual bool RemoveFile(const std::wstring& path) = 0;
  // An empty folder, or a folder link itself.
  virtual bool RemoveFolder(const std::wstring& path) = 0;
};

// The platform's file system, where a file link shows as kFileLink on
// Windows and under Wine alike.
FileOps& SystemFileOps();

using qzpaths::IsFullPathBelowRoot;

enum class RemoveResult { kRemoved, kAbsent, kRefused, kNotAFolder, kFailed };

// Removes folder (with its contents when withContents is set); a folder link
// is removed as a link. Every item that can be removed is removed.
RemoveResult RemoveFolderTree(FileOps& fs, const std::wstring& folder, bool withContents);

}  // namespace dovetrail
