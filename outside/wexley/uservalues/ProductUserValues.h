// Per-user values under the product's version root (HKEY_CURRENT_USER),
// shared by the stand-ins. A value of another type or size counts as absent.
#pragma once
#include <windows.h>

#include <string>

namespace qzuser {

// Version root + "\" + subkey (the root itself for a null or empty subkey).
std::wstring ProductKey(const wchar_t* subkey);

bool ReadDword(const std::wstring& key, const wchar_t* name, DWORD* value);
// Creates the key when missing.
bool WriteDword(const std::wstring& key, const wchar_t* name, DWORD value);
// A REG_SZ or REG_EXPAND_SZ (not expanded) that fits units characters with
// its terminator; buffer is left as it was otherwise.
bool ReadText(const std::wstring& key, const wchar_t* name, wchar_t* buffer, DWORD units);
bool WriteText(const std::wstring& key, const wchar_t* name, const wchar_t* text);

}  // namespace qzuser
