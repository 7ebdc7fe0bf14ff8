// The library's exports over the settings, registry and file helpers.
#include <string>

#include "Dovetrail.h"
#include "FolderRemoval.h"
#include "Settings.h"
#include "UserRegistry.h"

namespace {

int g_errorFlags = 0;

const wchar_t* PrefKeyName(int global) { return global == 1 ? L"Global" : L"General"; }

bool IsExistingFile(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

struct StoredOption {
  const wchar_t* name;
  int SettingsAndPrefOptions::*field;
};
const StoredOption kStoredOptions[] = {
    {L"Option1", &SettingsAndPrefOptions::option1}, {L"Option2", &SettingsAndPrefOptions::option2},
    {L"Option3", &SettingsAndPrefOptions::option3}, {L"Option4", &SettingsAndPrefOptions::option4},
    {L"Backup", &SettingsAndPrefOptions::backup},
};
const wchar_t* const kOptionPages[] = {L"Save", L"Apply"};
const wchar_t kOptionsKey[] = L"Global\\SettingsAndPreferences";

}  // namespace

extern "C" int JTRVL_CheckLocalOrSharedPropSEEDPath() {
  for (const wchar_t* name : {L"LocalPropSEEDPath", L"SharedPropSEEDPath"}) {
    wchar_t path[MAX_PATH] = {};
    if (dovetrail::ReadText(dovetrail::ProductKey(L"Global"), name, path, MAX_PATH) && path[0] &&
        IsExistingFile(path))
      return 1;
  }
  return 0;
}

extern "C" int JTRVL_SaveSettingAndPref(GUserText archive, int option1, int option3, int option4, int option2) {
  const bool wanted[4] = {option1 != 0, option2 != 0, option3 != 0, option4 != 0};
  return dovetrail::SaveSettings(static_cast<const wchar_t*>(archive), wanted, &g_errorFlags);
}

extern "C" int JTRVL_UnZip(GUserText archive, GUserText& folder) {
  std::wstring unpacked;
  int result = dovetrail::UnpackSettings(static_cast<const wchar_t*>(archive), &unpacked);
  folder = unpacked.c_str();
  return result;
}

extern "C" int JTRVL_CopySettingsAndPref(GUserText folder, int option1, int option3, int option4, int option2,
                                         int) {
  const bool wanted[4] = {option1 != 0, option2 != 0, option3 != 0, option4 != 0};
  return dovetrail::ApplySettings(static_cast<const wchar_t*>(folder), wanted, &g_errorFlags);
}

extern "C" int JTRVL_GetFlagsForCaptureDeploySettingsError() { return g_errorFlags; }

extern "C" int JTRVL_DeleteFolderOnDisk(const GUserFileName& folder, int withContents, int, int) {
  dovetrail::RemoveResult result =
      dovetrail::RemoveFolderTree(dovetrail::SystemFileOps(), static_cast<const wchar_t*>(folder), withContents != 0);
  return result == dovetrail::RemoveResult::kRemoved || result == dovetrail::RemoveResult::kAbsent ? 0 : 1;
}

extern "C" int JTRVL_DeleteQuarlinCurrentUserRegistry() {
  std::wstring root = dovetrail::ProductKey(L"");
  LONG rc = RegDeleteTreeW(HKEY_CURRENT_USER, root.c_str());
  if (rc == ERROR_FILE_NOT_FOUND) return 0;
  if (rc != ERROR_SUCCESS) return 1;
  rc = RegDeleteKeyW(HKEY_CURRENT_USER, root.c_str());
  return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND ? 0 : 1;
}

extern "C" int JTRVL_GetCommonPrefValueForCustAndPrefFile(const wchar_t* name, wchar_t* buffer, int global) {
  if (!name || !buffer) return 1;
  return dovetrail::ReadText(dovetrail::ProductKey(PrefKeyName(global)), name, buffer, MAX_PATH) ? 0 : 1;
}

extern "C" int JTRVL_SetCommonPrefValueForCustAndPrefFile(const wchar_t* name, const wchar_t* path) {
  if (!name || !path) return 1;
  return dovetrail::WriteText(dovetrail::ProductKey(L"Global"), name, path) ? 0 : 1;
}

extern "C" void JTRVL_GetSetSettingsAndPrefOptions(SettingsAndPrefOptions* options) {
  if (!options || options->page < 0 || options->page > 1) return;
  std::wstring key = dovetrail::ProductKey(kOptionsKey);
  for (const StoredOption& option : kStoredOptions) {
    std::wstring name = std::wstring(kOptionPages[options->page]) + option.name;
    if (options->direction == 1) {
      DWORD value = 0;
      options->*option.field = dovetrail::ReadDword(key, name.c_str(), &value) && value != 0 ? 1 : 0;
    } else {
      dovetrail::WriteDword(key, name.c_str(), options->*option.field != 0 ? 1 : 0);
    }
  }
}

// Nothing in this library depends on the product's busy state.
extern "C" void JSetBusyState(int) {}

extern "C" int JTRVL_IsBiDMModeOn() {
  DWORD value = 0;
  return dovetrail::ReadDword(dovetrail::ProductKey(L"Global"), L"BiDMMode", &value) && value != 0 ? 1 : 0;
}

extern "C" int JTRVL_ShowOnlineHelpFailureDlg(HWND owner, HMODULE resources, UINT titleId, GUserText application,
                                              int) {
  wchar_t title[260] = {};
  if (!resources || LoadStringW(resources, titleId, title, 260) <= 0) lstrcpynW(title, application, 260);
  std::wstring text = L"The online help could not be shown.\n\nCheck the connection to the internet and the help "
                      L"settings, then ask for help again.";
  if (application.IsNotEmpty()) text += std::wstring(L"\n\n(") + static_cast<const wchar_t*>(application) + L")";
  return MessageBoxW(owner, text.c_str(), title, MB_OK | MB_ICONWARNING);
}
