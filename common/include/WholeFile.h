// A whole file read into memory or written from it, with a size bound on
// reading; the stand-ins' readers then parse the bytes in memory. Disk files
// only: a path that names a device or a pipe cannot be opened (DiskFile.h).
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

namespace qzio {

enum class FileRead { Ok, CannotOpen, TooLarge, ReadFailed };

// The file's bytes, when it holds at most maxBytes; bytes is emptied on every
// failure. `error` (optional) receives the platform's code of a failure.
FileRead ReadWholeFile(const wchar_t* path, size_t maxBytes, std::string& bytes, DWORD* error = nullptr);

enum class FileWrite { Ok, CannotCreate, WriteFailed, DiskFull };

// Creates or replaces the file with the bytes: they are written to a file
// of our own beside it (CreateFileBeside), which is then moved onto its name.
// So a link or a hard link at that name is replaced, never written through,
// and a write that fails removes only our own file. A path that names a
// device or a pipe is refused (CannotCreate, last error kNotADiskFile).
FileWrite WriteWholeFile(const wchar_t* path, const void* data, size_t size);
// Creates path as a new file holding the bytes, for a folder of the caller's
// own making: what stands at path already (a link included) is never opened
// or replaced: CannotCreate, with the platform's last error (80 or 183). A
// write that fails removes the file it made.
FileWrite WriteNewFile(const wchar_t* path, const void* data, size_t size);
// A new empty file under a unique name in path's folder, open for writing;
// *own gets its path. INVALID_HANDLE_VALUE when none can be made.
HANDLE CreateFileBeside(const wchar_t* path, std::wstring* own);
// Whether text is "~qz<pid>-<n>" (hexadecimal numbers), the tag that
// CreateFileBeside's names carry; *pid gets the process that made it.
bool IsOwnTag(const std::wstring& text, DWORD* pid);
// Whether name (without a folder) is one that CreateFileBeside gives.
bool IsFileBesideName(const std::wstring& name, DWORD* pid);
// Whether the process pid no longer runs; one that cannot be told about
// counts as running.
bool HasProcessEnded(DWORD pid);
// Moves our own file (made by CreateFileBeside and written) onto path,
// replacing what stands there, a link included. When it cannot, our file
// is deleted; false, with the move's last error.
bool MoveIntoPlace(const std::wstring& own, const wchar_t* path);
// Creates in a folder held open, by name alone, so that no call walks the
// folder's path again (the cost of a walk grows with the depth). A name
// that a full path would name otherwise (a device name, a final dot or
// space, a separator or a wildcard) is refused with ERROR_INVALID_NAME, so
// the caller can take the path instead.
//
// A folder by its path, open to create files and folders in; a link or
// anything but a folder is refused (INVALID_HANDLE_VALUE).
HANDLE OpenFolderToCreateIn(const wchar_t* path);
// Creates the folder name in folder and hands back its handle, open as
// OpenFolderToCreateIn opens one; INVALID_HANDLE_VALUE, with ERROR_FILE_EXISTS
// when the name is taken.
HANDLE CreateFolderIn(HANDLE folder, const std::wstring& name);
// WriteNewFile for the file name in folder.
FileWrite WriteNewFileIn(HANDLE folder, const std::wstring& name, const void* data, size_t size);
inline FileWrite WriteWholeFile(const wchar_t* path, const std::string& bytes) {
  return WriteWholeFile(path, bytes.data(), bytes.size());
}

}  // namespace qzio
