// The server's command line: only "RegServer" or "UnregServer" after "-" or
// "/" as the line's last word selects an action.
#pragma once

#include <windows.h>

// Position just after the first character of `text` that occurs in
// `separators`; null when the text is null, empty or holds none.
const wchar_t* FindOneOf(const wchar_t* text, const wchar_t* separators);

enum class ServerAction { Serve, Register, Unregister };

ServerAction ScanCommandLine(const wchar_t* commandLine);
