// A whole file read into memory or written from it, with a size bound on
// reading; the stand-ins' readers then parse the bytes in memory.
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

// Creates or replaces the file with the bytes. A write that fails part-way
// removes what it wrote.
FileWrite WriteWholeFile(const wchar_t* path, const void* data, size_t size);
// Writes the bytes to a file opened for writing; the file stays open.
FileWrite WriteAll(HANDLE file, const void* data, size_t size);
inline FileWrite WriteWholeFile(const wchar_t* path, const std::string& bytes) {
  return WriteWholeFile(path, bytes.data(), bytes.size());
}

}  // namespace qzio
