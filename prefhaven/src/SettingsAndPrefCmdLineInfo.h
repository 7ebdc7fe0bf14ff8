// The wizard's command line: the standard parser's file name (the archive
// path) and seven switches, each "/" or "-" and one letter in either case.
#pragma once
#include "classlib/CommandLine.h"

class CSettingsAndPrefCmdLineInfo : public classlib::CommandLineInfo {
 public:
  // A switch that names a flag sets it to 1; anything else goes to the
  // standard parser.
  void ParseParam(const wchar_t* param, bool isFlag, bool isLast) override;

  int m_apply = 0;    // c
  int m_save = 0;     // s
  int m_reset = 0;    // d
  int m_option1 = 0;  // r
  int m_option2 = 0;  // a
  int m_option4 = 0;  // p
  int m_option3 = 0;  // t
};

// What the program does once the command line is read.
enum class StartAction {
  kWizard,            // no archive path: the wizard, c and s ignored
  kWizardWithPreset,  // a path and no action switch: the wizard for that archive
  kSilentAction,      // ProcessCommandLine: one of c, s, d
};
StartAction ChooseStartAction(const CSettingsAndPrefCmdLineInfo& info);
