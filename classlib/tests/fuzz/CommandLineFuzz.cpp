// Fuzz target: the standard command-line parser and the wizard's switches
// over it. The input is UTF-16 code units (two bytes each, low byte first);
// a zero unit ends an argument.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "CommandLineText.h"
#include "FuzzText.h"
#include "NoCaseLess.h"
#include "SettingsAndPrefCmdLineInfo.h"
#include "classlib/CommandLine.h"

namespace classlib {

// Stands in for the platform's ordinal comparison: A to Z fold to a to z.
bool IsSwitchName(const wchar_t* param, const wchar_t* name) { return AsciiNoCaseCompare(param, name) == 0; }

}  // namespace classlib

namespace {

using classlib::CommandLineInfo;

bool IsPlain(const std::wstring& argument) {
  return argument.empty() || (argument[0] != L'/' && argument[0] != L'-');
}

// The file name is the first plain argument that is not empty (an empty one
// opens nothing but is taken).
void CheckFileName(const CommandLineInfo& info, const std::vector<std::wstring>& arguments) {
  std::wstring expected;
  bool plain = false;
  for (const std::wstring& argument : arguments) {
    if (!IsPlain(argument)) continue;
    plain = true;
    if (!argument.empty()) {
      expected = argument;
      break;
    }
  }
  if (info.fileName != expected) std::abort();
  if (info.shellCommand == CommandLineInfo::FileNew && plain) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::wstring> arguments = qzfuzz::Utf16Texts(data, size);
  CommandLineInfo standard;
  classlib::ParseArguments(standard, arguments);
  CheckFileName(standard, arguments);

  CSettingsAndPrefCmdLineInfo wizard;
  classlib::ParseArguments(wizard, arguments);
  CheckFileName(wizard, arguments);
  const StartAction action = ChooseStartAction(wizard);
  if (wizard.m_reset && action != StartAction::kSilentAction) std::abort();
  return 0;
}
