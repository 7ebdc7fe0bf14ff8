/*
 * Checks the path rules and the walk of RemoveFolderTree against TreeFiles, an in-memory FileOps
 * that maps each full path to its kind. RemoveFolderTree reaches the tree only through Query,
 * List, RemoveFile and RemoveFolder. The fake records each folder it lists and each removal it
 * attempts, so the tests can show both the outcome and which paths were never touched, such as the
 * inside of a link or anything under a refused path.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "FolderRemoval.h"

using namespace dovetrail;

namespace {

// A tree in memory; records what was listed and removed.
class TreeFiles : public FileOps {
 public:
  void Add(const std::wstring& path, PathKind kind) { kinds_[path] = kind; }
  bool Has(const std::wstring& path) const { return kinds_.count(path) != 0; }

  PathKind Query(const std::wstring& path) override {
    auto it = kinds_.find(path);
    return it == kinds_.end() ? PathKind::kMissing : it->second;
  }
  bool List(const std::wstring& folder, std::vector<FolderItem>* items) override {
    listed.insert(folder);
    Children(folder, items);
    return true;
  }
  // Picks the direct children of folder by string shape alone. The key must start with folder,
  // have a backslash right after it, have at least one more character, and have no further
  // backslash. For folder C:\x, the key C:\x\a.txt yields a.txt, while C:\x\sub\b.txt is left out.
  void Children(const std::wstring& folder, std::vector<FolderItem>* items) const {
    items->clear();
    for (const auto& entry : kinds_) {
      const std::wstring& path = entry.first;
      if (path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
          path[folder.size()] == L'\\' && path.find(L'\\', folder.size() + 1) == std::wstring::npos)
        items->push_back({path.substr(folder.size() + 1), entry.second});
    }
  }
  // The attempt is logged before any check, so removed also holds failed attempts; a path in
  // locked fails and stays in the map.
  bool RemoveFile(const std::wstring& path) override {
    removed.push_back(path);
    if (locked.count(path)) return false;
    return kinds_.erase(path) == 1;
  }
  // Only a kFolder that still has children is refused, like a non-empty folder. A kFolderLink
  // skips that check, so removing C:\link drops just that key and leaves C:\link\inside.txt
  // behind.
  bool RemoveFolder(const std::wstring& path) override {
    removed.push_back(path);
    PathKind kind = Query(path);
    if (kind == PathKind::kFolder) {
      std::vector<FolderItem> items;
      Children(path, &items);
      if (!items.empty()) return false;
    }
    return kinds_.erase(path) == 1;
  }

  // Folders passed to List, removal attempts in call order, and the files RemoveFile refuses.
  std::set<std::wstring> listed;
  std::vector<std::wstring> removed;
  std::set<std::wstring> locked;

 private:
  std::map<std::wstring, PathKind> kinds_;
};

TEST(FolderRemoval, EmptyRelativeRootAndDevicePathsAreRefused) {
  const wchar_t* refused[] = {L"", L"settings", L"settings\\sub", L".\\settings", L"..\\settings", L"\\settings",
                              L"C:", L"C:\\", L"C:\\\\", L"C:/", L"C:settings", L"\\\\server", L"\\\\server\\share",
                              L"\\\\server\\share\\", L"\\\\?\\C:\\settings", L"\\\\.\\C:\\settings",
                              L"C:\\a\\..", L"C:\\a\\..\\..", L"C:\\a\\.", L"C:\\a\\\\b", L"C:\\a.", L"C:\\a ",
                              L"C:\\a\\b:stream", L"1:\\a", L"\\\\\\share\\a"};
  for (const wchar_t* path : refused) {
    EXPECT_FALSE(IsFullPathBelowRoot(path)) << path;
    // Each refused path is added as a folder first, so the refusal comes from the path rule and
    // not from the path being absent; nothing may be listed or removed.
    TreeFiles fs;
    fs.Add(path, PathKind::kFolder);
    EXPECT_EQ(RemoveFolderTree(fs, path, true), RemoveResult::kRefused) << path;
    EXPECT_TRUE(fs.removed.empty() && fs.listed.empty()) << path;
  }
  // Accepted forms include forward slashes, a lower-case drive, a trailing separator, a folder
  // below a UNC share and names with dots inside them.
  for (const wchar_t* path : {L"C:\\a", L"c:\\a\\b\\", L"C:/a/b", L"\\\\server\\share\\a", L"C:\\a..b\\.c"})
    EXPECT_TRUE(IsFullPathBelowRoot(path)) << path;
}

TEST(FolderRemoval, LinksAreRemovedAsLinksAndNeverEntered) {
  TreeFiles fs;
  fs.Add(L"C:\\keep", PathKind::kFolder);
  fs.Add(L"C:\\keep\\precious.txt", PathKind::kFile);
  fs.Add(L"C:\\x", PathKind::kFolder);
  fs.Add(L"C:\\x\\a.txt", PathKind::kFile);
  fs.Add(L"C:\\x\\sub", PathKind::kFolder);
  fs.Add(L"C:\\x\\sub\\b.txt", PathKind::kFile);
  fs.Add(L"C:\\x\\sub\\junction", PathKind::kFolderLink);  // points at C:\keep
  fs.Add(L"C:\\x\\link.txt", PathKind::kFileLink);         // points at precious.txt
  EXPECT_EQ(RemoveFolderTree(fs, L"C:\\x\\", true), RemoveResult::kRemoved);
  EXPECT_FALSE(fs.Has(L"C:\\x"));
  EXPECT_TRUE(fs.Has(L"C:\\keep\\precious.txt"));
  // The trailing backslash passed above is gone from the listed name, and the junction is never
  // listed, only removed.
  EXPECT_EQ(fs.listed, (std::set<std::wstring>{L"C:\\x", L"C:\\x\\sub"}));
  EXPECT_EQ(std::count(fs.removed.begin(), fs.removed.end(), L"C:\\x\\sub\\junction"), 1);

  // The folder named is itself a link: only the link goes.
  TreeFiles linked;
  linked.Add(L"C:\\link", PathKind::kFolderLink);
  linked.Add(L"C:\\link\\inside.txt", PathKind::kFile);  // what the link shows
  EXPECT_EQ(RemoveFolderTree(linked, L"C:\\link", true), RemoveResult::kRemoved);
  EXPECT_TRUE(linked.listed.empty());
  EXPECT_EQ(linked.removed, std::vector<std::wstring>{L"C:\\link"});
}

TEST(FolderRemoval, OutcomesOfMissingFilesAndPartialFailures) {
  TreeFiles fs;
  EXPECT_EQ(RemoveFolderTree(fs, L"C:\\none", true), RemoveResult::kAbsent);
  fs.Add(L"C:\\file.txt", PathKind::kFile);
  EXPECT_EQ(RemoveFolderTree(fs, L"C:\\file.txt", true), RemoveResult::kNotAFolder);
  EXPECT_TRUE(fs.Has(L"C:\\file.txt"));

  fs.Add(L"C:\\x", PathKind::kFolder);
  fs.Add(L"C:\\x\\locked.txt", PathKind::kFile);
  fs.Add(L"C:\\x\\free.txt", PathKind::kFile);
  fs.locked.insert(L"C:\\x\\locked.txt");
  // One locked file makes the whole call kFailed, yet the walk goes on and removes free.txt.
  EXPECT_EQ(RemoveFolderTree(fs, L"C:\\x", true), RemoveResult::kFailed);
  EXPECT_FALSE(fs.Has(L"C:\\x\\free.txt"));  // what can go, goes
  EXPECT_TRUE(fs.Has(L"C:\\x\\locked.txt"));

  // Without contents only an empty folder is removed.
  TreeFiles shallow;
  shallow.Add(L"C:\\y", PathKind::kFolder);
  shallow.Add(L"C:\\y\\a.txt", PathKind::kFile);
  EXPECT_EQ(RemoveFolderTree(shallow, L"C:\\y", false), RemoveResult::kFailed);
  EXPECT_TRUE(shallow.Has(L"C:\\y\\a.txt"));
}

}  // namespace
