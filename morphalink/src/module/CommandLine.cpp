#include "CommandLine.h"

const wchar_t* FindOneOf(const wchar_t* text, const wchar_t* separators) {
  if (!text) return nullptr;
  for (const wchar_t* p = text; *p; p = CharNextW(p)) {
    for (const wchar_t* s = separators; *s; ++s) {
      if (*p == *s) return CharNextW(p);
    }
  }
  return nullptr;
}

ServerAction ScanCommandLine(const wchar_t* commandLine) {
  static const wchar_t kSeparators[] = L"-/";
  for (const wchar_t* token = FindOneOf(commandLine, kSeparators); token;
       token = FindOneOf(token, kSeparators)) {
    if (lstrcmpiW(token, L"UnregServer") == 0) return ServerAction::Unregister;
    if (lstrcmpiW(token, L"RegServer") == 0) return ServerAction::Register;
  }
  return ServerAction::Serve;
}
