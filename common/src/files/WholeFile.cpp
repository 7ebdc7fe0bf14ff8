#include "WholeFile.h"

#include <algorithm>

namespace qzio {
namespace {
constexpr size_t kChunk = size_t(1) << 20;
}

FileRead ReadWholeFile(const wchar_t* path, size_t maxBytes, std::string& bytes, DWORD* error) {
  bytes.clear();
  if (error) *error = ERROR_SUCCESS;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    if (error) *error = GetLastError();
    return FileRead::CannotOpen;
  }
  FileRead result = FileRead::Ok;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size) || size.QuadPart < 0) {
    if (error) *error = GetLastError();
    result = FileRead::ReadFailed;
  } else if (static_cast<unsigned long long>(size.QuadPart) > maxBytes) {
    result = FileRead::TooLarge;
  } else {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (done < bytes.size()) {
      DWORD want = static_cast<DWORD>(std::min(bytes.size() - done, kChunk)), got = 0;
      if (!ReadFile(file, &bytes[done], want, &got, nullptr) || got != want) {
        if (error) *error = GetLastError();
        result = FileRead::ReadFailed;
        break;
      }
      done += got;
    }
  }
  CloseHandle(file);
  if (result != FileRead::Ok) bytes.clear();
  return result;
}

FileWrite WriteAll(HANDLE file, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    DWORD want = static_cast<DWORD>(std::min(size - done, kChunk)), put = 0;
    if (!WriteFile(file, bytes + done, want, &put, nullptr) || put != want)
      return GetLastError() == ERROR_DISK_FULL ? FileWrite::DiskFull : FileWrite::WriteFailed;
    done += put;
  }
  return FileWrite::Ok;
}

FileWrite WriteWholeFile(const wchar_t* path, const void* data, size_t size) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FileWrite::CannotCreate;
  FileWrite result = WriteAll(file, data, size);
  if (!CloseHandle(file) && result == FileWrite::Ok) result = FileWrite::WriteFailed;
  if (result != FileWrite::Ok) DeleteFileW(path);
  return result;
}

}  // namespace qzio
