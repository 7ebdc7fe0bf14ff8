// Installation data: OEM name and help mapping from "QZInstall.ini" beside
// the programs (absent: no OEM), languages per user with the installation's
// default.
#include "Internal.h"
#include "ProductUserValues.h"
#include "Wexley.h"

namespace {

const wchar_t kInstallFile[] = L"QZInstall.ini";

std::wstring InstallSetting(const wchar_t* section, const wchar_t* key) {
  std::wstring file = wexley::InstallFolder() + L"\\" + kInstallFile;
  wchar_t buffer[MAX_PATH] = {};
  QZGetPrivateProfileString(section, key, L"", buffer, MAX_PATH, file.c_str());
  return buffer;
}

wchar_t g_oemName[MAX_PATH];
wchar_t g_helpMapping[MAX_PATH];

}  // namespace

extern "C" int JIsOEMPresent() { return InstallSetting(L"OEM", L"ApplicationName").empty() ? 0 : 1; }

extern "C" const wchar_t* JGetOEMApplicationName() {
  std::wstring name = InstallSetting(L"OEM", L"ApplicationName");
  if (name.empty()) return nullptr;
  lstrcpynW(g_oemName, name.c_str(), MAX_PATH);
  return g_oemName;
}

extern "C" const wchar_t* JGetOEMHelpMappingFile() {
  std::wstring name = InstallSetting(L"OEM", L"HelpMapping");
  // A bare file name in the installation folder.
  if (name.empty() || name.find_first_of(L"\\/:") != std::wstring::npos || name == L"." || name == L"..")
    return nullptr;
  std::wstring path = wexley::InstallFolder() + L"\\" + name;
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) || path.size() >= MAX_PATH)
    return nullptr;
  lstrcpynW(g_helpMapping, path.c_str(), MAX_PATH);
  return g_helpMapping;
}

// The mapping file: one section per language id, "help id=address" lines.
extern "C" void JGetOEMHelpURL(LANGID language, int helpId, std::wstring& url) {
  url.clear();
  const wchar_t* mapping = JGetOEMHelpMappingFile();
  if (!mapping) return;
  wchar_t buffer[2048] = {};
  QZGetPrivateProfileString(std::to_wstring(language).c_str(), std::to_wstring(helpId).c_str(), L"", buffer, 2048,
                            mapping);
  url = buffer;
}

// Run-time language and system-locale setting: per user under General; the
// installation's [Language] section gives the default language.
extern "C" int GetRuntimeLanguage(LANGID& language) {
  DWORD value = 0;
  if (qzuser::ReadDword(qzuser::ProductKey(L"General"), L"RuntimeLanguage", &value) && value != 0 &&
      value <= 0xFFFF) {
    language = static_cast<LANGID>(value);
    return 0;
  }
  std::wstring preset = InstallSetting(L"Language", L"Default");
  long id = preset.empty() ? 0 : wcstol(preset.c_str(), nullptr, 10);
  if (id <= 0 || id > 0xFFFF) return 1;
  language = static_cast<LANGID>(id);
  return 0;
}

extern "C" int SetRuntimeLanguage(LANGID language, bool) {
  return qzuser::WriteDword(qzuser::ProductKey(L"General"), L"RuntimeLanguage", language) ? 0 : 1;
}

extern "C" int GetUseSystemLocale(DWORD& setting) {
  DWORD value = 0;
  if (!qzuser::ReadDword(qzuser::ProductKey(L"General"), L"UseSystemLocale", &value)) return 1;
  setting = value;
  return 0;
}

extern "C" int SetUseSystemLocale(DWORD setting) {
  return qzuser::WriteDword(qzuser::ProductKey(L"General"), L"UseSystemLocale", setting) ? 0 : 1;
}

extern "C" LANGID GetQuarlinUserLangID() {
  DWORD useSystem = 0;
  LANGID language = 0;
  if (!(GetUseSystemLocale(useSystem) == 0 && useSystem != 0) && GetRuntimeLanguage(language) == 0) return language;
  return GetUserDefaultUILanguage();
}
