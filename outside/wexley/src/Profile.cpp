#include "DiskFile.h"
#include "Wexley.h"

extern "C" DWORD QZGetPrivateProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultText,
                                           wchar_t* buffer, DWORD size, const wchar_t* path) {
  if (!buffer || size == 0) return 0;
  buffer[0] = L'\0';
  // Section and key lists are not what callers ask for; a device or a pipe
  // reads as a missing file: only the default.
  if (!section || !key || !path || !*path || qzio::NamesDeviceOrPipe(path)) {
    if (!defaultText) return 0;
    lstrcpynW(buffer, defaultText, static_cast<int>(size));
    return lstrlenW(buffer);
  }
  DWORD n = GetPrivateProfileStringW(section, key, defaultText ? defaultText : L"", buffer, size, path);
  if (n >= size) n = size - 1;
  buffer[n] = L'\0';
  return n;
}
