/*
 * Reads a disk file whole into memory and writes whole files without leaving a partial target
 * behind. Reading opens through OpenDiskFile, checks the size against a cap, then reads in 1 MiB
 * chunks. WriteWholeFile writes to a uniquely named temporary file in the target's folder and only
 * then renames it over the target. WriteNewFile and WriteNewFileIn create a name that must not yet
 * exist, the latter relative to a folder handle from OpenFolderToCreateIn through NtCreateFile. On
 * a failed write the file the call created is removed and the last error is kept for the caller.
 */
#include "WholeFile.h"

#include <algorithm>
#include <atomic>
#include <cwchar>

#include <winternl.h>

#include "DiskFile.h"

namespace qzio {
namespace {
// Largest piece per ReadFile or WriteFile call, 1 MiB, so each request fits the DWORD length those
// calls take.
constexpr size_t kChunk = size_t(1) << 20;
}  // namespace

namespace {

// Reads an open file whole and closes it.
FileRead ReadAndClose(HANDLE file, size_t maxBytes, std::string& bytes, DWORD* error) {
  FileRead result = FileRead::Ok;
  LARGE_INTEGER size;
  // A negative size is treated as a read failure rather than cast to a huge unsigned value.
  if (!GetFileSizeEx(file, &size) || size.QuadPart < 0) {
    if (error) *error = GetLastError();
    result = FileRead::ReadFailed;
  } else if (static_cast<unsigned long long>(size.QuadPart) > maxBytes) {
    // TooLarge leaves *error as the caller had it; ReadWholeFile sets it to ERROR_SUCCESS first.
    result = FileRead::TooLarge;
  } else {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (done < bytes.size()) {
      // A 2.5 MiB file is read as 1 MiB, 1 MiB and 0.5 MiB; an empty file skips the loop and
      // returns Ok with no bytes.
      DWORD want = static_cast<DWORD>(std::min(bytes.size() - done, kChunk)), got = 0;
      // A short read, as when the file shrank after its size was taken, counts as failure, so
      // partly filled bytes are never returned.
      if (!ReadFile(file, &bytes[done], want, &got, nullptr) || got != want) {
        if (error) *error = GetLastError();
        result = FileRead::ReadFailed;
        break;
      }
      done += got;
    }
  }
  // The handle is closed on every path, and any failure returns an empty string.
  CloseHandle(file);
  if (result != FileRead::Ok) bytes.clear();
  return result;
}

}  // namespace

FileRead ReadWholeFile(const wchar_t* path, size_t maxBytes, std::string& bytes, DWORD* error) {
  // Cleared first so a CannotOpen result also leaves bytes empty.
  bytes.clear();
  if (error) *error = ERROR_SUCCESS;
  // Sharing only reads makes the open fail while another handle has write access and keeps writers
  // out until this read closes, so size and contents agree.
  HANDLE file = OpenDiskFile(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) {
    if (error) *error = GetLastError();
    return FileRead::CannotOpen;
  }
  return ReadAndClose(file, maxBytes, bytes, error);
}

namespace {

// The folder part of path, with its final separator ("C:\a\" of "C:\a\b",
// "C:" of "C:b").
std::wstring FolderOf(const wchar_t* path) {
  std::wstring text(path);
  // Either separator counts; with none, a drive prefix is kept and a bare name gives an empty
  // folder, so the temporary name is relative to the current directory.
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
    // A short write counts as failure; a full disk is reported as DiskFull so callers can tell it
    // apart.
    if (!WriteFile(file, bytes + done, want, &put, nullptr) || put != want)
      return GetLastError() == ERROR_DISK_FULL ? FileWrite::DiskFull : FileWrite::WriteFailed;
    done += put;
  }
  return FileWrite::Ok;
}

}  // namespace

HANDLE CreateFileBeside(const wchar_t* path, std::wstring* own) {
  // Shared by all threads; atomic increments give each attempt in this process a distinct number.
  static std::atomic<unsigned> counter{0};
  const std::wstring folder = FolderOf(path);
  for (int attempt = 0; attempt < 100; ++attempt) {
    wchar_t name[48];
    // Process 0x1a2c at count 5 gives "~qz1a2c-5.tmp", the form IsOwnTag and IsFileBesideName
    // parse back.
    swprintf(name, 48, L"~qz%lx-%x.tmp", GetCurrentProcessId(), counter++);
    *own = folder + name;
    // CREATE_NEW never opens an existing file, and being in the target's folder makes the final
    // MoveFileExW a rename within one folder.
    HANDLE file = CreateFileW(own->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Only a name clash tries the next number; any other error returns at once, and 100 clashes in
    // a row return INVALID_HANDLE_VALUE with ERROR_FILE_EXISTS.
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
  // At most 16 digits, so the value fits 64 bits and cannot overflow; an empty range is refused.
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

// Parses a CreateFileBeside name without its ".tmp": "~qz1a2c-5" yields pid 0x1a2c. Both parts
// must be non-empty hex and the pid must fit 32 bits, else false with *pid untouched.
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

// The ".tmp" suffix is compared case-sensitively, and something must come before it.
bool IsFileBesideName(const std::wstring& name, DWORD* pid) {
  return name.size() > kBesideExtensionLength &&
         name.compare(name.size() - kBesideExtensionLength, kBesideExtensionLength, kBesideExtension) == 0 &&
         IsOwnTag(name.substr(0, name.size() - kBesideExtensionLength), pid);
}

// True only when the process is known to be gone: never for the current process, yes for a pid
// OpenProcess rejects as invalid, and a refused open for any other reason, such as access denied,
// counts as still running.
bool HasProcessEnded(DWORD pid) {
  if (pid == GetCurrentProcessId()) return false;
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
  // A zero timeout polls; a process handle is signalled only once the process has exited.
  const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

bool MoveIntoPlace(const std::wstring& own, const wchar_t* path) {
  // Write-through makes the call return only after the move is flushed to disk; the old target
  // stays in place until this rename replaces it.
  if (MoveFileExW(own.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  DWORD error = GetLastError();
  DeleteFileW(own.c_str());  // our own file, never a link
  // Restores the MoveFileExW error, which the delete may have overwritten.
  SetLastError(error);
  return false;
}

FileWrite WriteNewFile(const wchar_t* path, const void* data, size_t size) {
  // CREATE_NEW fails if the name exists, so this never overwrites an existing file.
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FileWrite::CannotCreate;
  FileWrite result = GetFileType(file) == FILE_TYPE_DISK ? WriteAll(file, data, size) : FileWrite::CannotCreate;
  // A failed close can lose buffered data, so it turns an otherwise good write into WriteFailed.
  if (!CloseHandle(file) && result == FileWrite::Ok) result = FileWrite::WriteFailed;
  if (result != FileWrite::Ok) {
    DWORD error = GetLastError();
    DeleteFileW(path);  // the file this call made, never a link
    SetLastError(error);
  }
  return result;
}

namespace {

const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
const ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_TRAVERSE |
                                  FILE_READ_ATTRIBUTES | SYNCHRONIZE;
const NTSTATUS kNameCollision = static_cast<NTSTATUS>(0xC0000035L);

// True when the first length characters of text, with ASCII lower case raised, equal word and word
// is exactly length long; word must be upper case.
bool EqualsNoCase(const std::wstring& text, size_t length, const wchar_t* word) {
  for (size_t i = 0; i < length; ++i) {
    if (!word[i]) return false;
    wchar_t c = text[i];
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    if (c != word[i]) return false;
  }
  return word[length] == 0;
}

// A name that a full path ending in it names as itself: no separator,
// wildcard or control character, no final dot or space, no device name
// (with or without an extension).
bool IsPlainName(const std::wstring& name) {
  if (name.empty() || name.size() > 255 || name.back() == L'.' || name.back() == L' ') return false;
  for (wchar_t c : name)
    if (c < 0x20 || wcschr(L"\\/:*?\"<>|", c)) return false;
  // Devices are matched on the stem before the first dot with trailing spaces dropped: "nul .txt"
  // gives stem "nul" and is refused.
  size_t stem = name.find(L'.');
  if (stem == std::wstring::npos) stem = name.size();
  while (stem > 0 && name[stem - 1] == L' ') --stem;
  static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  for (const wchar_t* device : kDevices)
    if (EqualsNoCase(name, stem, device)) return false;
  // COM or LPT plus one digit, such as "com1.log" with stem 4, is refused; stem 4 ensures name[3]
  // exists.
  if (stem == 4 && (EqualsNoCase(name, 3, L"COM") || EqualsNoCase(name, 3, L"LPT")) && name[3] >= L'0' &&
      name[3] <= L'9')
    return false;
  return true;
}

using NtCreateFileCall = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK,
                                          PLARGE_INTEGER, ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
using StatusToErrorCall = ULONG(NTAPI*)(NTSTATUS);

// NtCreateFile of a new name in folder; INVALID_HANDLE_VALUE with the last
// error set on failure.
HANDLE CreateIn(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG attributes, ULONG share,
                ULONG options) {
  // Function-local statics resolve the ntdll entry points once, on the first call, with
  // thread-safe initialisation.
  static const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  static const auto create =
      ntdll ? reinterpret_cast<NtCreateFileCall>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtCreateFile")))
            : nullptr;
  static const auto toError = ntdll ? reinterpret_cast<StatusToErrorCall>(reinterpret_cast<void*>(
                                          GetProcAddress(ntdll, "RtlNtStatusToDosError")))
                                    : nullptr;
  if (!create || !toError) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // Only a plain name is accepted, so the new entry lands directly in the open folder and cannot
  // reach elsewhere through separators or device names.
  if (folder == INVALID_HANDLE_VALUE || !folder || !IsPlainName(name)) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  UNICODE_STRING text;
  text.Buffer = const_cast<wchar_t*>(name.c_str());
  // Lengths are in bytes; the 255-character cap from IsPlainName keeps them at most 510, within
  // USHORT.
  text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  text.MaximumLength = text.Length;
  OBJECT_ATTRIBUTES object;
  // The open folder handle is the root, so the name resolves inside that folder even if its path
  // has since been renamed or replaced.
  InitializeObjectAttributes(&object, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
  IO_STATUS_BLOCK status = {};
  HANDLE handle = nullptr;
  // FILE_CREATE fails if the name exists, as CREATE_NEW does.
  const NTSTATUS result =
      create(&handle, access, &object, &status, nullptr, attributes, share, FILE_CREATE, options, nullptr, 0);
  // Any negative status is a failure; the collision status becomes ERROR_FILE_EXISTS to read like
  // a CreateFileW clash, others go through RtlNtStatusToDosError.
  if (result < 0) {
    SetLastError(result == kNameCollision ? ERROR_FILE_EXISTS : toError(result));
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

// A folder by its path, opened with access; a link or anything but a folder
// is refused.
HANDLE OpenFolder(const wchar_t* path, ACCESS_MASK access) {
  // Backup semantics allow opening a folder, and FILE_FLAG_OPEN_REPARSE_POINT opens a link itself
  // rather than its target so the check below sees it.
  HANDLE folder = CreateFileW(path, access, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return folder;
  BY_HANDLE_FILE_INFORMATION info;
  // Directory must be set and reparse point clear, so a junction or symbolic link to a folder is
  // refused.
  if (GetFileType(folder) != FILE_TYPE_DISK || !GetFileInformationByHandle(folder, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) !=
          FILE_ATTRIBUTE_DIRECTORY) {
    CloseHandle(folder);
    SetLastError(ERROR_DIRECTORY);
    return INVALID_HANDLE_VALUE;
  }
  return folder;
}

}  // namespace

// The handle returned serves as the folder argument of CreateFolderIn and WriteNewFileIn.
HANDLE OpenFolderToCreateIn(const wchar_t* path) { return OpenFolder(path, kFolderAccess); }

HANDLE CreateFolderIn(HANDLE folder, const std::wstring& name) {
  // The new folder gets the same access as OpenFolderToCreateIn gives, so its handle can in turn
  // be a folder to create in; synchronous non-alertable I/O pairs with SYNCHRONIZE.
  return CreateIn(folder, name, kFolderAccess, FILE_ATTRIBUTE_NORMAL, kShareAll,
                  FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT);
}

FileWrite WriteNewFileIn(HANDLE folder, const std::wstring& name, const void* data, size_t size) {
  // DELETE access lets the failure path mark this handle's file for deletion; share 0 keeps others
  // out while it is written.
  HANDLE file = CreateIn(folder, name, GENERIC_WRITE | DELETE | SYNCHRONIZE, FILE_ATTRIBUTE_NORMAL, 0,
                         FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT);
  if (file == INVALID_HANDLE_VALUE) return FileWrite::CannotCreate;
  FileWrite result = GetFileType(file) == FILE_TYPE_DISK ? WriteAll(file, data, size) : FileWrite::CannotCreate;
  if (result != FileWrite::Ok) {
    const DWORD error = GetLastError();
    FILE_DISPOSITION_INFO gone = {TRUE};  // the file this call made
    // Deleting by handle removes exactly the file created here whatever its name now points to;
    // the delete takes effect on close.
    SetFileInformationByHandle(file, FileDispositionInfo, &gone, sizeof gone);
    CloseHandle(file);
    SetLastError(error);
    return result;
  }
  // A failed close after a good write reports WriteFailed but keeps the file.
  return CloseHandle(file) ? FileWrite::Ok : FileWrite::WriteFailed;
}

FileWrite WriteWholeFile(const wchar_t* path, const void* data, size_t size) {
  // A path that opens a device or pipe is refused with kNotADiskFile instead of being replaced by
  // a renamed disk file.
  if (NamesDeviceOrPipe(path)) {
    SetLastError(kNotADiskFile);
    return FileWrite::CannotCreate;
  }
  std::wstring own;
  HANDLE file = CreateFileBeside(path, &own);
  if (file == INVALID_HANDLE_VALUE) return FileWrite::CannotCreate;
  // The target is untouched until the final rename, so any failure up to here leaves it as it was.
  FileWrite result = WriteAll(file, data, size);
  if (!CloseHandle(file) && result == FileWrite::Ok) result = FileWrite::WriteFailed;
  if (result != FileWrite::Ok) {
    DWORD error = GetLastError();
    DeleteFileW(own.c_str());  // our own file, never a link
    SetLastError(error);
    return result;
  }
  // MoveIntoPlace removes the temporary file itself when the rename fails.
  return MoveIntoPlace(own, path) ? FileWrite::Ok : FileWrite::CannotCreate;
}

}  // namespace qzio
