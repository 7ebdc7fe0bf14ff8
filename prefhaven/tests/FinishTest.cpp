// Finish on the save and apply pages and the factory reset, driven as a
// person would in processes of their own: what is written, applied and
// remembered, the closing messages, the paths that are refused, the dated
// back-up and the back-up that cannot be written, the folders of the
// user's that an apply must not lose, and the reset with and without the
// factory archive.
#include <gtest/gtest.h>

#include <algorithm>

#include "WizardKit.h"

namespace {

namespace win = qztest::win;
using namespace prefhaventest;
using qztest::ProductUserState;
using qztest::RegistrySandbox;

// The local time as the back-up's name carries it.
std::wstring LocalStamp() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t stamp[32];
  swprintf(stamp, 32, L"%04u%02u%02u%02u%02u%02u", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
           now.wSecond);
  return stamp;
}

std::string Bytes(const std::wstring& path) {
  std::string bytes;
  return qztest::ReadFileBytes(path, &bytes) ? bytes : "<none>";
}

class Finish : public ::testing::Test {
 protected:
  void RunSilently(const Installation& installation, const std::vector<std::wstring>& args) const {
    qztest::ProcessResult r = installation.Run(args);
    EXPECT_FALSE(r.timedOut) << "a window stayed open";
    EXPECT_EQ(0u, r.exitCode);
  }
  // An archive of the groups' values, saved by the program's switch.
  void SaveArchive(const std::wstring& archive, DWORD value, std::vector<std::wstring> switches) const {
    groups_.Fill(value);
    switches.insert(switches.begin(), L"/s");
    switches.push_back(archive);
    RunSilently(install_, switches);
    ASSERT_TRUE(qztest::FileExists(archive));
  }
  static std::wstring StoredText(const wchar_t* name) {
    HKEY key = nullptr;
    wchar_t text[520] = {};
    DWORD bytes = sizeof(text) - sizeof(wchar_t);
    if (RegOpenKeyExW(HKEY_CURRENT_USER, ProductUserState::ProductKey(L"Global").c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
      return L"<none>";
    LONG rc = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &bytes);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? text : L"<none>";
  }
  // The stored choices of a page ("Save" or "Apply"): options 1 to 4 and
  // the back-up, 1 or 0 each, "-" for a missing one.
  static std::string Choices(const wchar_t* page) {
    std::string choices;
    for (const wchar_t* name : {L"Option1", L"Option2", L"Option3", L"Option4", L"Backup"}) {
      RegistrySandbox::Value v = RegistrySandbox::Get(ProductUserState::ProductKey(L"Global\\SettingsAndPreferences"),
                                                      (std::wstring(page) + name).c_str());
      choices += v.exists ? static_cast<char>('0' + v.dword) : '-';
    }
    return choices;
  }
  static DWORD Language(const wchar_t* name) {
    RegistrySandbox::Value v = RegistrySandbox::Get(ProductUserState::ProductKey(L"General"), name);
    return v.exists ? v.dword : 0xFFFFFFFF;
  }
  // A file that archives refuse ("bad."), in the Customization folder.
  void PlantRefusedFile() const {
    const std::wstring path = L"\\\\?\\" + groups_.MakeFolder(L"Customization") + L"\\bad.";
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    CloseHandle(file);
  }
  // Only the frame: no message box came up.
  static bool OnlyTheFrame(const Wizard& wizard) {
    return wizard.Settle() && win::TopWindows(wizard.pid()) == std::vector<HWND>{wizard.frame()};
  }
  // Finish, the one message it brings up answered with OK, the wizard's end.
  static std::wstring FinishWithMessage(Wizard& wizard) {
    if (!wizard.Next()) return L"<no finish>";
    return LastMessage(wizard);
  }
  // The message that ends the wizard, answered with OK.
  static std::wstring LastMessage(Wizard& wizard) {
    win::MessageBoxWindow box = wizard.WaitForMessageBox();
    EXPECT_EQ(Text(132), box.title);
    if (!win::Answer(box, IDOK)) return L"<no message>";
    EXPECT_EQ(0u, wizard.WaitForEnd());
    return box.text;
  }

  ProductUserState state_;
  GroupState groups_{state_};
  Installation install_;
  qztest::ScratchDir work_{L"finish"};
};

TEST_F(Finish, SaveWritesTheTickedGroupsAndRemembersTheArchiveAndTheChoices) {
  const std::wstring archive = work_ / L"mine.qzpref";
  groups_.Fill(1);
  {
    Wizard wizard(install_);
    ASSERT_TRUE(wizard.Opened());
    ASSERT_TRUE(wizard.GoTo(kSavePage));
    ASSERT_TRUE(wizard.SetPath(kSavePage, archive));
    ASSERT_TRUE(wizard.TickOptions(kSavePage, {1, 3}));
    ASSERT_TRUE(wizard.Next());
    win::MessageBoxWindow box = wizard.WaitForMessageBox();
    EXPECT_EQ(Text(134, archive), box.text);
    EXPECT_EQ(Text(132), box.title);
    EXPECT_FALSE(wizard.NextEnabled()) << "the buttons stay off to the end";
    EXPECT_FALSE(win::IsEnabled(wizard.Button(kCancel)));
    ASSERT_TRUE(win::Answer(box, IDOK));
    EXPECT_EQ(0u, wizard.WaitForEnd());
  }
  EXPECT_EQ("General Templates", ManifestOf(archive));
  EXPECT_EQ(archive, StoredText(L"CustomizationAndPrefFile"));
  EXPECT_EQ("10100", Choices(L"Save"));

  // The same archive again: 147. No keeps its bytes and the page; Yes
  // replaces it.
  const std::string first = Bytes(archive);
  groups_.Fill(2);
  {
    Wizard wizard(install_);
    ASSERT_TRUE(wizard.Opened());
    ASSERT_TRUE(wizard.GoTo(kSavePage));
    EXPECT_EQ(archive, wizard.Path(kSavePage));
    ASSERT_TRUE(wizard.Next());
    win::MessageBoxWindow box = wizard.WaitForMessageBox();
    EXPECT_EQ(Text(147), box.text);
    ASSERT_TRUE(win::Answer(box, IDNO));
    ASSERT_TRUE(OnlyTheFrame(wizard));
    EXPECT_EQ(kSavePage, wizard.ShownPage());
    EXPECT_TRUE(wizard.NextEnabled());
    EXPECT_EQ(first, Bytes(archive));
    ASSERT_TRUE(wizard.Next());
    box = wizard.WaitForMessageBox();
    EXPECT_EQ(Text(147), box.text);
    ASSERT_TRUE(win::Answer(box, IDYES));
    EXPECT_EQ(Text(134, archive), LastMessage(wizard));
  }
  EXPECT_NE(first, Bytes(archive));
  groups_.Fill(3);
  RunSilently(install_, {L"/c", L"/r", L"/t", archive});
  EXPECT_EQ(2, GroupState::Value(L"General"));
  EXPECT_EQ("file 2", groups_.File(L"Templates"));
  EXPECT_EQ(3, GroupState::Value(L"Customization"));
}

TEST_F(Finish, PathsThatCannotBeSavedToAreRefusedOnThePage) {
  groups_.Fill(1);
  Wizard wizard(install_);
  ASSERT_TRUE(wizard.Opened());
  ASSERT_TRUE(wizard.GoTo(kSavePage));
  struct Case {
    std::wstring path;
    UINT message;
  } cases[] = {{L"", 145}, {work_ / L"gone\\mine.qzpref", 142}, {L"Q:\\nowhere\\mine.qzpref", 142}};
  for (const Case& c : cases) {
    ASSERT_TRUE(wizard.SetPath(kSavePage, c.path));
    ASSERT_TRUE(wizard.Next());
    win::MessageBoxWindow box = wizard.WaitForMessageBox();
    EXPECT_EQ(Text(c.message), box.text) << qztest::ToUtf8(c.path);
    EXPECT_EQ(Text(132), box.title);
    EXPECT_EQ(wizard.frame(), GetWindow(box.hwnd, GW_OWNER)) << "the frame's own message";
    ASSERT_TRUE(win::Answer(box, IDOK));
    ASSERT_TRUE(OnlyTheFrame(wizard));
    EXPECT_EQ(kSavePage, wizard.ShownPage());
    EXPECT_TRUE(wizard.NextEnabled());
  }
  EXPECT_EQ(std::vector<std::wstring>{}, qztest::FolderNames(work_.path()));

  // A save that fails (the archive's name is a folder's): no message, the
  // page stays, the choices were stored before.
  const std::wstring taken = work_ / L"taken.qzpref";
  CreateDirectoryW(taken.c_str(), nullptr);
  ASSERT_TRUE(wizard.SetPath(kSavePage, taken));
  ASSERT_TRUE(wizard.TickOptions(kSavePage, {2, 4}));
  ASSERT_TRUE(wizard.Next());
  win::MessageBoxWindow box = wizard.WaitForMessageBox();
  EXPECT_EQ(Text(147), box.text);
  ASSERT_TRUE(win::Answer(box, IDYES));
  ASSERT_TRUE(OnlyTheFrame(wizard));
  EXPECT_EQ(kSavePage, wizard.ShownPage());
  EXPECT_TRUE(wizard.NextEnabled());
  EXPECT_TRUE(win::IsEnabled(wizard.Control(kSavePage, kSavePath)));
  EXPECT_EQ(std::vector<std::wstring>{}, qztest::FolderNames(taken));
  EXPECT_EQ("01010", Choices(L"Save"));
  EXPECT_EQ(L"<none>", StoredText(L"CustomizationAndPrefFile"));

  // A name without "." in an existing folder is an archive like any other.
  const std::wstring plain = work_ / L"plain";
  ASSERT_TRUE(wizard.SetPath(kSavePage, plain));
  EXPECT_EQ(Text(134, plain), FinishWithMessage(wizard));
  EXPECT_EQ("Customization Libraries", ManifestOf(plain));
}

TEST_F(Finish, GroupsThatFailAreNamedInTheClosingMessage) {
  groups_.Fill(1);
  PlantRefusedFile();
  const std::wstring archive = work_ / L"flagged.qzpref";
  {
    Wizard wizard(install_, {archive});
    ASSERT_TRUE(wizard.Opened());
    ASSERT_TRUE(wizard.GoTo(kSavePage));
    ASSERT_TRUE(wizard.TickOptions(kSavePage, {1, 2}));
    EXPECT_EQ(Text(151) + L"\n-" + Text(154), FinishWithMessage(wizard));
  }
  EXPECT_EQ("General", ManifestOf(archive));

  // Applied with a group that the archive lacks.
  {
    Wizard wizard(install_, {archive});
    ASSERT_TRUE(wizard.Opened());
    ASSERT_TRUE(wizard.GoTo(kApplyPage));
    ASSERT_TRUE(wizard.TickOptions(kApplyPage, {1, 2, 4}));
    ASSERT_TRUE(wizard.SetChecked(kApplyPage, kBackup, false));
    EXPECT_EQ(Text(152) + L"\n-" + Text(154) + L"\n-" + Text(156), FinishWithMessage(wizard));
  }
  EXPECT_EQ(archive, StoredText(L"CustomizationAndPrefFile"));
  EXPECT_EQ("11010", Choices(L"Apply"));
}

TEST_F(Finish, ApplyBacksUpTheCurrentValuesBesideTheArchiveFirst) {
  const std::wstring archive = work_ / L"shared.qzpref";
  SaveArchive(archive, 2, {L"/r", L"/a"});
  groups_.Fill(1);
  const std::wstring before = LocalStamp();
  {
    // Options 1 and 2 and the back-up, as a first run offers them.
    Wizard wizard(install_, {archive});
    ASSERT_TRUE(wizard.Opened());
    ASSERT_TRUE(wizard.GoTo(kApplyPage));
    ASSERT_TRUE(wizard.IsChecked(kApplyPage, kBackup));
    EXPECT_EQ(Text(137), FinishWithMessage(wizard));
  }
  const std::wstring after = LocalStamp();
  EXPECT_EQ(2, GroupState::Value(L"General"));
  EXPECT_EQ("file 2", groups_.File(L"Customization"));
  EXPECT_EQ(1, GroupState::Value(L"Templates"));
  EXPECT_EQ(archive, StoredText(L"CustomizationAndPrefFile"));
  EXPECT_EQ("11001", Choices(L"Apply"));

  const std::wstring prefix = L"BackupSettings" + UserName();
  std::vector<std::wstring> backups = qztest::FolderNames(work_.path(), L"BackupSettings*");
  ASSERT_EQ(1u, backups.size());
  const std::wstring& name = backups[0];
  ASSERT_EQ(prefix.size() + 14 + 7, name.size()) << qztest::ToUtf8(name);
  EXPECT_EQ(prefix, name.substr(0, prefix.size()));
  EXPECT_EQ(L".qzpref", name.substr(name.size() - 7));
  const std::wstring stamp = name.substr(prefix.size(), 14);
  EXPECT_LE(before, stamp);
  EXPECT_GE(after, stamp);

  // It holds what the apply overwrote.
  EXPECT_EQ("General Customization", ManifestOf(work_ / name));
  RunSilently(install_, {L"/c", L"/r", L"/a", work_ / name});
  EXPECT_EQ(1, GroupState::Value(L"General"));
  EXPECT_EQ("file 1", groups_.File(L"Customization"));
}

TEST_F(Finish, ABackUpThatCannotBeWrittenStopsTheApplyBeforeAnythingChanges) {
  const std::wstring archive = work_ / L"shared.qzpref";
  SaveArchive(archive, 2, {L"/r", L"/a"});
  groups_.Fill(1);
  PlantRefusedFile();
  Wizard wizard(install_, {archive});
  ASSERT_TRUE(wizard.Opened());
  ASSERT_TRUE(wizard.GoTo(kApplyPage));
  ASSERT_TRUE(wizard.IsChecked(kApplyPage, kBackup));
  ASSERT_TRUE(wizard.Next());
  win::MessageBoxWindow box = wizard.WaitForMessageBox();
  EXPECT_EQ(Text(157), box.text);
  EXPECT_EQ(Text(132), box.title);
  ASSERT_TRUE(win::Answer(box, IDOK));
  ASSERT_TRUE(OnlyTheFrame(wizard));
  EXPECT_EQ(kApplyPage, wizard.ShownPage());
  EXPECT_TRUE(wizard.NextEnabled());
  EXPECT_TRUE(win::IsEnabled(wizard.Button(kCancel)));

  EXPECT_EQ(1, GroupState::Value(L"General"));
  EXPECT_EQ(1, GroupState::Value(L"Customization"));
  EXPECT_EQ("file 1", groups_.File(L"Customization"));
  EXPECT_EQ((std::vector<std::wstring>{L"bad.", L"probe.txt"}),
            qztest::FolderNames(state_.productFolder() + L"\\Customization"));
  EXPECT_EQ(std::vector<std::wstring>{L"shared.qzpref"}, qztest::FolderNames(work_.path())) << "no unpack, no back-up";
  EXPECT_EQ(L"<none>", StoredText(L"CustomizationAndPrefFile"));
  EXPECT_EQ("11001", Choices(L"Apply"));
  ASSERT_TRUE(wizard.Click(kCancel));
  EXPECT_EQ(0u, wizard.WaitForEnd());
}

TEST_F(Finish, AnApplyLosesNoFileOfTheUsersBesideOrAboveTheArchive) {
  // An archive beside a folder of its name: that folder is the user's, so
  // nothing is unpacked and the page stays.
  const std::wstring documents = work_ / L"Documents.qzpref";
  SaveArchive(documents, 2, {L"/r"});
  CreateDirectoryW((work_ / L"Documents").c_str(), nullptr);
  qztest::WriteFileBytes(work_ / L"Documents\\thesis.docx", "mine");
  groups_.Fill(1);
  {
    Wizard wizard(install_, {documents});
    ASSERT_TRUE(wizard.Opened());
    ASSERT_TRUE(wizard.GoTo(kApplyPage));
    ASSERT_TRUE(wizard.TickOptions(kApplyPage, {1}));
    ASSERT_TRUE(wizard.SetChecked(kApplyPage, kBackup, false));
    ASSERT_TRUE(wizard.Next());
    ASSERT_TRUE(OnlyTheFrame(wizard));
    EXPECT_EQ(kApplyPage, wizard.ShownPage());
    EXPECT_TRUE(wizard.NextEnabled());
    ASSERT_TRUE(wizard.Click(kCancel));
    EXPECT_EQ(0u, wizard.WaitForEnd());
  }
  EXPECT_EQ("mine", Bytes(work_ / L"Documents\\thesis.docx"));
  EXPECT_EQ(1, GroupState::Value(L"General"));

  // An archive without "." in a dotted folder: the folder named by the
  // path's last "." is the user's; the back-up goes beside the archive.
  CreateDirectoryW((work_ / L"a.b").c_str(), nullptr);
  const std::wstring dotted = work_ / L"a.b\\c";
  SaveArchive(dotted, 3, {L"/r"});
  CreateDirectoryW((work_ / L"a").c_str(), nullptr);
  qztest::WriteFileBytes(work_ / L"a\\keep.txt", "mine");
  groups_.Fill(1);
  {
    Wizard wizard(install_, {dotted});
    ASSERT_TRUE(wizard.Opened());
    ASSERT_TRUE(wizard.GoTo(kApplyPage));
    ASSERT_TRUE(wizard.TickOptions(kApplyPage, {1}));
    ASSERT_TRUE(wizard.SetChecked(kApplyPage, kBackup, true));
    EXPECT_EQ(Text(137), FinishWithMessage(wizard));
  }
  EXPECT_EQ("mine", Bytes(work_ / L"a\\keep.txt"));
  EXPECT_EQ(3, GroupState::Value(L"General"));
  EXPECT_EQ(1u, qztest::FolderNames(work_ / L"a.b", L"BackupSettings*.qzpref").size());
  EXPECT_EQ(std::vector<std::wstring>{}, qztest::FolderNames(work_.path(), L"BackupSettings*"));
}

TEST_F(Finish, ResetLeavesOnlyTheFactoryArchivesGroupsThreeAndFour) {
  const std::wstring factory = work_ / L"factory.qzpref";
  SaveArchive(factory, 5, {L"/r", L"/a", L"/t", L"/p"});
  Installation::Options options;
  options.factoryArchive = factory;
  Installation withFactory(options);
  struct Case {
    const char* what;
    const Installation* installation;
    int radio;  // 0: switch d
    bool languageSet;
    bool keepsLanguage;
    std::vector<std::wstring> folders;
    long long factoryValue;
  } cases[] = {
      {"reset", &withFactory, kResetChoice, true, false, {L"Libraries", L"Templates"}, 5},
      {"reset keeping the language", &withFactory, kResetKeepLanguage, true, true, {L"Libraries", L"Templates"}, 5},
      // Nothing read, nothing written back.
      {"reset keeping no language", &withFactory, kResetKeepLanguage, false, false, {L"Libraries", L"Templates"}, 5},
      {"switch d", &withFactory, 0, true, false, {L"Libraries", L"Templates"}, 5},
      {"switch d without a factory archive", &install_, 0, true, false, {}, -1},
  };
  for (const Case& c : cases) {
    groups_.Fill(1);
    qztest::WriteFileBytes(state_.productFolder() + L"\\stray.txt", "left over");
    if (c.languageSet) {
      RegistrySandbox::SetDword(ProductUserState::ProductKey(L"General"), L"RuntimeLanguage", 1031);
      RegistrySandbox::SetDword(ProductUserState::ProductKey(L"General"), L"UseSystemLocale", 1);
    } else {
      RegistrySandbox::DeleteValue(ProductUserState::ProductKey(L"General"), L"RuntimeLanguage");
      RegistrySandbox::DeleteValue(ProductUserState::ProductKey(L"General"), L"UseSystemLocale");
    }
    RegistrySandbox::SetDword(ProductUserState::ProductKey(L"Extra"), L"Probe", 1);
    if (c.radio) {
      Wizard wizard(*c.installation);
      ASSERT_TRUE(wizard.Opened()) << c.what;
      ASSERT_TRUE(wizard.Choose(c.radio)) << c.what;
      ASSERT_TRUE(win::WaitUntil([&]() { return wizard.NextLabel() == Text(130); })) << c.what;
      EXPECT_EQ(Text(144), FinishWithMessage(wizard)) << c.what;
    } else {
      RunSilently(*c.installation, {L"/d"});
    }
    EXPECT_EQ(-1, GroupState::Value(L"General")) << c.what;
    EXPECT_EQ(-1, GroupState::Value(L"Customization")) << c.what;
    EXPECT_EQ(c.factoryValue, GroupState::Value(L"Templates")) << c.what;
    EXPECT_EQ(c.factoryValue, GroupState::Value(L"Libraries")) << c.what;
    EXPECT_FALSE(RegistrySandbox::KeyExists(ProductUserState::ProductKey(L"Extra"))) << c.what;
    EXPECT_EQ(c.folders, qztest::FolderNames(state_.productFolder())) << c.what;
    if (c.factoryValue > 0) {
      EXPECT_EQ("file 5", groups_.File(L"Templates")) << c.what;
    }
    EXPECT_EQ(c.keepsLanguage ? 1031u : 0xFFFFFFFF, Language(L"RuntimeLanguage")) << c.what;
    EXPECT_EQ(c.keepsLanguage ? 1u : 0xFFFFFFFF, Language(L"UseSystemLocale")) << c.what;
  }
}

}  // namespace
