#include "CommandLine.h"

#include <windows.h>

namespace {

const CommandLineText kPlatformText = {
    [](const wchar_t* text) -> const wchar_t* { return CharNextW(text); },
    [](const wchar_t* a, const wchar_t* b) { return lstrcmpiW(a, b) == 0; },
};

}  // namespace

const wchar_t* FindOneOf(const wchar_t* text, const wchar_t* separators) {
  return FindOneOf(text, separators, kPlatformText);
}

ServerAction ScanCommandLine(const wchar_t* commandLine) { return ScanCommandLine(commandLine, kPlatformText); }
