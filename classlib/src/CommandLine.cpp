#include "classlib/CommandLine.h"

#include "CommandLineText.h"

namespace classlib {

void CommandLineInfo::ParseParam(const wchar_t* param, bool isFlag, bool) {
  if (!param) return;
  if (!isFlag) {
    if (fileName.empty()) {
      fileName = param;
      if (shellCommand == FileNew) shellCommand = FileOpen;
    }
    return;
  }
  struct Switch {
    const wchar_t* name;
    void (*apply)(CommandLineInfo&);
  };
  static const Switch kSwitches[] = {
      {L"Embedding", [](CommandLineInfo& i) { i.runEmbedded = true; i.shellCommand = FileNothing; }},
      {L"Automation", [](CommandLineInfo& i) { i.runAutomated = true; i.shellCommand = FileNothing; }},
      {L"RegServer", [](CommandLineInfo& i) { i.shellCommand = AppRegister; }},
      {L"Register", [](CommandLineInfo& i) { i.shellCommand = AppRegister; }},
      {L"UnregServer", [](CommandLineInfo& i) { i.shellCommand = AppUnregister; }},
      {L"Unregister", [](CommandLineInfo& i) { i.shellCommand = AppUnregister; }},
  };
  for (const Switch& s : kSwitches) {
    if (IsSwitchName(param, s.name)) {
      s.apply(*this);
      return;
    }
  }
}

void ParseArguments(CommandLineInfo& info, const std::vector<std::wstring>& arguments) {
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::wstring& arg = arguments[i];
    const bool isLast = i + 1 == arguments.size();
    if (!arg.empty() && (arg[0] == L'/' || arg[0] == L'-')) {
      info.ParseParam(arg.c_str() + 1, true, isLast);
    } else {
      info.ParseParam(arg.c_str(), false, isLast);
    }
  }
}

}  // namespace classlib
