// Disk files only. A path from outside may name a device (COM1, NUL, a
// console) or a pipe: it opens like a file, but a read or write on it may wait
// for good. These helpers refuse such a path as a file that cannot be opened,
// before anything is read or written; opening it does not wait.
#pragma once

#include <windows.h>

namespace qzio {

// The last error of a refused path.
constexpr DWORD kNotADiskFile = ERROR_OPEN_FAILED;

// CreateFileW that hands back disk files only: a handle of any other kind is
// closed at once, and the open fails with kNotADiskFile.
HANDLE OpenDiskFile(const wchar_t* path, DWORD access, DWORD share, DWORD disposition,
                    DWORD flags = FILE_ATTRIBUTE_NORMAL);

// For a path handed to a platform call that opens it itself: true when the
// path opens as something other than a disk file or folder. A path that does
// not open is not judged; the call meets it as it would.
bool NamesDeviceOrPipe(const wchar_t* path);

}  // namespace qzio
