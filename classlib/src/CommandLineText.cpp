// The command line's platform parts: the comparison of switch names and the
// platform's splitter.
#include "CommandLineText.h"

#include <windows.h>
#include <shellapi.h>

#include "classlib/CommandLine.h"

namespace classlib {

bool IsSwitchName(const wchar_t* param, const wchar_t* name) {
  return CompareStringOrdinal(param, -1, name, -1, TRUE) == CSTR_EQUAL;
}

std::vector<std::wstring> SplitCommandLine(const wchar_t* commandLine) {
  std::vector<std::wstring> arguments;
  if (!commandLine || !*commandLine) return arguments;
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(commandLine, &count);
  if (!argv) return arguments;
  for (int i = 1; i < count; ++i) arguments.emplace_back(argv[i]);
  LocalFree(argv);
  return arguments;
}

}  // namespace classlib
