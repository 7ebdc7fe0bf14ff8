// Links in the user's settings, made natively as a user's tools make them
// (under Wine a link to a file shows as a plain file), through the program's
// reset, apply and save: what a link points at is never deleted or written,
// the link itself goes or is replaced, and each run ends as it would for a
// plain file.
#include <gtest/gtest.h>

#include "WizardKit.h"

namespace {

using namespace prefhaventest;
using qztest::ProductUserState;

std::string Bytes(const std::wstring& path) {
  std::string bytes;
  return qztest::ReadFileBytes(path, &bytes) ? bytes : "<none>";
}

class Links : public ::testing::Test {
 protected:
  void RunSilently(const Installation& installation, const std::vector<std::wstring>& args) const {
    qztest::ProcessResult r = installation.Run(args);
    EXPECT_FALSE(r.timedOut) << "a window stayed open";
    EXPECT_EQ(0u, r.exitCode);
  }
  // A file of the user's outside the settings folders.
  std::wstring Outside(const wchar_t* name, const std::string& bytes) const {
    const std::wstring path = outside_ / name;
    EXPECT_TRUE(qztest::WriteFileBytes(path, bytes));
    return path;
  }
  // path in the settings of group made a native link to target.
  std::wstring Link(const wchar_t* group, const wchar_t* name, const std::wstring& target) {
    const std::wstring link = groups_.MakeFolder(group) + L"\\" + name;
    EXPECT_TRUE(qztest::MakeFileLink(link, target)) << "no link could be made at " << qztest::ToUtf8(link);
    links_.push_back(link);
    return link;
  }
  void TearDown() override {
    for (const std::wstring& link : links_) qztest::RemoveFileLink(link);
  }

  ProductUserState state_;
  GroupState groups_{state_};
  Installation install_;
  qztest::ScratchDir work_{L"links"};
  qztest::ScratchDir outside_{L"outside"};
  std::vector<std::wstring> links_;
};

TEST_F(Links, ResetRemovesLinksAsLinksAndAppliesTheFactoryFilesInTheirPlace) {
  // The factory's Templates and Libraries, with a file where a link will be.
  groups_.Fill(5);
  qztest::WriteFileBytes(groups_.MakeFolder(L"Templates") + L"\\filelink.txt", "factory");
  const std::wstring factory = work_ / L"factory.qzpref";
  RunSilently(install_, {L"/s", L"/t", L"/p", factory});
  ASSERT_EQ("Templates Libraries", ManifestOf(factory));
  Installation::Options options;
  options.factoryArchive = factory;
  const Installation withFactory(options);

  struct Case {
    const char* what;
    bool dangling;  // the target was deleted (by an earlier reset that followed the link)
  } cases[] = {{"a file link", false}, {"a dangling link", true}};
  for (const Case& c : cases) {
    qztest::RemoveTree(state_.productFolder());
    groups_.Fill(1);
    const std::wstring target = Outside(L"target.txt", "the user's own");
    const std::wstring other = Outside(L"other.txt", "the user's other");
    const std::wstring link = Link(L"Templates", L"filelink.txt", target);
    Link(L"Customization", L"otherlink.txt", other);
    if (c.dangling) {
      ASSERT_TRUE(DeleteFileW(target.c_str())) << c.what;
      ASSERT_TRUE(DeleteFileW(other.c_str())) << c.what;
    }
    RunSilently(withFactory, {L"/d"});
    EXPECT_EQ(c.dangling ? "<none>" : "the user's own", Bytes(target)) << c.what;
    EXPECT_EQ(c.dangling ? "<none>" : "the user's other", Bytes(other)) << c.what;
    EXPECT_EQ("factory", Bytes(link)) << c.what << ": the factory's file in the link's place";
    EXPECT_EQ(5, GroupState::Value(L"Templates")) << c.what;
    EXPECT_EQ(-1, GroupState::Value(L"Customization")) << c.what;
    if (!c.dangling) {
      EXPECT_FALSE(qztest::FileExists(state_.productFolder() + L"\\Customization")) << c.what;
    }
    for (const std::wstring& made : links_) qztest::RemoveFileLink(made);
    links_.clear();
  }
}

TEST_F(Links, ThePreCleanOfAnEarlierUnpackRemovesItsLinksAsLinks) {
  const std::wstring target = Outside(L"target.txt", "the user's own");
  const std::wstring unpack = work_ / L"u";
  CreateDirectoryW(unpack.c_str(), nullptr);
  CreateDirectoryW((unpack + L"\\Templates").c_str(), nullptr);
  CreateDirectoryW((unpack + L"\\Templates\\files").c_str(), nullptr);
  ASSERT_TRUE(qztest::WriteFileBytes(unpack + L"\\QZSettings.txt", "QZSETTINGS 1\ngroup=Templates\n"));
  const std::wstring link = unpack + L"\\Templates\\files\\filelink.txt";
  ASSERT_TRUE(qztest::MakeFileLink(link, target));
  links_.push_back(link);
  // The archive is missing: only the pre-clean runs.
  RunSilently(install_, {L"/c", L"/r", work_ / L"u.qzpref"});
  EXPECT_EQ("the user's own", Bytes(target));
  EXPECT_FALSE(qztest::FileExists(unpack));
}

TEST_F(Links, AnApplyReplacesFileAndHardLinksAndSucceeds) {
  groups_.Fill(1);
  const std::wstring templates = groups_.MakeFolder(L"Templates");
  qztest::WriteFileBytes(templates + L"\\filelink.txt", "saved link");
  qztest::WriteFileBytes(templates + L"\\hardlink.txt", "saved hard link");
  const std::wstring archive = work_ / L"links.qzpref";
  RunSilently(install_, {L"/s", L"/t", archive});
  ASSERT_EQ("Templates", ManifestOf(archive));

  GroupState::SetValue(L"Templates", 2);
  const std::wstring target = Outside(L"target.txt", "the user's own");
  const std::wstring hardTarget = Outside(L"hard.txt", "the user's hard-linked");
  ASSERT_TRUE(DeleteFileW((templates + L"\\filelink.txt").c_str()));
  const std::wstring link = Link(L"Templates", L"filelink.txt", target);
  const std::wstring hard = templates + L"\\hardlink.txt";
  ASSERT_TRUE(DeleteFileW(hard.c_str()));
  ASSERT_TRUE(CreateHardLinkW(hard.c_str(), hardTarget.c_str(), nullptr));

  // In the wizard, so that its closing message tells whether the group failed.
  Wizard wizard(install_, {archive});
  ASSERT_TRUE(wizard.Opened());
  ASSERT_TRUE(wizard.GoTo(kApplyPage));
  ASSERT_TRUE(wizard.TickOptions(kApplyPage, {3}));
  ASSERT_TRUE(wizard.SetChecked(kApplyPage, kBackup, false));
  ASSERT_TRUE(wizard.Next());
  qztest::win::MessageBoxWindow box = wizard.WaitForMessageBox();
  EXPECT_EQ(Text(137), box.text);
  EXPECT_TRUE(qztest::win::Answer(box, IDOK));
  EXPECT_EQ(0u, wizard.WaitForEnd());

  EXPECT_EQ("the user's own", Bytes(target));
  EXPECT_EQ("the user's hard-linked", Bytes(hardTarget));
  EXPECT_EQ("saved link", Bytes(link));
  EXPECT_EQ("saved hard link", Bytes(hard));
  EXPECT_EQ(1, GroupState::Value(L"Templates"));
}

TEST_F(Links, ASaveStoresWhatALinkedTemplateHolds) {
  groups_.Fill(1);
  const std::wstring target = Outside(L"shared.qzt", "the shared template");
  Link(L"Templates", L"shared.qzt", target);
  const std::wstring archive = work_ / L"saved.qzpref";
  RunSilently(install_, {L"/s", L"/t", archive});
  EXPECT_EQ("Templates", ManifestOf(archive));
  EXPECT_EQ("the shared template", EntryOf(archive, "Templates/files/shared.qzt"));
  EXPECT_EQ("file 1", EntryOf(archive, "Templates/files/probe.txt"));
  EXPECT_EQ("the shared template", Bytes(target));
}

}  // namespace
