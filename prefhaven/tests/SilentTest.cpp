// The program started with switches, each run a process of its own: which
// runs show the wizard and which act silently, the option groups reaching
// the settings library in their order, a save applied back, the folders an
// apply may remove, and a missing locale library.
#include <gtest/gtest.h>

#include <algorithm>

#include "WizardKit.h"
#include "ZipBytes.h"

namespace {

namespace win = qztest::win;
using prefhaventest::Installation;
using prefhaventest::Wizard;
using qztest::ProductUserState;
using qztest::RegistrySandbox;

using prefhaventest::kSettingsGroups;
using prefhaventest::ManifestOf;
typedef prefhaventest::SettingsGroup Group;

class Silent : public ::testing::Test {
 protected:
  static void SetValue(const wchar_t* group, DWORD value) { prefhaventest::GroupState::SetValue(group, value); }
  static long long Value(const wchar_t* group) { return prefhaventest::GroupState::Value(group); }
  std::string File(const wchar_t* group) const { return groups_.File(group); }
  void FillGroups(DWORD value) const { groups_.Fill(value); }
  // A silent run: ends at once with exit code 0, nothing shown.
  void RunSilently(const std::vector<std::wstring>& args) const {
    qztest::ProcessResult r = install_.Run(args);
    EXPECT_FALSE(r.timedOut) << "a window stayed open";
    EXPECT_EQ(0u, r.exitCode);
  }
  ProductUserState state_;
  prefhaventest::GroupState groups_{state_};
  Installation install_;
  qztest::ScratchDir work_{L"silent"};
};

TEST_F(Silent, SwitchesDecideBetweenTheWizardAndOneSilentAction) {
  const std::wstring archive = work_ / L"table.qzpref";
  FillGroups(1);
  struct Case {
    std::vector<std::wstring> args;
    bool wizard;
    bool presetShown;  // the apply page shows the command line's path
  } cases[] = {
      {{}, true, false},
      {{archive}, true, true},
      {{L"/c"}, true, false},
      {{L"-s", L"/r"}, true, false},
      {{L"/cs", archive}, true, true},
      {{L"/d"}, false, false},
      {{L"/D", archive}, false, false},
      {{L"/d", L"/s"}, false, false},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const auto& a : c.args) name += qztest::ToUtf8(a) + " ";
    if (c.wizard) {
      Wizard wizard(install_, c.args);
      ASSERT_TRUE(wizard.Opened()) << name;
      EXPECT_EQ(prefhaventest::kHomePage, wizard.ShownPage()) << name;
      EXPECT_EQ(c.presetShown, wizard.Path(prefhaventest::kApplyPage) == archive) << name;
      EXPECT_EQ(c.presetShown, wizard.Path(prefhaventest::kSavePage) == archive) << name;
      EXPECT_TRUE(wizard.Click(prefhaventest::kCancel)) << name;
      EXPECT_EQ(0u, wizard.WaitForEnd()) << name;
    } else {
      RunSilently(c.args);
    }
    EXPECT_FALSE(qztest::FileExists(archive)) << name << ": nothing was saved";
  }
  // d with s and no path: the save gets the empty path and writes nothing.
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((state_.documents() + L"\\*.qzpref").c_str(), &found);
  EXPECT_EQ(INVALID_HANDLE_VALUE, search);
  if (search != INVALID_HANDLE_VALUE) FindClose(search);

  // Upper case counts; with c, s and d together only the apply runs.
  FillGroups(1);  // the resets above removed them
  RunSilently({L"/S", L"/R", archive});
  EXPECT_EQ("General", ManifestOf(archive));
  std::string saved;
  ASSERT_TRUE(qztest::ReadFileBytes(archive, &saved));
  SetValue(L"General", 2);
  RunSilently({L"/c", L"/s", L"/d", L"/r", archive});
  EXPECT_EQ(1, Value(L"General")) << "applied";
  std::string after;
  ASSERT_TRUE(qztest::ReadFileBytes(archive, &after));
  EXPECT_EQ(saved, after) << "not saved again";
}

TEST_F(Silent, EachOptionSwitchSavesItsGroupAlone) {
  FillGroups(7);
  for (const Group& g : kSettingsGroups) {
    const std::wstring archive = work_ / (std::wstring(g.name) + L".qzpref");
    RunSilently({L"/s", g.option, archive});
    EXPECT_EQ(qztest::ToUtf8(g.name), ManifestOf(archive)) << qztest::ToUtf8(g.option);
  }
  // No option switch: all four options 0, an archive of no group.
  const std::wstring none = work_ / L"none.qzpref";
  RunSilently({L"/s", none});
  EXPECT_EQ("", ManifestOf(none));
}

TEST_F(Silent, SavedGroupsComeBackWithTheApplyOfTheirOptions) {
  const std::wstring archive = work_ / L"round.qzpref";
  FillGroups(1);
  RunSilently({archive, L"/s", L"/r", L"/a", L"/t", L"/p"});
  ASSERT_EQ("General Customization Templates Libraries", ManifestOf(archive));
  FillGroups(2);
  DeleteFileW(groups_.FilePath(L"Customization").c_str());

  RunSilently({L"/c", L"/r", archive});
  EXPECT_EQ(1, Value(L"General"));
  EXPECT_EQ(2, Value(L"Customization"));
  EXPECT_EQ("<none>", File(L"Customization"));

  RunSilently({L"/c", L"/a", L"/p", archive});
  EXPECT_EQ(1, Value(L"Customization"));
  EXPECT_EQ("file 1", File(L"Customization"));
  EXPECT_EQ(2, Value(L"Templates"));
  EXPECT_EQ("file 2", File(L"Templates"));
  EXPECT_EQ(1, Value(L"Libraries"));
  EXPECT_EQ("file 1", File(L"Libraries"));
  // The unpacked folder is the archive's path less its extension.
  EXPECT_TRUE(qztest::FileExists(work_ / L"round\\QZSettings.txt"));
}

TEST_F(Silent, AnApplyRemovesOnlyAnEarlierUnpackOrAnEmptyFolder) {
  const std::wstring root = work_.path();
  auto userFolder = [](const std::wstring& folder) {
    CreateDirectoryW(folder.c_str(), nullptr);
    qztest::WriteFileBytes(folder + L"\\thesis.docx", "mine");
  };
  struct Case {
    const char* what;
    std::wstring archive;
    std::function<void()> make;
    std::wstring folder;
    bool removed;
  } cases[] = {
      // The whole path's last "." would name these (empty) folders of the
      // user's: a folder above, and the archive's own.
      {"dotted parent", root + L"\\a.b\\c",
       [&] {
         CreateDirectoryW((root + L"\\a").c_str(), nullptr);
         CreateDirectoryW((root + L"\\a.b").c_str(), nullptr);
       },
       root + L"\\a", false},
      {"dotted name only", root + L"\\d\\.qzpref", [&] { CreateDirectoryW((root + L"\\d").c_str(), nullptr); },
       root + L"\\d", false},
      // A folder of the user's where the extraction folder would be.
      {"folder named like the archive", root + L"\\Documents.qzpref", [&] { userFolder(root + L"\\Documents"); },
       root + L"\\Documents", false},
      // What may go, even when the archive is missing.
      {"earlier unpack", root + L"\\old.qzpref",
       [&] {
         CreateDirectoryW((root + L"\\old").c_str(), nullptr);
         qztest::WriteFileBytes(root + L"\\old\\QZSettings.txt", "QZSETTINGS 1\n");
       },
       root + L"\\old", true},
      {"empty folder", root + L"\\empty.qzpref", [&] { CreateDirectoryW((root + L"\\empty").c_str(), nullptr); },
       root + L"\\empty", true},
  };
  for (const Case& c : cases) {
    c.make();
    RunSilently({L"/c", L"/r", c.archive});
    EXPECT_EQ(!c.removed, qztest::FileExists(c.folder)) << c.what;
  }

  // An existing archive beside a folder of the user's of its name: the
  // folder stays, so nothing is unpacked or applied.
  const std::wstring archive = root + L"\\mine.qzpref";
  SetValue(L"General", 1);
  RunSilently({L"/s", L"/r", archive});
  ASSERT_EQ("General", ManifestOf(archive));
  SetValue(L"General", 2);
  userFolder(root + L"\\mine");
  RunSilently({L"/c", L"/r", archive});
  EXPECT_TRUE(qztest::FileExists(root + L"\\mine\\thesis.docx"));
  EXPECT_EQ(2, Value(L"General"));
}

// An archive of group 3 (Probe 9) with a file that many folders below its
// "files" folder.
std::string ArchiveWithFileAtDepth(int folders) {
  fixtures::ZipLayout layout;
  layout.items.resize(3);
  layout.items[0].name = "QZSettings.txt";
  layout.items[0].data = "QZSETTINGS 1\ngroup=Templates\n";
  layout.items[1].name = "Templates/registry.txt";
  layout.items[1].data = "QZREG 1\nK\t\nV\t4\tProbe\t09000000\n";
  layout.items[2].name = "Templates/files/";
  for (int i = 0; i < folders; ++i) layout.items[2].name += "d/";
  layout.items[2].name += "deep.txt";
  layout.items[2].data = "deep";
  return fixtures::ZipBytes(layout);
}

TEST_F(Silent, AnArchiveTooDeepToApplyIsRefusedAndLeavesNothingBesideIt) {
  // As deep as applying collects: applied.
  qztest::ScratchDir shallow(L"shallow");
  const std::wstring applied = shallow / L"deep.qzpref";
  ASSERT_TRUE(qztest::WriteFileBytes(applied, ArchiveWithFileAtDepth(64)));
  SetValue(L"Templates", 2);
  RunSilently({L"/c", L"/t", applied});
  EXPECT_EQ(9, Value(L"Templates"));

  const std::wstring archive = work_ / L"deep.qzpref";
  ASSERT_TRUE(qztest::WriteFileBytes(archive, ArchiveWithFileAtDepth(300)));
  SetValue(L"Templates", 2);
  for (int run = 0; run < 2; ++run) {
    RunSilently({L"/c", L"/t", archive});
    EXPECT_EQ(2, Value(L"Templates")) << run;
    EXPECT_EQ(std::vector<std::wstring>{L"deep.qzpref"}, qztest::FolderNames(work_.path())) << run;
  }
}

TEST_F(Silent, WithoutTheLocaleLibraryTheProgramEndsAtOnce) {
  Installation::Options options;
  options.localeLibrary = false;
  Installation bare(options);
  const std::wstring archive = work_ / L"bare.qzpref";
  SetValue(L"General", 1);
  for (const std::vector<std::wstring>& args :
       {std::vector<std::wstring>{}, {archive}, {L"/s", L"/r", archive}, {L"/d"}}) {
    qztest::ProcessResult r = bare.Run(args);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(0u, r.exitCode);
  }
  EXPECT_FALSE(qztest::FileExists(archive));
  EXPECT_EQ(1, Value(L"General"));
}

}  // namespace
