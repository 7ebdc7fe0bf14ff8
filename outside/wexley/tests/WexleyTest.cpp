#include <gtest/gtest.h>

#include <string>

#include "GUserFileName.h"
#include "Wexley.h"
#include "testkit.h"

using qztest::RegistrySandbox;
using qztest::ScratchDir;

namespace {

const wchar_t kRoot[] = L"Software\\Brindlow\\Quarlin\\Version 221";
std::wstring Key(const wchar_t* sub) { return std::wstring(kRoot) + L"\\" + sub; }

TEST(WexleyExports, EveryNameTheCallersImportIsExported) {
  HMODULE library = LoadLibraryW(qztest::ProgramPath(L"wexley.dll").c_str());
  ASSERT_NE(library, nullptr);
  const char* names[] = {
      "AttachLocaleResDLL", "HRerrEx", "QZGetPrivateProfileString", "JGetMyDocumentsPath",
      "JGetQuarlinAppDataPath", "JGetQuarlinInstallPath", "JIsOEMPresent", "JGetOEMApplicationName",
      "QZGetDPIHelper", "_ZNK11QZDPIHelper11ScalePixelsEi", "GetRuntimeLanguage", "SetRuntimeLanguage",
      "GetUseSystemLocale", "SetUseSystemLocale", "GetQuarlinUserLangID", "JGetOEMHelpMappingFile",
      "JGetOEMHelpURL", "JGetQuarlinCommonCurrentUserDWORD", "JGetQuarlinCommonCurrentUserDWORDEx",
      "JGetQuarlinCommonCurrentUserValue", "JGetQuarlinPreferenceDWORD", "MakeLocalizedPath",
      "JCheckRegDebugEntryDWORD", "JFreeLibrary",
  };
  for (const char* name : names) EXPECT_NE(GetProcAddress(library, name), nullptr) << name;
  FreeLibrary(library);
}

TEST(WexleyExports, TextLibraryExportsTheClassMembersCallersImport) {
  HMODULE library = LoadLibraryW(qztest::ProgramPath(L"wexley2.dll").c_str());
  ASSERT_NE(library, nullptr);
  const char* names[] = {
      "_ZN13GUserFileNameC1ERK9GUserText", "_ZN13GUserFileNameD1Ev", "_ZNK13GUserFileName9ExtensionEi",
      "_ZN9GUserTextC1Ev", "_ZN9GUserTextC1ERKS_", "_ZN9GUserTextC1EPKwii", "_ZN9GUserTextD1Ev",
      "_ZN9GUserTextaSEPKw", "_ZNK9GUserText13IsEqualNoCaseERKS_", "_ZN9GUserText12FormatStringEP11HINSTANCE__jPKw",
      "_ZN9GUserText18LoadStringResourceEP11HINSTANCE__j", "_ZN9GUserText7ReplaceEPKwS1_",
  };
  for (const char* name : names) EXPECT_NE(GetProcAddress(library, name), nullptr) << name;
  FreeLibrary(library);
}

TEST(WexleyText, FileNameExtension) {
  struct Case {
    const wchar_t* name;
    const wchar_t* withDot;
    const wchar_t* withoutDot;
  } cases[] = {
      {L"C:\\Users\\me\\Settings.qzpref", L".qzpref", L"qzpref"},
      {L"C:\\a.b\\archive", L"", L""},
      {L"C:\\a.b/archive", L"", L""},
      {L"archive.tar.gz", L".gz", L"gz"},
      {L"archive", L"", L""},
      {L"", L"", L""},
      {L"C:\\dir\\name.", L".", L""},
      {L"C:.qzpref", L".qzpref", L"qzpref"},
  };
  for (const Case& c : cases) {
    GUserFileName name(GUserText(c.name));
    EXPECT_STREQ(name.Extension(1), c.withDot) << c.name;
    EXPECT_STREQ(name.Extension(0), c.withoutDot) << c.name;
    EXPECT_STREQ(name, c.name);
  }
}

TEST(WexleySharedCode, DebugValuesAndLibraryRelease) {
  RegistrySandbox registry;
  EXPECT_EQ(JCheckRegDebugEntryDWORD(L"ShowHelpID", 0, nullptr, 1, 0, true), 0u);
  DWORD created = 7;
  DWORD size = sizeof created;
  ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, Key(L"DEBUG").c_str(), L"ShowHelpID", RRF_RT_REG_DWORD, nullptr,
                         &created, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(created, 0u);
  ASSERT_TRUE(RegistrySandbox::SetDword(Key(L"DEBUG").c_str(), L"ShowHelpID", 1));
  EXPECT_EQ(JCheckRegDebugEntryDWORD(L"ShowHelpID", 0, nullptr, 1, 0, true), 1u);

  HMODULE locale = AttachLocaleResDLL(GetModuleHandleW(nullptr), L"WexleyProbe.drx", 3, 0, 1);
  ASSERT_NE(locale, nullptr);
  EXPECT_TRUE(JFreeLibrary(locale));
}

TEST(WexleyLocale, MissingLibraryGivesNull) {
  SetLastError(0);
  EXPECT_EQ(AttachLocaleResDLL(GetModuleHandleW(nullptr), L"NoSuchLocale.drx", 3, 0, 1), nullptr);
  EXPECT_EQ(AttachLocaleResDLL(GetModuleHandleW(nullptr), L"", 3, 0, 1), nullptr);
  EXPECT_EQ(AttachLocaleResDLL(GetModuleHandleW(nullptr), nullptr, 3, 0, 1), nullptr);
}

TEST(WexleyLocale, LibraryBesideTheCallerIsMappedAsDataOnly) {
  SetEnvironmentVariableW(L"QZ_LOCALE_PROBE_RAN", nullptr);
  // Both the module handle of the program and null name the program's folder.
  for (HMODULE caller : {GetModuleHandleW(nullptr), static_cast<HMODULE>(nullptr)}) {
    HMODULE locale = AttachLocaleResDLL(caller, L"WexleyProbe.drx", 3, 0, 1);
    ASSERT_NE(locale, nullptr);
    wchar_t text[64] = {};
    EXPECT_EQ(LoadStringW(locale, 101, text, 64), 14);
    EXPECT_STREQ(text, L"probe text 101");
    EXPECT_TRUE(FreeLibrary(locale));
  }
  wchar_t mark[8];
  EXPECT_EQ(GetEnvironmentVariableW(L"QZ_LOCALE_PROBE_RAN", mark, 8), 0u) << "the library's code ran";
}

// Points TMP and TEMP at a folder for the life of the object.
class TemporaryFolderOverride {
 public:
  explicit TemporaryFolderOverride(const std::wstring& folder) {
    for (int i = 0; i < 2; ++i) {
      wchar_t value[MAX_PATH] = {};
      had_[i] = GetEnvironmentVariableW(kNames[i], value, MAX_PATH) > 0;
      previous_[i] = value;
      SetEnvironmentVariableW(kNames[i], (folder + L"\\").c_str());
    }
  }
  ~TemporaryFolderOverride() {
    for (int i = 0; i < 2; ++i) SetEnvironmentVariableW(kNames[i], had_[i] ? previous_[i].c_str() : nullptr);
  }

 private:
  static constexpr const wchar_t* kNames[2] = {L"TMP", L"TEMP"};
  bool had_[2];
  std::wstring previous_[2];
};

TEST(WexleyErrors, FailureGoesToDebuggerOutputAndOptInLog) {
  RegistrySandbox registry;
  ScratchDir temp(L"wxlog");
  TemporaryFolderOverride redirect(temp.path());
  const std::string expected = "frame.cpp(724): Dlg::IsQZRunning: HRESULT 0x800401F3\r\n";
  {
    qztest::DebugOutputCapture capture;
    EXPECT_EQ(HRerrEx(0, nullptr, CO_E_CLASSSTRING, 0, "frame.cpp", 724, "Dlg::IsQZRunning"), CO_E_CLASSSTRING);
    EXPECT_NE(capture.text().find(expected), std::string::npos) << capture.text();
  }
  EXPECT_FALSE(qztest::FileExists(temp / L"wexley-errors.log")) << "log written without being asked for";

  ASSERT_TRUE(RegistrySandbox::SetDword(Key(L"DEBUG").c_str(), L"WEXLEY_ERROR_LOG", 1));
  HRerrEx(0, nullptr, CO_E_CLASSSTRING, 0, "frame.cpp", 724, "Dlg::IsQZRunning");
  HRerrEx(0, nullptr, E_INVALIDARG, 0, nullptr, 464, nullptr);
  std::string log;
  ASSERT_TRUE(qztest::ReadFileBytes(temp / L"wexley-errors.log", &log));
  EXPECT_EQ(log, expected + "?(464): ?: HRESULT 0x80070057\r\n");
}

TEST(WexleyProfile, ValuesDefaultsAndTheSizeRule) {
  ScratchDir dir(L"wxini");
  std::wstring ini = dir / L"options.ini";
  ASSERT_TRUE(qztest::WriteFileBytes(ini, "[STEP]\r\nDrive=C:\\models\r\nUnits=Millimeter\r\nEmpty=\r\n"));
  struct Case {
    const wchar_t* path;
    const wchar_t* key;
    const wchar_t* defaultText;
    DWORD size;
    const wchar_t* expected;
  } cases[] = {
      {ini.c_str(), L"Units", L"Inch", 260, L"Millimeter"},
      {ini.c_str(), L"units", L"Inch", 260, L"Millimeter"},
      {ini.c_str(), L"Missing", L"Inch", 260, L"Inch"},
      {ini.c_str(), L"Empty", L"Inch", 260, L""},
      {ini.c_str(), L"Missing", nullptr, 260, L""},
      {ini.c_str(), L"Drive", L"", 3, L"C:"},        // a drive field: 2 characters and the terminator
      {ini.c_str(), L"Units", L"", 1, L""},
      {ini.c_str(), L"Missing", L"Centimeter", 5, L"Cent"},
      {L"Z:\\no\\such\\options.ini", L"Units", L"Inch", 260, L"Inch"},
  };
  for (const Case& c : cases) {
    wchar_t buffer[262];
    wmemset(buffer, L'#', 262);
    DWORD n = QZGetPrivateProfileString(L"STEP", c.key, c.defaultText, buffer, c.size, c.path);
    EXPECT_STREQ(buffer, c.expected) << c.key << L" size " << c.size;
    EXPECT_EQ(n, wcslen(c.expected));
    EXPECT_EQ(buffer[c.size], L'#') << "written past the size";
  }
  wchar_t untouched = L'#';
  EXPECT_EQ(QZGetPrivateProfileString(L"STEP", L"Units", L"Inch", &untouched, 0, ini.c_str()), 0u);
  EXPECT_EQ(untouched, L'#');
}

TEST(WexleyUserValues, AbsentOrMistypedValuesLeaveThePreset) {
  RegistrySandbox registry;
  DWORD value = 77;
  EXPECT_NE(JGetQuarlinCommonCurrentUserDWORD(&value, L"UseOnLineHelp", 1), 0);
  EXPECT_EQ(value, 77u);
  DWORD withEx = 1;
  EXPECT_NE(JGetQuarlinCommonCurrentUserDWORDEx(&withEx, L"UseOnLineHelpDefaultBrowser", 1, true, 1), 0);
  EXPECT_EQ(withEx, 1u);
  wchar_t text[2048] = L"preset";
  EXPECT_NE(JGetQuarlinCommonCurrentUserValue(text, L"OnLineHelpLocation", 1), 0);
  EXPECT_STREQ(text, L"preset");
  DWORD pref = 5;
  EXPECT_NE(JGetQuarlinPreferenceDWORD(L"HtmHelp", &pref, L"General\\Help", 0), 0);
  EXPECT_EQ(pref, 5u);

  // Values of another type or size count as absent.
  ASSERT_TRUE(RegistrySandbox::SetText(Key(L"Global").c_str(), L"UseOnLineHelp", L"1"));
  const unsigned char two[2] = {1, 0};
  ASSERT_TRUE(RegistrySandbox::SetRaw(Key(L"General\\Help").c_str(), L"HtmHelp", REG_DWORD, two, 2));
  ASSERT_TRUE(RegistrySandbox::SetDword(Key(L"Global").c_str(), L"OnLineHelpLocation", 3));
  EXPECT_NE(JGetQuarlinCommonCurrentUserDWORD(&value, L"UseOnLineHelp", 1), 0);
  EXPECT_EQ(value, 77u);
  EXPECT_NE(JGetQuarlinPreferenceDWORD(L"HtmHelp", &pref, L"General\\Help", 0), 0);
  EXPECT_EQ(pref, 5u);
  EXPECT_NE(JGetQuarlinCommonCurrentUserValue(text, L"OnLineHelpLocation", 1), 0);
  EXPECT_STREQ(text, L"preset");
}

TEST(WexleyUserValues, PresentValuesAreRead) {
  RegistrySandbox registry;
  ASSERT_TRUE(RegistrySandbox::SetDword(Key(L"Global").c_str(), L"UseOnLineHelp", 1));
  ASSERT_TRUE(RegistrySandbox::SetDword(Key(L"General").c_str(), L"UseOnLineHelp", 2));
  ASSERT_TRUE(RegistrySandbox::SetText(Key(L"Global").c_str(), L"OnLineHelpLocation", L"https://help.example/"));
  ASSERT_TRUE(RegistrySandbox::SetDword(Key(L"General\\Help").c_str(), L"HtmHelp", 1));
  DWORD value = 0;
  EXPECT_EQ(JGetQuarlinCommonCurrentUserDWORD(&value, L"UseOnLineHelp", 1), 0);
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(JGetQuarlinCommonCurrentUserDWORD(&value, L"UseOnLineHelp", 0), 0);
  EXPECT_EQ(value, 2u);
  wchar_t text[2048] = {};
  EXPECT_EQ(JGetQuarlinCommonCurrentUserValue(text, L"OnLineHelpLocation", 1), 0);
  EXPECT_STREQ(text, L"https://help.example/");
  DWORD pref = 0;
  EXPECT_EQ(JGetQuarlinPreferenceDWORD(L"HtmHelp", &pref, L"General\\Help", 0), 0);
  EXPECT_EQ(pref, 1u);

  // A text that does not fit 2048 characters with its terminator is refused.
  ASSERT_TRUE(RegistrySandbox::SetText(Key(L"Global").c_str(), L"Long", std::wstring(2048, L'x')));
  wcscpy(text, L"preset");
  EXPECT_NE(JGetQuarlinCommonCurrentUserValue(text, L"Long", 1), 0);
  EXPECT_STREQ(text, L"preset");
}

TEST(WexleyLanguage, RunTimeLanguageAndSystemLocale) {
  RegistrySandbox registry;
  LANGID language = 1234;
  DWORD setting = 0xFFFFFFFF;
  EXPECT_NE(GetRuntimeLanguage(language), 0);
  EXPECT_EQ(language, 1234);
  EXPECT_NE(GetUseSystemLocale(setting), 0);
  EXPECT_EQ(setting, 0xFFFFFFFFu);
  EXPECT_EQ(GetQuarlinUserLangID(), GetUserDefaultUILanguage());

  EXPECT_EQ(SetRuntimeLanguage(1031, false), 0);
  EXPECT_EQ(SetUseSystemLocale(0), 0);
  EXPECT_EQ(GetRuntimeLanguage(language), 0);
  EXPECT_EQ(language, 1031);
  EXPECT_EQ(GetUseSystemLocale(setting), 0);
  EXPECT_EQ(setting, 0u);
  EXPECT_EQ(GetQuarlinUserLangID(), 1031);
  EXPECT_EQ(SetUseSystemLocale(1), 0);
  EXPECT_EQ(GetQuarlinUserLangID(), GetUserDefaultUILanguage());
}

TEST(WexleyPaths, InstallationDocumentsAndApplicationData) {
  GUserText install;
  EXPECT_EQ(JGetQuarlinInstallPath(&install), S_OK);
  EXPECT_EQ(lstrcmpiW(install, qztest::BinDir().c_str()), 0) << static_cast<const wchar_t*>(install);

  wchar_t* documents = nullptr;
  const wchar_t* returned = JGetMyDocumentsPath(&documents);
  ASSERT_NE(returned, nullptr);
  EXPECT_EQ(returned, documents);
  EXPECT_NE(GetFileAttributesW(documents), INVALID_FILE_ATTRIBUTES);

  wchar_t buffer[1024] = {};
  wchar_t* appData = buffer;
  EXPECT_EQ(JGetQuarlinAppDataPath(&appData), S_OK);
  EXPECT_EQ(appData, buffer);
  std::wstring folder = buffer;
  ASSERT_GT(folder.size(), 3u);
  EXPECT_EQ(folder[1], L':');
  EXPECT_EQ(folder[2], L'\\');
  const std::wstring tail = L"\\Brindlow\\Quarlin\\Version 221";
  EXPECT_EQ(folder.compare(folder.size() - tail.size(), tail.size(), tail), 0) << folder;
}

TEST(WexleyPaths, ApplicationDataIsNeverARootOrRelativePath) {
  RegistrySandbox registry;
  const wchar_t kShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  ScratchDir dir(L"wxapp");
  ASSERT_TRUE(RegistrySandbox::SetText(kShellFolders, L"AppData", dir.path()));
  wchar_t* path = nullptr;
  EXPECT_EQ(JGetQuarlinAppDataPath(&path), S_OK);  // a null pointer gets the library's text
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(std::wstring(path), dir.path() + L"\\Brindlow\\Quarlin\\Version 221");

  for (const wchar_t* base : {L"C:\\", L"relative\\folder", L"\\\\server"}) {
    ASSERT_TRUE(RegistrySandbox::SetText(kShellFolders, L"AppData", base));
    wchar_t buffer[1024] = L"C:\\stale";
    wchar_t* into = buffer;
    EXPECT_EQ(JGetQuarlinAppDataPath(&into), E_FAIL) << base;
    EXPECT_STREQ(buffer, L"") << base;
  }
}

// A copy of the library in a folder of its own is an installation of its own.
class CopiedInstallation {
 public:
  CopiedInstallation() : dir_(L"wxinst") {
    qztest::CopyToFolder(qztest::ProgramPath(L"wexley.dll"), dir_.path());
  }
  ~CopiedInstallation() {
    if (module_) FreeLibrary(module_);
  }
  void WriteSettings(const std::string& text) { qztest::WriteFileBytes(dir_ / L"QZInstall.ini", text); }
  void Load() { module_ = LoadLibraryW((dir_ / L"wexley.dll").c_str()); }
  template <typename T>
  T Get(const char* name) {
    return reinterpret_cast<T>(GetProcAddress(module_, name));
  }
  const ScratchDir& dir() const { return dir_; }

 private:
  ScratchDir dir_;
  HMODULE module_ = nullptr;
};

TEST(WexleyInstallation, NoSettingsFileMeansNoOem) {
  EXPECT_EQ(JIsOEMPresent(), 0);
  EXPECT_EQ(JGetOEMApplicationName(), nullptr);
  EXPECT_EQ(JGetOEMHelpMappingFile(), nullptr);
  std::wstring url = L"preset";
  JGetOEMHelpURL(1033, 100696, url);
  EXPECT_EQ(url, L"");
}

TEST(WexleyInstallation, OemNameHelpMappingAndDefaultLanguage) {
  RegistrySandbox registry;
  CopiedInstallation install;
  install.WriteSettings("[OEM]\r\nApplicationName=Acme CAD\r\nHelpMapping=AcmeHelp.ini\r\n"
                        "[Language]\r\nDefault=1031\r\n");
  install.Load();
  auto isOem = install.Get<int (*)()>("JIsOEMPresent");
  auto oemName = install.Get<const wchar_t* (*)()>("JGetOEMApplicationName");
  auto mapping = install.Get<const wchar_t* (*)()>("JGetOEMHelpMappingFile");
  auto helpUrl = install.Get<void (*)(LANGID, int, std::wstring&)>("JGetOEMHelpURL");
  auto userLanguage = install.Get<LANGID (*)()>("GetQuarlinUserLangID");
  ASSERT_TRUE(isOem && oemName && mapping && helpUrl && userLanguage);

  EXPECT_NE(isOem(), 0);
  ASSERT_NE(oemName(), nullptr);
  EXPECT_STREQ(oemName(), L"Acme CAD");
  EXPECT_EQ(mapping(), nullptr) << "the mapping file does not exist";
  EXPECT_EQ(userLanguage(), 1031);

  qztest::WriteFileBytes(install.dir() / L"AcmeHelp.ini", "[1031]\r\n100696=https://acme.example/de/home\r\n"
                                                         "0=https://acme.example/de/\r\n");
  ASSERT_NE(mapping(), nullptr);
  EXPECT_EQ(std::wstring(mapping()), install.dir() / L"AcmeHelp.ini");
  std::wstring url;
  helpUrl(1031, 100696, url);
  EXPECT_EQ(url, L"https://acme.example/de/home");
  helpUrl(1031, 0, url);
  EXPECT_EQ(url, L"https://acme.example/de/");
  helpUrl(1031, 100697, url);
  EXPECT_EQ(url, L"");
  helpUrl(1033, 100696, url);
  EXPECT_EQ(url, L"");

  // A mapping outside the installation folder is not taken.
  install.WriteSettings("[OEM]\r\nApplicationName=Acme CAD\r\nHelpMapping=..\\AcmeHelp.ini\r\n");
  EXPECT_EQ(mapping(), nullptr);
}

TEST(WexleyPaths, LocalizedCopyOfAFileBesideTheProgram) {
  RegistrySandbox registry;
  ASSERT_EQ(SetRuntimeLanguage(1036, false), 0);
  ScratchDir dir(L"wxloc");
  const std::wstring program = dir / L"Prefhaven.exe";

  GUserText path(program.c_str());
  EXPECT_EQ(MakeLocalizedPath(&path, L"QZSync.chm", nullptr, 0), 0);
  EXPECT_STREQ(path, program.c_str());

  // A copy beside the program is not the localized one: 0, path kept.
  ASSERT_TRUE(qztest::WriteFileBytes(dir / L"QZSync.chm", "x"));
  EXPECT_EQ(MakeLocalizedPath(&path, L"QZSync.chm", nullptr, 0), 0);
  EXPECT_STREQ(path, program.c_str());

  // Nor is a folder of that name in the language folder.
  ASSERT_TRUE(CreateDirectoryW((dir / L"1036").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((dir / L"1036\\Help.chm").c_str(), nullptr));
  EXPECT_EQ(MakeLocalizedPath(&path, L"Help.chm", nullptr, 0), 0);
  EXPECT_STREQ(path, program.c_str());

  ASSERT_TRUE(qztest::WriteFileBytes(dir / L"1036\\QZSync.chm", "x"));
  path = program.c_str();
  EXPECT_NE(MakeLocalizedPath(&path, L"QZSync.chm", nullptr, 0), 0);
  EXPECT_STREQ(path, (dir / L"1036\\QZSync.chm").c_str());
}

TEST(WexleyDpi, OneHelperScalesFromTheScreenDpi) {
  QZDPIHelper* helper = QZGetDPIHelper();
  ASSERT_NE(helper, nullptr);
  EXPECT_EQ(helper, QZGetDPIHelper());
  EXPECT_EQ(helper->ScalePixels(0), 0);
  EXPECT_EQ(helper->ScalePixels(96), helper->GetDpi());
}

}  // namespace
