/*
 * Tells disk files apart from consoles, pipes and devices by GetFileType, both when opening a path
 * and when only checking it.
 */
#include "DiskFile.h"

namespace qzio {

HANDLE OpenDiskFile(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  HANDLE file = CreateFileW(path, access, share, nullptr, disposition, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE || GetFileType(file) == FILE_TYPE_DISK) return file;
  CloseHandle(file);
  SetLastError(kNotADiskFile);
  return INVALID_HANDLE_VALUE;
}

bool NamesDeviceOrPipe(const wchar_t* path) {
  if (!path || !*path) return false;
  // Access 0 only queries the type, and backup semantics let a folder open; a path that cannot be
  // opened counts as not a device or pipe.
  HANDLE file = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool other = GetFileType(file) != FILE_TYPE_DISK;
  CloseHandle(file);
  return other;
}

}  // namespace qzio
