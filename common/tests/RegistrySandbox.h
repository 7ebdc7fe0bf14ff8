// A private HKEY_CURRENT_USER for one test: the process's HKCU is redirected
// to a fresh key, which is deleted afterwards.
#pragma once
#include <windows.h>

#include <string>

#include "ProductRegistry.h"

class RegistrySandbox {
 public:
  RegistrySandbox() {
    static int counter = 0;
    path_ = L"Software\\QzCommonTests\\sandbox" + std::to_wstring(GetCurrentProcessId()) + L"_" +
            std::to_wstring(++counter);
    RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &root_, nullptr);
    RegOverridePredefKey(HKEY_CURRENT_USER, root_);
  }
  ~RegistrySandbox() {
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegCloseKey(root_);
    RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
  }
  RegistrySandbox(const RegistrySandbox&) = delete;
  RegistrySandbox& operator=(const RegistrySandbox&) = delete;

  static std::wstring DebugPath(const wchar_t* subkey = nullptr) {
    std::wstring p = GetProductDebugKey();
    if (subkey && *subkey) p += std::wstring(L"\\") + subkey;
    return p;
  }

  static void SetRaw(const std::wstring& keyPath, const wchar_t* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
  }
  static void SetDword(const std::wstring& keyPath, const wchar_t* name, DWORD value) {
    SetRaw(keyPath, name, REG_DWORD, &value, sizeof(value));
  }
  static void DeleteValue(const std::wstring& keyPath, const wchar_t* name) {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, keyPath.c_str(), name);
  }

  struct Value {
    bool exists = false;
    DWORD type = 0;
    DWORD size = 0;
    DWORD dword = 0;
  };
  static Value Get(const std::wstring& keyPath, const wchar_t* name) {
    Value v;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return v;
    BYTE data[64] = {};
    DWORD size = sizeof(data);
    if (RegQueryValueExW(key, name, nullptr, &v.type, data, &size) == ERROR_SUCCESS) {
      v.exists = true;
      v.size = size;
      memcpy(&v.dword, data, sizeof(DWORD));
    }
    RegCloseKey(key);
    return v;
  }
  static bool KeyExists(const std::wstring& keyPath) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }
  static std::wstring KeyClass(const std::wstring& keyPath) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return L"<none>";
    wchar_t cls[64] = {};
    DWORD n = 64;
    RegQueryInfoKeyW(key, cls, &n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    return cls;
  }

 private:
  std::wstring path_;
  HKEY root_ = nullptr;
};
