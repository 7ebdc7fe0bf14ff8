// The product's per-user registry tree for this library.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "RegistryText.h"

namespace dovetrail {

// Version root + "\" + subkey (the root itself for an empty subkey).
std::wstring ProductKey(const std::wstring& subkey);

bool ReadDword(const std::wstring& key, const wchar_t* name, DWORD* value);
bool WriteDword(const std::wstring& key, const wchar_t* name, DWORD value);
// A REG_SZ or REG_EXPAND_SZ that fits units characters with its terminator.
bool ReadText(const std::wstring& key, const wchar_t* name, wchar_t* buffer, DWORD units);
bool WriteText(const std::wstring& key, const wchar_t* name, const wchar_t* text);

// The subtree below HKEY_CURRENT_USER\key; a missing key gives no keys.
bool CaptureRegistryTree(const std::wstring& key, std::vector<RegistryKeyData>* keys);
// Writes the keys and values below HKEY_CURRENT_USER\key, keeping others.
bool ApplyRegistryTree(const std::wstring& key, const std::vector<RegistryKeyData>& keys);

}  // namespace dovetrail
