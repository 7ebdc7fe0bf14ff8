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

}  // namespace wexley
