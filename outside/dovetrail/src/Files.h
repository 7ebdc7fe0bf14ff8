// Whole-file reads and writes and folder walks for the settings archives.
#pragma once
#include <windows.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace dovetrail {

struct FileData {
  std::wstring relative;  // "\" separated, below the walked folder
  std::string bytes;
};

// False when the file cannot be opened or read, or is larger than maxBytes.
// A file link is read as the file it points at.
bool ReadWholeFile(const std::wstring& path, size_t maxBytes, std::string* bytes);

// Writes the bytes under a new name beside path and moves that onto path, so
// that a link or a hard link there is replaced, never written through. A
// write that fails leaves path as it was and nothing beside it.
bool WriteWholeFile(const std::wstring& path, const std::string& bytes);

// Removes the file at path; a file link goes as a link, and what it points at
// is never deleted, written or truncated. True when nothing is left there (a
// missing file included); false for a folder.
bool RemoveFileOrLink(const std::wstring& path);

// Every file below folder (a missing folder holds none), at most
// kMaxFileDepth folders down. A file link is read as the file it points at;
// folder links are passed over, never followed, and *whole (when given) is
// then set false. False when a file or folder cannot be read.
//
// Our own working files and folders (IsLeftoverName) are never collected:
// those of a process that has ended are removed, a link as a link.
bool CollectFiles(const std::wstring& folder, std::vector<FileData>* files, bool* whole = nullptr);

// Removes, below folder (or in folder alone, when not below), the working
// files and folders that ended processes left (IsLeftoverName); links go as
// links and are never entered. Nothing else changes.
void RemoveLeftovers(const std::wstring& folder, bool below);

// The name an unpack gives its staging folder beside folder: folder's name
// and "~qz<pid>-<n>".
std::wstring StagingFolderOf(const std::wstring& folder);

// Whether name (without a folder) is one of our working names, and which
// process made it: the whole-file writer's files ("~qz<pid>-<n>.tmp") and
// an unpack's staging folders ("<name>~qz<pid>-<n>").
bool IsLeftoverName(const std::wstring& name, bool folder, DWORD* pid);

// Creates the folders that files are written into below base, each looked
// at once: a folder made or found is remembered, so that a file deep down
// costs no walk down its path again.
class FolderMaker {
 public:
  // baseIsNew: base is a folder the caller has just made.
  explicit FolderMaker(const std::wstring& base, bool baseIsNew = false) : base_(base), baseMade_(baseIsNew) {}
  ~FolderMaker();
  FolderMaker(const FolderMaker&) = delete;
  FolderMaker& operator=(const FolderMaker&) = delete;
  // Creates base\relative's folders one by one (base too, when missing);
  // false when a part exists as a file or as a link (nothing is written
  // through a link).
  bool Make(const std::wstring& relative);
  // Writes the file base\relative, its folders made first. In a folder this
  // maker made, where nothing of anyone else's can stand, it is created under
  // its name at once; elsewhere (and where its name is taken after all) it is
  // written as WriteWholeFile writes.
  bool Write(const std::wstring& relative, const std::string& bytes);
  // Lets go of the folder it holds open; call it before base is moved or
  // removed. Make and Write may be called again afterwards.
  void Close();

 private:
  bool IsMade(const std::wstring& relative) const;
  // A handle of base\relative, a folder this maker made, kept open for the
  // creates in it; INVALID_HANDLE_VALUE when it cannot be opened.
  HANDLE MadeFolder(const std::wstring& relative);

  std::wstring base_;
  bool baseReady_ = false;
  bool baseMade_;
  std::unordered_set<std::wstring> known_;  // relative paths that are folders
  std::unordered_set<std::wstring> made_;   // those that this maker created
  std::wstring open_;                       // the folder openHandle_ holds
  HANDLE openHandle_ = INVALID_HANDLE_VALUE;
};

}  // namespace dovetrail
