// Helpers shared by the library's sources.
#pragma once
#include <windows.h>

#include <string>

namespace wexley {

// This library's own module handle.
HMODULE SelfModule();
// Folder of a module (the process image when null), without a trailing
// backslash; empty when unknown.
std::wstring ModuleFolder(HMODULE module);
// The installation folder: the folder of this library, which sits beside the
// product's programs.
std::wstring InstallFolder();

// Per-user registry under the product's version root (HKEY_CURRENT_USER).
std::wstring VersionKey(const wchar_t* subkey);
bool ReadUserDword(const std::wstring& key, const wchar_t* name, DWORD* value);
bool ReadUserText(const std::wstring& key, const wchar_t* name, wchar_t* buffer, DWORD units);
bool WriteUserDword(const std::wstring& key, const wchar_t* name, DWORD value);

}  // namespace wexley
