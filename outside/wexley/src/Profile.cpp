#include "Wexley.h"

extern "C" DWORD QZGetPrivateProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultText,
                                           wchar_t* buffer, DWORD size, const wchar_t* path) {
  if (!buffer || size == 0) return 0;
  buffer[0] = L'\0';
  if (!section || !key || !path || !*path) {
    // Section and key lists are not what callers ask for: only the default.
    if (!defaultText) return 0;
    lstrcpynW(buffer, defaultText, static_cast<int>(size));
    return lstrlenW(buffer);
  }
  DWORD n = GetPrivateProfileStringW(section, key, defaultText ? defaultText : L"", buffer, size, path);
  if (n >= size) n = size - 1;
  buffer[n] = L'\0';
  return n;
}
