// Applies registrar scripts (RegistryScript.h) to the registry.
#pragma once

#include <windows.h>

#include <string>

#include "classlib/RegistryScript.h"

namespace classlib {

// Registration writes the script's keys and values; removal deletes what the
// script names, keeping NoRemove keys and keys that still hold subkeys the
// script does not name. Keys missing on removal are no failure. A script that
// does not parse gives HRESULT_FROM_WIN32(ERROR_BAD_FORMAT).
HRESULT ApplyRegistryScript(const std::wstring& script, const Replacements& replacements,
                            bool registering);

// The same for a script held as resource `id` of type "REGISTRY" (ANSI text,
// or UTF-16 with its byte-order mark).
HRESULT ApplyRegistryScriptResource(HMODULE module, UINT id, const Replacements& replacements,
                                    bool registering);

// A text as it must be given to be substituted inside a quoted script text.
std::wstring EscapeForScript(const std::wstring& text);

}  // namespace classlib
