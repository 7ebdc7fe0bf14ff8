#include "SettingsAndPrefCmdLineInfo.h"

#include "NoCaseLess.h"

namespace {

struct SwitchFlag {
  const wchar_t* name;
  int CSettingsAndPrefCmdLineInfo::*flag;
};

const SwitchFlag kSwitchFlags[] = {
    {L"c", &CSettingsAndPrefCmdLineInfo::m_apply},   {L"s", &CSettingsAndPrefCmdLineInfo::m_save},
    {L"d", &CSettingsAndPrefCmdLineInfo::m_reset},   {L"r", &CSettingsAndPrefCmdLineInfo::m_option1},
    {L"a", &CSettingsAndPrefCmdLineInfo::m_option2}, {L"p", &CSettingsAndPrefCmdLineInfo::m_option4},
    {L"t", &CSettingsAndPrefCmdLineInfo::m_option3},
};

}  // namespace

void CSettingsAndPrefCmdLineInfo::ParseParam(const wchar_t* param, bool isFlag, bool isLast) {
  if (isFlag && param) {
    for (const SwitchFlag& entry : kSwitchFlags) {
      if (AsciiNoCaseCompare(param, entry.name) == 0) {
        this->*entry.flag = 1;
        return;
      }
    }
  }
  CommandLineInfo::ParseParam(param, isFlag, isLast);
}

StartAction ChooseStartAction(const CSettingsAndPrefCmdLineInfo& info) {
  if (info.m_reset) return StartAction::kSilentAction;
  if (info.fileName.empty()) return StartAction::kWizard;
  if (info.m_apply || info.m_save) return StartAction::kSilentAction;
  return StartAction::kWizardWithPreset;
}
