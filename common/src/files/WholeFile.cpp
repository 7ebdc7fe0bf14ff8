#include "WholeFile.h"

#include <algorithm>
#include <atomic>
#include <cwchar>

#include "DiskFile.h"

namespace qzio {
namespace {
constexpr size_t kChunk = size_t(1) << 20;
}  // namespace

FileRead ReadWholeFile(const wchar_t* path, size_t maxBytes, std::string& bytes, DWORD* error) {
  bytes.clear();
  if (error) *error = ERROR_SUCCESS;
  HANDLE file = OpenDiskFile(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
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

namespace {

// The folder part of path, with its final separator ("C:\a\" of "C:\a\b",
// "C:" of "C:b").
std::wstring FolderOf(const wchar_t* path) {
  std::wstring text(path);
  size_t slash = text.find_last_of(L"\\/");
  if (slash != std::wstring::npos) return text.substr(0, slash + 1);
  return text.size() >= 2 && text[1] == L':' ? text.substr(0, 2) : std::wstring();
}

// Writes the bytes to a file opened for writing; the file stays open.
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

}  // namespace

HANDLE CreateFileBeside(const wchar_t* path, std::wstring* own) {
  static std::atomic<unsigned> counter{0};
  const std::wstring folder = FolderOf(path);
  for (int attempt = 0; attempt < 100; ++attempt) {
    wchar_t name[48];
    swprintf(name, 48, L"~qz%lx-%x.tmp", GetCurrentProcessId(), counter++);
    *own = folder + name;
    HANDLE file = CreateFileW(own->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

namespace {

const wchar_t kOwnTagStart[] = L"~qz";
const size_t kOwnTagStartLength = 3;
const wchar_t kBesideExtension[] = L".tmp";
const size_t kBesideExtensionLength = 4;

// Hexadecimal digits from text[at] up to stop; false for none or too many.
bool ReadHex(const std::wstring& text, size_t at, size_t stop, unsigned long long* value) {
  if (at >= stop || stop - at > 16) return false;
  *value = 0;
  for (size_t i = at; i < stop; ++i) {
    const wchar_t c = text[i];
    const int digit = c >= L'0' && c <= L'9'   ? c - L'0'
                      : c >= L'a' && c <= L'f' ? c - L'a' + 10
                      : c >= L'A' && c <= L'F' ? c - L'A' + 10
                                               : -1;
    if (digit < 0) return false;
    *value = *value << 4 | static_cast<unsigned>(digit);
  }
  return true;
}

}  // namespace

bool IsOwnTag(const std::wstring& text, DWORD* pid) {
  if (text.compare(0, kOwnTagStartLength, kOwnTagStart) != 0) return false;
  const size_t dash = text.find(L'-', kOwnTagStartLength);
  unsigned long long process = 0, count = 0;
  if (dash == std::wstring::npos || !ReadHex(text, kOwnTagStartLength, dash, &process) ||
      !ReadHex(text, dash + 1, text.size(), &count) || process > 0xFFFFFFFFull)
    return false;
  *pid = static_cast<DWORD>(process);
  return true;
}

bool IsFileBesideName(const std::wstring& name, DWORD* pid) {
  return name.size() > kBesideExtensionLength &&
         name.compare(name.size() - kBesideExtensionLength, kBesideExtensionLength, kBesideExtension) == 0 &&
         IsOwnTag(name.substr(0, name.size() - kBesideExtensionLength), pid);
}

bool HasProcessEnded(DWORD pid) {
  if (pid == GetCurrentProcessId()) return false;
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
  const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

bool MoveIntoPlace(const std::wstring& own, const wchar_t* path) {
  if (MoveFileExW(own.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  DWORD error = GetLastError();
  DeleteFileW(own.c_str());  // our own file, never a link
  SetLastError(error);
  return false;
}

FileWrite WriteNewFile(const wchar_t* path, const void* data, size_t size) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FileWrite::CannotCreate;
  FileWrite result = GetFileType(file) == FILE_TYPE_DISK ? WriteAll(file, data, size) : FileWrite::CannotCreate;
  if (!CloseHandle(file) && result == FileWrite::Ok) result = FileWrite::WriteFailed;
  if (result != FileWrite::Ok) {
    DWORD error = GetLastError();
    DeleteFileW(path);  // the file this call made, never a link
    SetLastError(error);
  }
  return result;
}

FileWrite WriteWholeFile(const wchar_t* path, const void* data, size_t size) {
  if (NamesDeviceOrPipe(path)) {
    SetLastError(kNotADiskFile);
    return FileWrite::CannotCreate;
  }
  std::wstring own;
  HANDLE file = CreateFileBeside(path, &own);
  if (file == INVALID_HANDLE_VALUE) return FileWrite::CannotCreate;
  FileWrite result = WriteAll(file, data, size);
  if (!CloseHandle(file) && result == FileWrite::Ok) result = FileWrite::WriteFailed;
  if (result != FileWrite::Ok) {
    DWORD error = GetLastError();
    DeleteFileW(own.c_str());  // our own file, never a link
    SetLastError(error);
    return result;
  }
  return MoveIntoPlace(own, path) ? FileWrite::Ok : FileWrite::CannotCreate;
}

}  // namespace qzio
