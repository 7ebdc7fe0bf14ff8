// Test support of the stand-ins: the current user's registry redirected to a
// fresh private key for the life of the object.
#pragma once
#include <windows.h>

#include <string>

namespace qzoutside {

class SandboxRegistry {
 public:
  SandboxRegistry() {
    wchar_t name[80];
    swprintf(name, 80, L"Software\\QzOutsideTests\\%lu-%lu", GetCurrentProcessId(), ++Counter());
    path_ = name;
    RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
    RegOverridePredefKey(HKEY_CURRENT_USER, key_);
  }
  ~SandboxRegistry() {
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegCloseKey(key_);
    RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, path_.c_str());
  }
  SandboxRegistry(const SandboxRegistry&) = delete;
  SandboxRegistry& operator=(const SandboxRegistry&) = delete;

  static bool SetDword(const wchar_t* key, const wchar_t* name, DWORD value) {
    return RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_DWORD, &value, sizeof value) == ERROR_SUCCESS;
  }
  static bool SetText(const wchar_t* key, const wchar_t* name, const std::wstring& value) {
    return RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_SZ, value.c_str(),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
  }
  static bool SetRaw(const wchar_t* key, const wchar_t* name, DWORD type, const void* data, DWORD size) {
    return RegSetKeyValueW(HKEY_CURRENT_USER, key, name, type, data, size) == ERROR_SUCCESS;
  }

 private:
  static unsigned long& Counter() {
    static unsigned long counter = 0;
    return counter;
  }
  std::wstring path_;
  HKEY key_ = nullptr;
};

}  // namespace qzoutside
