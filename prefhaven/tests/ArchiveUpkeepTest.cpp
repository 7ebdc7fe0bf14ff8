// What the program's save and apply do beyond the groups' own files: an
// archive of many files many folders deep applies to its end, a save that
// passes over a folder link says so, and the working files and folders that
// an ended process left are removed, never saved or applied, while those of
// a running process are left alone.
#include <gtest/gtest.h>

#include "DeepArchive.h"
#include "WizardKit.h"
#include "ZipBytes.h"

namespace {

using namespace prefhaventest;

class Upkeep : public ::testing::Test {
 protected:
  void RunSilently(const std::vector<std::wstring>& args, DWORD timeoutMs = 20000) const {
    qztest::RunOptions options = install_.RunOptions();
    options.timeoutMs = timeoutMs;
    qztest::ProcessResult r = qztest::RunProcess(install_.program(), args, options);
    EXPECT_FALSE(r.timedOut) << "did not end in time";
    EXPECT_EQ(0u, r.exitCode);
  }
  void TearDown() override {
    for (const std::wstring& link : links_) qztest::RemoveFolderLink(link);
  }
  // The id of a process that has ended.
  static DWORD EndedProcess() {
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    wchar_t cmd[] = L"cmd.exe /c exit";
    if (!CreateProcessW(nullptr, cmd, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 0;
    WaitForSingleObject(pi.hProcess, 30000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return pi.dwProcessId;
  }
  static std::wstring Tag(DWORD pid, unsigned n) {
    wchar_t tag[40];
    swprintf(tag, 40, L"~qz%lx-%x", pid, n);
    return tag;
  }
  // The names below folder, "\" separated, that hold "~qz".
  static std::vector<std::wstring> WorkingNames(const std::wstring& folder, const std::wstring& relative = L"") {
    std::vector<std::wstring> found;
    for (const std::wstring& name : qztest::FolderNames(folder)) {
      const std::wstring rel = relative.empty() ? name : relative + L"\\" + name;
      if (name.find(L"~qz") != std::wstring::npos) found.push_back(rel);
      const DWORD attributes = GetFileAttributesW((folder + L"\\" + name).c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        for (const std::wstring& below : WorkingNames(folder + L"\\" + name, rel)) found.push_back(below);
      }
    }
    return found;
  }

  qztest::ProductUserState state_;
  GroupState groups_{state_};
  Installation install_;
  qztest::ScratchDir work_{L"upkeep"};
  std::vector<std::wstring> links_;
};

TEST_F(Upkeep, AnArchiveOfManyFilesSixtyFoldersDeepAppliesEveryFile) {
  const ArchiveShape shape = {19000, 19, 60};
  const std::wstring archive = work_ / L"deep.qzpref";
  ASSERT_TRUE(qztest::WriteFileBytes(archive, ManyFilesArchive(shape)));
  GroupState::SetValue(L"Templates", 2);
  RunSilently({L"/c", L"/t", archive}, 420000);
  EXPECT_EQ(9, GroupState::Value(L"Templates"));
  const std::wstring templates = state_.productFolder() + L"\\Templates\\";
  const int perBranch = shape.files / shape.branches;
  for (int branch = 0; branch < shape.branches; ++branch) {
    for (int index : {0, perBranch - 1}) {
      std::string bytes;
      EXPECT_TRUE(qztest::ReadFileBytes(templates + ManyFilesPath(shape, branch, index), &bytes))
          << branch << "." << index;
      EXPECT_EQ(ManyFilesBytes(branch, index), bytes);
    }
  }
  const std::wstring first = templates + ManyFilesPath(shape, 0, 0);
  EXPECT_EQ(static_cast<size_t>(perBranch), qztest::FolderNames(first.substr(0, first.rfind(L'\\'))).size());
}

TEST_F(Upkeep, ASaveThatPassesOverAFolderLinkReportsItsGroup) {
  groups_.Fill(1);
  qztest::ScratchDir outside(L"linked");
  ASSERT_TRUE(qztest::WriteFileBytes(outside / L"linked.txt", "the user's linked file"));
  const std::wstring link = groups_.MakeFolder(L"Templates") + L"\\linked";
  if (!qztest::MakeFolderLink(link, outside.path())) GTEST_SKIP() << "no folder links here";
  links_.push_back(link);

  const std::wstring archive = work_ / L"linked.qzpref";
  {
    Wizard wizard(install_);
    ASSERT_TRUE(wizard.Opened());
    ASSERT_TRUE(wizard.GoTo(kSavePage));
    ASSERT_TRUE(wizard.SetPath(kSavePage, archive));
    ASSERT_TRUE(wizard.TickOptions(kSavePage, {1, 2, 3}));
    ASSERT_TRUE(wizard.Next());
    qztest::win::MessageBoxWindow box = wizard.WaitForMessageBox();
    EXPECT_EQ(Text(151) + L"\n-" + Text(155), box.text);
    ASSERT_TRUE(qztest::win::Answer(box, IDOK));
    EXPECT_EQ(0u, wizard.WaitForEnd());
  }
  // The rest of the group is saved; what the link leads to is not.
  EXPECT_EQ("General Customization Templates", ManifestOf(archive));
  EXPECT_EQ("file 1", EntryOf(archive, "Templates/files/probe.txt"));
  EXPECT_EQ("<none>", EntryOf(archive, "Templates/files/linked/linked.txt"));

  // The silent save stays as it was: it ends with 0 and writes the archive.
  const std::wstring silent = work_ / L"silent.qzpref";
  RunSilently({L"/s", L"/t", silent});
  EXPECT_EQ("Templates", ManifestOf(silent));
  std::string bytes;
  EXPECT_TRUE(qztest::ReadFileBytes(outside / L"linked.txt", &bytes));
  EXPECT_EQ("the user's linked file", bytes);
}

TEST_F(Upkeep, LeftoversOfAnEndedProcessGoAndNeverTravel) {
  const DWORD ended = EndedProcess();
  ASSERT_NE(0u, ended);
  const DWORD running = GetCurrentProcessId();
  groups_.Fill(1);
  const std::wstring templates = groups_.MakeFolder(L"Templates");
  CreateDirectoryW((templates + L"\\sub").c_str(), nullptr);
  const std::wstring archive = work_ / L"kept.qzpref";
  const std::wstring live = templates + L"\\" + Tag(running, 7) + L".tmp";
  auto plant = [&] {
    // The whole-file writer's files in the settings, and an unpack's
    // staging folder and a writer's file beside the archive.
    qztest::WriteFileBytes(templates + L"\\" + Tag(ended, 1) + L".tmp", "half written");
    qztest::WriteFileBytes(templates + L"\\sub\\" + Tag(ended, 2) + L".tmp", "half written");
    const std::wstring staging = work_ / (L"kept" + Tag(ended, 0x1234));
    CreateDirectoryW(staging.c_str(), nullptr);
    qztest::WriteFileBytes(staging + L"\\QZSettings.txt", "QZSETTINGS 1\n");
    qztest::WriteFileBytes(work_ / (Tag(ended, 3) + L".tmp"), "half written");
    qztest::WriteFileBytes(live, "being written");
  };
  const std::vector<std::wstring> liveOnly = {Tag(running, 7) + L".tmp"};

  plant();
  RunSilently({L"/s", L"/t", archive});
  ASSERT_EQ("Templates", ManifestOf(archive));
  std::string zip;
  ASSERT_TRUE(qztest::ReadFileBytes(archive, &zip));
  EXPECT_EQ(std::string::npos, zip.find("~qz")) << "nothing of ours was saved";
  EXPECT_EQ(liveOnly, WorkingNames(templates));
  EXPECT_EQ(std::vector<std::wstring>{}, WorkingNames(work_.path()));

  plant();
  GroupState::SetValue(L"Templates", 2);
  RunSilently({L"/c", L"/t", archive});
  EXPECT_EQ(1, GroupState::Value(L"Templates"));
  EXPECT_EQ(liveOnly, WorkingNames(templates));
  EXPECT_EQ(std::vector<std::wstring>{}, WorkingNames(work_.path()));
  DeleteFileW(live.c_str());

  // An archive that carries a writer's file (as an earlier save packed
  // one): the file is not applied.
  fixtures::ZipLayout layout;
  layout.items.push_back({"QZSettings.txt", "QZSETTINGS 1\ngroup=Templates\n"});
  layout.items.push_back({"Templates/registry.txt", "QZREG 1\nK\t\nV\t4\tProbe\t03000000\n"});
  layout.items.push_back({"Templates/files/probe.txt", "file 3"});
  layout.items.push_back({"Templates/files/" + qztest::ToUtf8(Tag(running, 9)) + ".tmp", "not a setting"});
  const std::wstring carrying = work_ / L"carrying.qzpref";
  ASSERT_TRUE(qztest::WriteFileBytes(carrying, fixtures::ZipBytes(layout)));
  RunSilently({L"/c", L"/t", carrying});
  EXPECT_EQ(3, GroupState::Value(L"Templates"));
  EXPECT_EQ("file 3", groups_.File(L"Templates"));
  EXPECT_EQ(std::vector<std::wstring>{}, WorkingNames(templates));
}

}  // namespace
