// Whole-file reads and writes and folder walks for the settings archives.
#pragma once
#include <windows.h>

#include <string>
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
// folder links are passed over, never followed. False when a file or folder
// cannot be read.
bool CollectFiles(const std::wstring& folder, std::vector<FileData>* files);

// Creates base\relative's folders one by one; false when a part exists as a
// file or as a link (nothing is written through a link).
bool MakeFolders(const std::wstring& base, const std::wstring& relative);

}  // namespace dovetrail
