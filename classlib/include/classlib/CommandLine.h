// The standard command-line parser: each argument is handed to ParseParam,
// a switch ("/" or "-" first) without its lead character. The parser calls
// nothing of Windows but the comparison of switch names (CommandLineText.h).
#pragma once

#include <string>
#include <vector>

namespace classlib {

class CommandLineInfo {
 public:
  enum ShellCommand { FileNew, FileOpen, FileNothing, AppRegister, AppUnregister };

  virtual ~CommandLineInfo() = default;

  // The standard handling: the first plain argument is the file name (and
  // the command becomes FileOpen); the switches Embedding, Automation,
  // RegServer or Register and UnregServer or Unregister, in any case, set
  // their result. Anything else is ignored.
  virtual void ParseParam(const wchar_t* param, bool isFlag, bool isLast);

  ShellCommand shellCommand = FileNew;
  bool runEmbedded = false;
  bool runAutomated = false;
  std::wstring fileName;
};

// Hands every argument in turn to info.ParseParam.
void ParseArguments(CommandLineInfo& info, const std::vector<std::wstring>& arguments);
// The arguments of a whole command line as the platform splits it, without
// the program name.
std::vector<std::wstring> SplitCommandLine(const wchar_t* commandLine);

}  // namespace classlib
