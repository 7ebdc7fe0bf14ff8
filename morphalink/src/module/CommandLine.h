// The server's command line: only "RegServer" or "UnregServer" after "-" or
// "/" as the line's last word selects an action.
#pragma once

enum class ServerAction { Serve, Register, Unregister };

// The text operations the scan is made of; the server uses the platform's
// (CharNextW and lstrcmpiW), the scan itself calls nothing of Windows.
struct CommandLineText {
  // The position after the character at a non-empty text.
  const wchar_t* (*next)(const wchar_t* text);
  // Whether two texts are equal in any case.
  bool (*equalNoCase)(const wchar_t* a, const wchar_t* b);
};

// Position just after the first character of `text` that occurs in
// `separators`; null when the text is null, empty or holds none.
const wchar_t* FindOneOf(const wchar_t* text, const wchar_t* separators, const CommandLineText& rules);
ServerAction ScanCommandLine(const wchar_t* commandLine, const CommandLineText& rules);

// The same over the platform's text operations.
const wchar_t* FindOneOf(const wchar_t* text, const wchar_t* separators);
ServerAction ScanCommandLine(const wchar_t* commandLine);
