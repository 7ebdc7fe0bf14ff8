// Per-user values under the product's version root.
#include "Internal.h"
#include "ProductRegistry.h"
#include "Wexley.h"

namespace wexley {

std::wstring VersionKey(const wchar_t* subkey) {
  std::wstring key = GetProductVersionRoot();
  if (subkey && *subkey) {
    key += L"\\";
    key += subkey;
  }
  return key;
}

bool ReadUserDword(const std::wstring& key, const wchar_t* name, DWORD* value) {
  DWORD type = 0, data = 0, size = sizeof data;
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_ANY, &type, &data, &size) != ERROR_SUCCESS)
    return false;
  if (type != REG_DWORD || size != sizeof data) return false;
  *value = data;
  return true;
}

bool ReadUserText(const std::wstring& key, const wchar_t* name, wchar_t* buffer, DWORD units) {
  if (!buffer || units == 0) return false;
  HKEY handle;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) return false;
  std::wstring text(units, L'\0');
  DWORD type = 0, size = units * sizeof(wchar_t);
  LONG rc = RegQueryValueExW(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(&text[0]), &size);
  RegCloseKey(handle);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  size_t count = size / sizeof(wchar_t);
  while (count > 0 && text[count - 1] == L'\0') --count;
  if (count >= units) return false;  // no room for the terminator: counts as absent
  text.resize(count);
  memcpy(buffer, text.c_str(), (count + 1) * sizeof(wchar_t));
  return true;
}

bool WriteUserDword(const std::wstring& key, const wchar_t* name, DWORD value) {
  HKEY handle;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr) !=
      ERROR_SUCCESS)
    return false;
  LONG rc = RegSetValueExW(handle, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(handle);
  return rc == ERROR_SUCCESS;
}

}  // namespace wexley

namespace {
const wchar_t* CommonKeyName(int global) { return global == 1 ? L"Global" : L"General"; }
}  // namespace

extern "C" int JGetQuarlinCommonCurrentUserDWORD(DWORD* value, const wchar_t* name, int global) {
  if (!value || !name) return 1;
  return wexley::ReadUserDword(wexley::VersionKey(CommonKeyName(global)), name, value) ? 0 : 1;
}

extern "C" int JGetQuarlinCommonCurrentUserDWORDEx(DWORD* value, const wchar_t* name, int global, bool, int) {
  return JGetQuarlinCommonCurrentUserDWORD(value, name, global);
}

extern "C" int JGetQuarlinCommonCurrentUserValue(wchar_t* buffer, const wchar_t* name, int global) {
  if (!buffer || !name) return 1;
  return wexley::ReadUserText(wexley::VersionKey(CommonKeyName(global)), name, buffer, 2048) ? 0 : 1;
}

extern "C" int JGetQuarlinPreferenceDWORD(const wchar_t* name, DWORD* value, const wchar_t* subkey, int) {
  if (!value || !name) return 1;
  return wexley::ReadUserDword(wexley::VersionKey(subkey), name, value) ? 0 : 1;
}
