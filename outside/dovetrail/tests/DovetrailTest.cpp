/*
 * Exercises the library's exported functions, some through BoundLibrary and the rest by direct
 * calls. BoundLibrary loads the module by file name and looks each function up by name. Registry
 * cases run inside a RegistrySandbox and file cases inside ScratchDir folders, with the test
 * setting values under kGlobal before the library reads them. The checks cover type-name
 * conversions, property comparison, the seed path lookup, stored preferences, removal of the
 * per-user registry tree and of folders on disk including links, and the help failure message box.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Dovetrail.h"
#include "Files.h"
#include "FolderRemoval.h"
#include "testkit.h"

using qztest::MakeFolderLink;
using qztest::RegistrySandbox;
using qztest::RemoveFolderLink;
using qztest::ScratchDir;

namespace {

// The key whose values the seed path, mode and rebuild cases set; its parent version key is the
// one the registry deletion test expects to vanish.
const wchar_t kGlobal[] = L"Software\\Brindlow\\Quarlin\\Version 221\\Global";

// The library as Tallowen binds it: by file name, each function by its name.
class BoundLibrary {
 public:
  // A null module_ makes Get return null, so each test stops at its ASSERT_NE instead of crashing.
  BoundLibrary() : module_(LoadLibraryW(L"Dovetrail")) {}
  ~BoundLibrary() {
    if (module_) FreeLibrary(module_);
  }
  template <typename T>
  T Get(const char* name) const {
    return module_ ? reinterpret_cast<T>(GetProcAddress(module_, name)) : nullptr;
  }
  HMODULE module() const { return module_; }

 private:
  HMODULE module_;
};

TEST(DovetrailExports, EveryNameTheCallersUseIsExported) {
  BoundLibrary library;
  ASSERT_NE(library.module(), nullptr);
  const char* names[] = {
      "JTRVL_CheckLocalOrSharedPropSEEDPath", "JTRVL_CompareWindowsRegPropsWithPropDescFileProps",
      "JTRVL_GetPropDefPropTypeEnum", "JTRVL_GetVarTypeFromPropseedType", "JSetBusyState", "JTRVL_IsBiDMModeOn",
      "JTRVL_GetCommonPrefValueForCustAndPrefFile", "JTRVL_SetCommonPrefValueForCustAndPrefFile",
      "JTRVL_SaveSettingAndPref", "JTRVL_UnZip", "JTRVL_CopySettingsAndPref", "JTRVL_DeleteFolderOnDisk",
      "JTRVL_GetFlagsForCaptureDeploySettingsError", "JTRVL_DeleteQuarlinCurrentUserRegistry",
      "JTRVL_GetSetSettingsAndPrefOptions", "JTRVL_ShowOnlineHelpFailureDlg",
  };
  // Each name must resolve through GetProcAddress, as a caller that binds by name needs.
  for (const char* name : names) EXPECT_NE(library.Get<FARPROC>(name), nullptr) << name;
}

TEST(DovetrailProperties, SeedTypeTextsGiveTheirVarTypes) {
  BoundLibrary library;
  auto convert = library.Get<JTRVL_GetVarTypeFromPropseedType_t>("JTRVL_GetVarTypeFromPropseedType");
  ASSERT_NE(convert, nullptr);
  struct Case {
    const wchar_t* text;
    VARTYPE type;
  } cases[] = {
      {L"Text", VT_LPWSTR},       {L"string", VT_LPWSTR},    {L"  Integer\t", VT_I4}, {L"NUMBER", VT_I4},
      {L"Double", VT_R8},         {L"real ", VT_R8},         {L"Date", VT_FILETIME},  {L"boolean", VT_BOOL},
      {L" Yes or No ", VT_BOOL},  {L"yes  or no", VT_LPWSTR}, {L"Money", VT_LPWSTR},  {L"", VT_LPWSTR},
      {L"Date Time", VT_LPWSTR},
  };
  // Matching ignores case and blanks at the ends but not inside. " Yes or No " gives VT_BOOL,
  // while "yes  or no" falls back to VT_LPWSTR, as unknown and empty texts do.
  for (const Case& c : cases) EXPECT_EQ(convert(GUserText(c.text)), c.type) << c.text;
}

TEST(DovetrailProperties, SchemaTypeNamesGiveTheComparisonNumbers) {
  BoundLibrary library;
  auto convert = library.Get<JTRVL_GetPropDefPropTypeEnum_t>("JTRVL_GetPropDefPropTypeEnum");
  ASSERT_NE(convert, nullptr);
  struct Case {
    const wchar_t* name;
    int type;
    HRESULT hr;
  } cases[] = {
      {L"Int32", 0, S_OK},  {L"Double", 0, S_OK},   {L"String", 1, S_OK},    {L"Boolean", 2, S_OK},
      {L"DateTime", 3, S_OK}, {L"UInt64", 0, S_OK}, {L"Guid", 4, S_OK},      {L"Blob", 4, S_OK},
      {L"int32", 0, S_OK},  {L"Text", 4, S_FALSE},  {L"", 4, S_FALSE},
  };
  // Numeric names give 0, String 1, Boolean 2 and DateTime 3, and Guid and Blob give 4 with S_OK.
  // An unknown or empty name also gives 4, but with S_FALSE. "int32" shows that case is ignored.
  for (const Case& c : cases) {
    int type = -1;
    EXPECT_EQ(convert(GUserText(c.name), &type), c.hr) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
  }
  // A null output pointer gives E_POINTER.
  EXPECT_EQ(convert(GUserText(L"Int32"), nullptr), E_POINTER);
}

// Keys each row by its label. The id also builds the canonical name, so renumbered maps differ in
// ids and names but not in labels or types.
PropertyDescriptionMap MakeMap(std::initializer_list<std::tuple<const wchar_t*, unsigned, int>> rows) {
  PropertyDescriptionMap map;
  for (const auto& row : rows) {
    PropertyDescriptionInfo info;
    info.label = std::get<0>(row);
    info.propId = std::get<1>(row);
    info.canonicalName = (L"Quarlin.Custom." + std::to_wstring(std::get<1>(row))).c_str();
    info.type = std::get<2>(row);
    map.emplace(GUserText(std::get<0>(row)), info);
  }
  return map;
}

TEST(DovetrailProperties, ComparisonLooksAtLabelsAndTypesOnly) {
  BoundLibrary library;
  auto compare = library.Get<JTRVL_CompareWindowsRegPropsWithPropDescFileProps_t>(
      "JTRVL_CompareWindowsRegPropsWithPropDescFileProps");
  ASSERT_NE(compare, nullptr);
  const PropertyDescriptionMap generated = MakeMap({{L"Part Number", 2, 1}, {L"Weight", 3, 0}, {L"Due", 4, 3}});
  struct Case {
    const char* what;
    PropertyDescriptionMap registered;
    int expected;
  } cases[] = {
      {"same", MakeMap({{L"Part Number", 2, 1}, {L"Weight", 3, 0}, {L"Due", 4, 3}}), 1},
      {"ids renumbered", MakeMap({{L"Part Number", 7, 1}, {L"Weight", 2, 0}, {L"Due", 9, 3}}), 1},
      {"one type differs", MakeMap({{L"Part Number", 2, 1}, {L"Weight", 3, 1}, {L"Due", 4, 3}}), 0},
      {"one label missing", MakeMap({{L"Part Number", 2, 1}, {L"Weight", 3, 0}}), 0},
      {"one label more", MakeMap({{L"Part Number", 2, 1}, {L"Weight", 3, 0}, {L"Due", 4, 3}, {L"X", 5, 1}}), 0},
      {"one label renamed", MakeMap({{L"Part Number", 2, 1}, {L"Mass", 3, 0}, {L"Due", 4, 3}}), 0},
      {"label case changed", MakeMap({{L"part number", 2, 1}, {L"Weight", 3, 0}, {L"Due", 4, 3}}), 0},
      {"nothing registered", PropertyDescriptionMap(), 0},
  };
  // Each case runs in both argument orders, so the comparison must be symmetric: a label added or
  // dropped on either side gives 0.
  for (const Case& c : cases) {
    EXPECT_EQ(compare(&c.registered, &generated), c.expected) << c.what;
    EXPECT_EQ(compare(&generated, &c.registered), c.expected) << c.what;
  }
  PropertyDescriptionMap empty;
  // Two empty maps match, and a null map on either side gives 0.
  EXPECT_EQ(compare(&empty, &empty), 1);
  EXPECT_EQ(compare(nullptr, &generated), 0);
  EXPECT_EQ(compare(&generated, nullptr), 0);
  EXPECT_EQ(generated.size(), 3u);  // read only
}

TEST(DovetrailProperties, SeedPathCheckAnswersOneForANamedSeedFile) {
  RegistrySandbox registry;
  BoundLibrary library;
  auto check = library.Get<JTRVL_CheckLocalOrSharedPropSEEDPath_t>("JTRVL_CheckLocalOrSharedPropSEEDPath");
  ASSERT_NE(check, nullptr);
  ScratchDir dir(L"dtseed");
  ASSERT_TRUE(qztest::WriteFileBytes(dir / L"props.txt", "Begin Define Custom\n"));
  // With neither path set the answer is 0. A missing file or a folder keeps it at 0, and either
  // value naming an existing file makes it 1.
  EXPECT_EQ(check(), 0);
  ASSERT_TRUE(RegistrySandbox::SetText(kGlobal, L"LocalPropSEEDPath", dir / L"missing.txt"));
  EXPECT_EQ(check(), 0);
  ASSERT_TRUE(RegistrySandbox::SetText(kGlobal, L"SharedPropSEEDPath", dir.path()));  // a folder
  EXPECT_EQ(check(), 0);
  ASSERT_TRUE(RegistrySandbox::SetText(kGlobal, L"SharedPropSEEDPath", dir / L"props.txt"));
  EXPECT_EQ(check(), 1);
  ASSERT_TRUE(RegistrySandbox::SetText(kGlobal, L"LocalPropSEEDPath", dir / L"props.txt"));
  // Local set and Shared emptied still gives 1, so the local path alone is enough.
  ASSERT_TRUE(RegistrySandbox::SetText(kGlobal, L"SharedPropSEEDPath", L""));
  EXPECT_EQ(check(), 1);
}

TEST(DovetrailPreferences, LastArchiveStoredChoicesAndModes) {
  RegistrySandbox registry;
  wchar_t buffer[260] = {};
  // Nonzero with an empty buffer while nothing is stored, and 0 once the value is set.
  EXPECT_NE(JTRVL_GetCommonPrefValueForCustAndPrefFile(L"CustomizationAndPrefFile", buffer, 1), 0);
  EXPECT_STREQ(buffer, L"");
  EXPECT_EQ(JTRVL_SetCommonPrefValueForCustAndPrefFile(L"CustomizationAndPrefFile", L"C:\\a\\b.qzpref"), 0);
  EXPECT_EQ(JTRVL_GetCommonPrefValueForCustAndPrefFile(L"CustomizationAndPrefFile", buffer, 1), 0);
  EXPECT_STREQ(buffer, L"C:\\a\\b.qzpref");

  // The last field chooses the direction: 1 reads the stored choices of the page named in the
  // first field, and 0 stores them. A fresh sandbox reads all zeros.
  SettingsAndPrefOptions read = {1, 0, 0, 0, 0, 0, 1};
  JTRVL_GetSetSettingsAndPrefOptions(&read);
  EXPECT_EQ(read.option1 | read.option2 | read.option3 | read.option4 | read.backup, 0);
  SettingsAndPrefOptions save = {0, 1, 0, 1, 1, 0, 0}, apply = {1, 0, 1, 0, 0, 1, 0};
  JTRVL_GetSetSettingsAndPrefOptions(&save);
  JTRVL_GetSetSettingsAndPrefOptions(&apply);
  // Pages 0 and 1 keep separate choices: reading each page back gives what was stored for it, with
  // direction left at 1.
  for (const SettingsAndPrefOptions& stored : {save, apply}) {
    SettingsAndPrefOptions back = {stored.page, 0, 0, 0, 0, 0, 1};
    JTRVL_GetSetSettingsAndPrefOptions(&back);
    EXPECT_EQ(back.option1, stored.option1);
    EXPECT_EQ(back.option2, stored.option2);
    EXPECT_EQ(back.option3, stored.option3);
    EXPECT_EQ(back.option4, stored.option4);
    EXPECT_EQ(back.backup, stored.backup);
    EXPECT_EQ(back.page, stored.page);
    EXPECT_EQ(back.direction, 1);
  }

  // The mode stays off until BiDMMode is set to 1 under kGlobal.
  EXPECT_EQ(JTRVL_IsBiDMModeOn(), 0);
  ASSERT_TRUE(RegistrySandbox::SetDword(kGlobal, L"BiDMMode", 1));
  EXPECT_NE(JTRVL_IsBiDMModeOn(), 0);
  // Only checked for switching on and off without failing.
  JSetBusyState(1);
  JSetBusyState(0);
}

TEST(DovetrailRegistry, DeletingTheUserTreeRemovesTheVersionRootOnly) {
  RegistrySandbox registry;
  // Values in subkeys of the version key at several depths, and a sibling version key that must
  // survive.
  ASSERT_TRUE(RegistrySandbox::SetDword(kGlobal, L"QZDM_RebuildIndexRequired", 1));
  ASSERT_TRUE(RegistrySandbox::SetDword(L"Software\\Brindlow\\Quarlin\\Version 221\\General\\Deep\\Er", L"x", 1));
  ASSERT_TRUE(RegistrySandbox::SetDword(L"Software\\Brindlow\\Quarlin\\Version 220", L"older", 1));
  EXPECT_EQ(JTRVL_DeleteQuarlinCurrentUserRegistry(), 0);
  HKEY key;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Brindlow\\Quarlin\\Version 221", 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Brindlow\\Quarlin\\Version 220", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // A second call with nothing left still returns 0.
  EXPECT_EQ(JTRVL_DeleteQuarlinCurrentUserRegistry(), 0);  // nothing left to remove
}

TEST(DovetrailFolders, RemovesATreeAndRefusesEmptyAndRelativePaths) {
  ScratchDir dir(L"dtdel");
  std::wstring tree = dir / L"tree";
  ASSERT_TRUE(CreateDirectoryW(tree.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((tree + L"\\sub").c_str(), nullptr));
  ASSERT_TRUE(qztest::WriteFileBytes(tree + L"\\sub\\a.txt", "a"));
  ASSERT_TRUE(qztest::WriteFileBytes(tree + L"\\ro.txt", "r"));
  SetFileAttributesW((tree + L"\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);

  wchar_t previous[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, previous);
  // With the scratch folder current, "tree" would resolve to the real tree. Its refusal therefore
  // shows that relative paths are refused, not missed, and the same holds for the empty path and
  // the path with "..".
  SetCurrentDirectoryW(dir.path().c_str());
  EXPECT_NE(JTRVL_DeleteFolderOnDisk(GUserFileName(L"tree"), 1, 0, 0), 0);
  EXPECT_NE(JTRVL_DeleteFolderOnDisk(GUserFileName(L""), 1, 0, 0), 0);
  EXPECT_NE(JTRVL_DeleteFolderOnDisk(GUserFileName((tree + L"\\sub\\..").c_str()), 1, 0, 0), 0);
  SetCurrentDirectoryW(previous);
  // The tree must be untouched after the three refused calls.
  EXPECT_TRUE(qztest::FileExists(tree + L"\\sub\\a.txt"));

  // An absolute path removes the whole tree, the read-only file included, and removing it again
  // returns 0.
  EXPECT_EQ(JTRVL_DeleteFolderOnDisk(GUserFileName(tree.c_str()), 1, 0, 0), 0);
  EXPECT_EQ(GetFileAttributesW(tree.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(JTRVL_DeleteFolderOnDisk(GUserFileName(tree.c_str()), 1, 0, 0), 0);  // already gone
}

TEST(DovetrailFolders, LinksAreNeverFollowedOutOfTheFolder) {
  ScratchDir dir(L"dtlink");
  std::wstring outside = dir / L"outside", tree = dir / L"tree";
  ASSERT_TRUE(CreateDirectoryW(outside.c_str(), nullptr));
  ASSERT_TRUE(qztest::WriteFileBytes(outside + L"\\keep.txt", "keep"));
  ASSERT_TRUE(CreateDirectoryW(tree.c_str(), nullptr));
  ASSERT_TRUE(qztest::WriteFileBytes(tree + L"\\a.txt", "a"));
  const std::wstring inner = tree + L"\\link", whole = dir / L"whole";
  // Where links cannot be made, the test is skipped after removing any link already made.
  if (!MakeFolderLink(inner, outside) || !MakeFolderLink(whole, outside)) {
    RemoveFolderLink(inner);
    GTEST_SKIP() << "no folder links here";
  }
  // A link inside the tree, and a link given as the folder itself.
  for (const std::wstring& link : {inner, whole}) {
    // For the inner link the whole tree is removed; for the outer one the link path itself is
    // passed.
    const std::wstring& folder = link == inner ? tree : whole;
    int result = JTRVL_DeleteFolderOnDisk(GUserFileName(folder.c_str()), 1, 0, 0);
    std::string kept;
    EXPECT_TRUE(qztest::ReadFileBytes(outside + L"\\keep.txt", &kept) && kept == "keep") << "followed " << link;
    // Removed as a link, or (where links cannot be removed) left and reported.
    EXPECT_EQ(result == 0, GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES) << link;
  }
  // Removing the tree still removes the tree's own files.
  EXPECT_FALSE(qztest::FileExists(tree + L"\\a.txt"));
  RemoveFolderLink(inner);
  RemoveFolderLink(whole);
}

TEST(DovetrailFolders, FileLinksShowAsLinksAndGoAsLinks) {
  using dovetrail::PathKind;
  ScratchDir dir(L"dtfile");
  const std::wstring outside = dir / L"outside", tree = dir / L"tree";
  ASSERT_TRUE(CreateDirectoryW(outside.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(tree.c_str(), nullptr));
  ASSERT_TRUE(qztest::WriteFileBytes(outside + L"\\target.txt", "target"));
  ASSERT_TRUE(qztest::WriteFileBytes(outside + L"\\hard.txt", "hard"));
  ASSERT_TRUE(qztest::WriteFileBytes(tree + L"\\plain.txt", "plain"));
  ASSERT_TRUE(qztest::MakeFileLink(tree + L"\\link.txt", outside + L"\\target.txt"));
  // A hard link is a second name for the same file, so Query and List are expected to report it as
  // a plain file.
  ASSERT_TRUE(CreateHardLinkW((tree + L"\\hard.txt").c_str(), (outside + L"\\hard.txt").c_str(), nullptr));
  // A link to a file beside it, of another name.
  ASSERT_TRUE(qztest::MakeFileLink(tree + L"\\beside.txt", tree + L"\\plain.txt"));

  dovetrail::FileOps& fs = dovetrail::SystemFileOps();
  // Symbolic links show as kFileLink, whether they point out of the tree or to a file beside them.
  const std::pair<const wchar_t*, PathKind> kinds[] = {{L"plain.txt", PathKind::kFile},
                                                       {L"link.txt", PathKind::kFileLink},
                                                       {L"hard.txt", PathKind::kFile},
                                                       {L"beside.txt", PathKind::kFileLink}};
  std::vector<dovetrail::FolderItem> items;
  ASSERT_TRUE(fs.List(tree, &items));
  // List must return all four names, links included.
  ASSERT_EQ(items.size(), 4u);
  for (const auto& k : kinds) {
    EXPECT_EQ(fs.Query(tree + L"\\" + k.first), k.second) << k.first;
    for (const dovetrail::FolderItem& item : items)
      if (item.name == k.first) EXPECT_EQ(item.kind, k.second) << k.first;
  }
  // Written over, a link is replaced; removed, it goes as a link.
  EXPECT_TRUE(dovetrail::WriteWholeFile(tree + L"\\link.txt", "written"));
  EXPECT_TRUE(dovetrail::RemoveFileOrLink(tree + L"\\beside.txt"));
  std::string bytes;
  EXPECT_TRUE(qztest::ReadFileBytes(tree + L"\\link.txt", &bytes) && bytes == "written") << bytes;
  EXPECT_EQ(fs.Query(tree + L"\\link.txt"), PathKind::kFile);
  EXPECT_EQ(fs.Query(tree + L"\\beside.txt"), PathKind::kMissing);
  EXPECT_TRUE(qztest::ReadFileBytes(tree + L"\\plain.txt", &bytes) && bytes == "plain") << bytes;
  ASSERT_TRUE(qztest::MakeFileLink(tree + L"\\link2.txt", outside + L"\\target.txt"));
  // Removing the tree, with a second link to target.txt in it, must keep both files outside the
  // tree intact, the hard-linked one included.
  EXPECT_EQ(JTRVL_DeleteFolderOnDisk(GUserFileName(tree.c_str()), 1, 0, 0), 0);
  EXPECT_FALSE(qztest::FileExists(tree));
  for (const wchar_t* name : {L"target.txt", L"hard.txt"}) {
    EXPECT_TRUE(qztest::ReadFileBytes(outside + L"\\" + name, &bytes)) << name;
    EXPECT_EQ(bytes, name == std::wstring(L"hard.txt") ? "hard" : "target") << name;
  }
}

TEST(DovetrailHelp, FailureNoticeIsAMessageBoxWithTheGivenTitle) {
  // Loaded only as data and image resources; the handle is passed to the dialog function.
  HMODULE resources = LoadLibraryExW((qztest::TestBinDir() + L"\\DovetrailTest.drx").c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(resources, nullptr);
  std::wstring seenText;
  bool seen = false;
  // The message box is modal, so a second thread polls for it by dialog class and title for up to
  // 200 × 50 ms = 10 s, reads its text and posts IDOK to close it.
  std::thread closer([&] {
    for (int i = 0; i < 200 && !seen; ++i) {
      HWND box = FindWindowW(L"#32770", L"Settings Wizard Test Title");
      if (box) {
        wchar_t text[512] = {};
        GetDlgItemTextW(box, 0xFFFF, text, 512);
        seenText = text;
        seen = true;
        PostMessageW(box, WM_COMMAND, IDOK, 0);
      }
      Sleep(50);
    }
  });
  // The call returns only after the box closes, giving the button that closed it.
  int result = JTRVL_ShowOnlineHelpFailureDlg(nullptr, resources, 132, GUserText(L"Prefhaven.Application"), 0);
  closer.join();
  FreeLibrary(resources);
  EXPECT_TRUE(seen);
  EXPECT_EQ(result, IDOK);
  // The text must mention online help and the name passed in.
  EXPECT_NE(seenText.find(L"online help"), std::wstring::npos) << seenText;
  EXPECT_NE(seenText.find(L"Prefhaven.Application"), std::wstring::npos) << seenText;
}

}  // namespace
