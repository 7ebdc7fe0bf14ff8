#include "ProductUserValues.h"

#include "ProductRegistry.h"

namespace qzuser {

std::wstring ProductKey(const wchar_t* subkey) {
  std::wstring key = GetProductVersionRoot();
  if (subkey && *subkey) {
    key += L"\\";
    key += subkey;
  }
  return key;
}

bool ReadDword(const std::wstring& key, const wchar_t* name, DWORD* value) {
  DWORD type = 0, data = 0, size = sizeof data;
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_ANY, &type, &data, &size) != ERROR_SUCCESS)
    return false;
  if (type != REG_DWORD || size != sizeof data) return false;
  *value = data;
  return true;
}

bool WriteDword(const std::wstring& key, const wchar_t* name, DWORD value) {
  return RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, REG_DWORD, &value, sizeof value) == ERROR_SUCCESS;
}

bool ReadText(const std::wstring& key, const wchar_t* name, wchar_t* buffer, DWORD units) {
  if (!buffer || units == 0) return false;
  std::wstring text(units + 1, L'\0');
  DWORD type = 0, size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &type, &text[0], &size) !=
      ERROR_SUCCESS)
    return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  size_t count = size / sizeof(wchar_t);
  while (count > 0 && text[count - 1] == L'\0') --count;
  if (count >= units) return false;  // no room for the terminator: counts as absent
  memcpy(buffer, text.c_str(), count * sizeof(wchar_t));
  buffer[count] = L'\0';
  return true;
}

bool WriteText(const std::wstring& key, const wchar_t* name, const wchar_t* text) {
  DWORD bytes = static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t));
  return RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, REG_SZ, text, bytes) == ERROR_SUCCESS;
}

}  // namespace qzuser
