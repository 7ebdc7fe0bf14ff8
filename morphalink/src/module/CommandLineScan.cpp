#include "CommandLine.h"

const wchar_t* FindOneOf(const wchar_t* text, const wchar_t* separators, const CommandLineText& rules) {
  if (!text) return nullptr;
  for (const wchar_t* p = text; *p; p = rules.next(p)) {
    for (const wchar_t* s = separators; *s; ++s) {
      if (*p == *s) return rules.next(p);
    }
  }
  return nullptr;
}

ServerAction ScanCommandLine(const wchar_t* commandLine, const CommandLineText& rules) {
  static const wchar_t kSeparators[] = L"-/";
  for (const wchar_t* token = FindOneOf(commandLine, kSeparators, rules); token;
       token = FindOneOf(token, kSeparators, rules)) {
    if (rules.equalNoCase(token, L"UnregServer")) return ServerAction::Unregister;
    if (rules.equalNoCase(token, L"RegServer")) return ServerAction::Register;
  }
  return ServerAction::Serve;
}
