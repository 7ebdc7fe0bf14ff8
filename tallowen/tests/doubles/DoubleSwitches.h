// Switches of the test doubles, read from the environment of the process
// that loads them.
#pragma once
#include <windows.h>

#include <cstdio>
#include <string>

namespace doubles {

inline std::wstring Env(const wchar_t* name) {
  wchar_t buffer[4096];
  DWORD n = GetEnvironmentVariableW(name, buffer, 4096);
  return n > 0 && n < 4096 ? std::wstring(buffer, n) : std::wstring();
}

// A hexadecimal HRESULT switch, or fallback when unset.
inline HRESULT EnvResult(const wchar_t* name, HRESULT fallback) {
  std::wstring v = Env(name);
  if (v.empty()) return fallback;
  return static_cast<HRESULT>(wcstoul(v.c_str(), nullptr, 16));
}

// Appends one UTF-8 line to the file the switch names.
inline void Log(const wchar_t* switchName, const std::wstring& line) {
  std::wstring path = Env(switchName);
  if (path.empty()) return;
  std::wstring text = line + L"\n";
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &utf8[0], bytes, nullptr, nullptr);
  HANDLE h = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(h, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
  CloseHandle(h);
}

}  // namespace doubles
