/*
 * Drives the exported settings calls end to end against a private current-user registry and a
 * private application-data folder. Registry values and files of known type and bytes are planted,
 * saved into an archive with JTRVL_SaveSettingAndPref, wiped, unpacked beside the archive with
 * JTRVL_UnZip, applied with JTRVL_CopySettingsAndPref and read back byte for byte.
 * JTRVL_GetFlagsForCaptureDeploySettingsError is checked after a save or apply to see which groups
 * failed. As the tests bear out, General is group 1, Customization group 2, Templates group 3 and
 * Libraries group 4, and both calls take their group switches in the order 1, 3, 4, 2.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <set>

#include "Dovetrail.h"
#include "Zip.h"
#include "testkit.h"

using qztest::RegistrySandbox;
using qztest::ScratchDir;

namespace {

const std::wstring kRoot = L"Software\\Brindlow\\Quarlin\\Version 221";

// One registry value below kRoot\key, with its type and the exact bytes written, compared byte for
// byte when read back.
struct Value {
  std::wstring key, name;
  DWORD type;
  std::string data;
};

// Raw UTF-16 bytes including the terminating null, as REG_SZ data is stored: L"top" gives (3 + 1)
// * 2 = 8 bytes with the 2-byte wchar_t of Windows.
std::string Wide(const std::wstring& text) {
  return std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t));
}

// The current user's registry and application-data folder, both private to
// the test: the shell takes the application-data folder from the (sandboxed)
// user shell folders.
class UserSettingsSandbox {
 public:
  // Points the AppData shell folder of the sandboxed registry at a folder inside the scratch
  // folder. productFolder_ then ends in the same three levels as kRoot, and is where settings
  // files are planted and restored.
  UserSettingsSandbox() : scratch_(L"dtset") {
    std::wstring appData = scratch_ / L"AppData";
    CreateDirectoryW(appData.c_str(), nullptr);
    RegistrySandbox::SetText(L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                             L"AppData", appData);
    productFolder_ = appData + L"\\Brindlow\\Quarlin\\Version 221";
  }
  const std::wstring& productFolder() const { return productFolder_; }
  std::wstring operator/(const std::wstring& name) const { return scratch_ / name; }
  const std::wstring& path() const { return scratch_.path(); }

 private:
  RegistrySandbox registry_;
  ScratchDir scratch_;
  std::wstring productFolder_;
};

// Covers DWORD, non-ASCII string, multi-string, binary and QWORD data and the unnamed default
// value, spread over keys of several groups, including a subkey of General.
const Value kValues[] = {
    {L"General", L"Units", REG_DWORD, std::string("\x02\0\0\0", 4)},
    {L"General", L"Name", REG_SZ, Wide(L"\u00E9t\u00E9 \u4E2D")},
    {L"General", L"List", REG_MULTI_SZ, std::string("a\0\0\0b\0\0\0\0\0", 10)},
    {L"General", L"Blob", REG_BINARY, std::string("\0\x01\xFF\x7F", 4)},
    {L"General", L"Big", REG_QWORD, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
    {L"General", L"", REG_SZ, Wide(L"default value")},
    {L"General\\Help", L"HtmHelp", REG_DWORD, std::string("\x01\0\0\0", 4)},
    {L"Customization\\Toolbars", L"Layout", REG_SZ, Wide(L"top")},
    {L"Templates", L"Count", REG_DWORD, std::string("\x03\0\0\0", 4)},
};

struct File {
  std::wstring relative;
  std::string bytes;
};
// Files in nested folders of three groups, some with binary content and one of 70000 bytes.
const File kFiles[] = {
    {L"Customization\\menus.xml", "<menus/>"},
    {L"Customization\\deep\\a\\b.bin", std::string("\0\x01\x02\xFF", 4)},
    {L"Templates\\part.qzt", "template"},
    {L"Libraries\\lib.dat", std::string(70000, 'L')},
};

bool SetValue(const Value& v) {
  return RegistrySandbox::SetRaw((kRoot + L"\\" + v.key).c_str(), v.name.c_str(), v.type, v.data.data(),
                                 static_cast<DWORD>(v.data.size()));
}

// RRF_RT_ANY accepts any type and RRF_NOEXPAND leaves expandable strings as stored, so type and
// data match what was written. A missing value, or one larger than the 4096-byte buffer, returns
// false.
bool ReadValue(const Value& v, DWORD* type, std::string* data) {
  BYTE buffer[4096];
  DWORD size = sizeof buffer;
  if (RegGetValueW(HKEY_CURRENT_USER, (kRoot + L"\\" + v.key).c_str(), v.name.c_str(), RRF_RT_ANY | RRF_NOEXPAND,
                   type, buffer, &size) != ERROR_SUCCESS)
    return false;
  data->assign(reinterpret_cast<char*>(buffer), size);
  return true;
}

// Creates each folder prefix of relative below base, then base itself for a name with no folder
// part, then writes the file. For Customization\deep\a\b.bin it creates base\Customization, then
// ...\deep, then ...\deep\a.
bool WriteTree(const std::wstring& base, const std::wstring& relative, const std::string& bytes) {
  std::wstring path = base;
  size_t start = 0;
  for (size_t slash; (slash = relative.find(L'\\', start)) != std::wstring::npos; start = slash + 1) {
    path = base + L"\\" + relative.substr(0, slash);
    SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
  }
  SHCreateDirectoryExW(nullptr, base.c_str(), nullptr);
  return qztest::WriteFileBytes(base + L"\\" + relative, bytes);
}

// Besides the grouped data, plants one file and one registry key outside every group; the round
// trip expects neither to come back.
void FillUserSettings(const UserSettingsSandbox& sandbox) {
  for (const Value& v : kValues) ASSERT_TRUE(SetValue(v)) << v.key << L"\\" << v.name;
  for (const File& f : kFiles) ASSERT_TRUE(WriteTree(sandbox.productFolder(), f.relative, f.bytes)) << f.relative;
  ASSERT_TRUE(WriteTree(sandbox.productFolder(), L"NotInAGroup.txt", "x"));
  ASSERT_TRUE(RegistrySandbox::SetDword((kRoot + L"\\DEBUG").c_str(), L"NotInAGroup", 1));
}

// Removes the registry tree and the product folder, so anything found afterwards can only have
// come from the archive.
void WipeUserSettings(const UserSettingsSandbox& sandbox) {
  ASSERT_EQ(JTRVL_DeleteQuarlinCurrentUserRegistry(), 0);
  ASSERT_EQ(JTRVL_DeleteFolderOnDisk(GUserFileName(sandbox.productFolder().c_str()), 1, 0, 0), 0);
  ASSERT_FALSE(qztest::FileExists(sandbox.productFolder()));
}

// A set, so listings compare regardless of order.
std::set<std::wstring> Listing(const std::wstring& folder) {
  std::vector<std::wstring> names = qztest::FolderNames(folder);
  return std::set<std::wstring>(names.begin(), names.end());
}

TEST(DovetrailSettings, SaveUnzipCopyRestoresEveryGroup) {
  UserSettingsSandbox sandbox;
  FillUserSettings(sandbox);
  std::wstring archive = sandbox / L"Saved.qzpref";
  ASSERT_EQ(JTRVL_SaveSettingAndPref(GUserText(archive.c_str()), 1, 1, 1, 1), 0);
  EXPECT_EQ(JTRVL_GetFlagsForCaptureDeploySettingsError(), 0);
  // Only AppData and the archive remain in the scratch folder, so saving leaves nothing else
  // there.
  EXPECT_EQ(Listing(sandbox.path()), (std::set<std::wstring>{L"AppData", L"Saved.qzpref"}));

  WipeUserSettings(sandbox);
  GUserText folder(L"preset");
  // folder starts as "preset" and receives the extraction folder: the archive's name without its
  // extension, beside the archive.
  ASSERT_EQ(JTRVL_UnZip(GUserText(archive.c_str()), folder), 0);
  EXPECT_STREQ(folder, (sandbox / L"Saved").c_str());
  ASSERT_EQ(JTRVL_CopySettingsAndPref(folder, 1, 1, 1, 1, 0), 0);
  EXPECT_EQ(JTRVL_GetFlagsForCaptureDeploySettingsError(), 0);

  for (const Value& v : kValues) {
    DWORD type = 0;
    std::string data;
    ASSERT_TRUE(ReadValue(v, &type, &data)) << v.key << L"\\" << v.name;
    EXPECT_EQ(type, v.type) << v.name;
    EXPECT_EQ(data, v.data) << v.name;
  }
  for (const File& f : kFiles) {
    std::string bytes;
    ASSERT_TRUE(qztest::ReadFileBytes(sandbox.productFolder() + L"\\" + f.relative, &bytes)) << f.relative;
    EXPECT_EQ(bytes, f.bytes) << f.relative;
  }
  // Data outside every group is neither saved nor restored.
  EXPECT_FALSE(qztest::FileExists(sandbox.productFolder() + L"\\NotInAGroup.txt"));
  DWORD type;
  std::string data;
  EXPECT_FALSE(ReadValue({L"DEBUG", L"NotInAGroup", 0, ""}, &type, &data));

  // Saving again over the archive replaces it.
  ASSERT_EQ(JTRVL_SaveSettingAndPref(GUserText(archive.c_str()), 1, 0, 0, 0), 0);
  GUserText again;
  // Customization is missing after a second save of group 1 alone. So the archive was replaced
  // rather than added to, and the earlier Saved folder was replaced by the new unpack.
  ASSERT_EQ(JTRVL_UnZip(GUserText(archive.c_str()), again), 0);
  EXPECT_FALSE(qztest::FileExists(sandbox / L"Saved\\Customization"));
  EXPECT_TRUE(qztest::FileExists(sandbox / L"Saved\\General\\registry.txt"));
}

TEST(DovetrailSettings, OnlyTheGroupsAskedForAreSavedAndApplied) {
  UserSettingsSandbox sandbox;
  FillUserSettings(sandbox);
  std::wstring archive = sandbox / L"Some.qzpref";
  // Options 1 and 3 (the arguments come as 1, 3, 4, 2).
  ASSERT_EQ(JTRVL_SaveSettingAndPref(GUserText(archive.c_str()), 1, 1, 0, 0), 0);
  WipeUserSettings(sandbox);
  GUserText folder;
  ASSERT_EQ(JTRVL_UnZip(GUserText(archive.c_str()), folder), 0);
  // Options 1 and 2 asked; 2 is not in the archive.
  ASSERT_EQ(JTRVL_CopySettingsAndPref(folder, 1, 0, 0, 1, 0), 0);
  // Asking for a group the archive lacks only sets that group's flag; the call still returns 0.
  EXPECT_EQ(JTRVL_GetFlagsForCaptureDeploySettingsError(), kSettingsGroup2Failed);
  for (const Value& v : kValues) {
    DWORD type;
    std::string data;
    // compare(0, 7, L"General") is 0 for both General and General\Help, so exactly the values of
    // group 1 are expected back.
    EXPECT_EQ(ReadValue(v, &type, &data), v.key.compare(0, 7, L"General") == 0) << v.key << L"\\" << v.name;
  }
  for (const File& f : kFiles) EXPECT_FALSE(qztest::FileExists(sandbox.productFolder() + L"\\" + f.relative));

  // The factory reset's choice: options 3 and 4.
  ASSERT_EQ(JTRVL_CopySettingsAndPref(folder, 0, 1, 1, 0, 1), 0);
  // Group 4 is flagged because this archive holds only groups 1 and 3, while the Templates file of
  // group 3 is applied.
  EXPECT_EQ(JTRVL_GetFlagsForCaptureDeploySettingsError(), kSettingsGroup4Failed);
  EXPECT_TRUE(qztest::FileExists(sandbox.productFolder() + L"\\Templates\\part.qzt"));
}

TEST(DovetrailSettings, ErrorFlagsNameTheGroupsThatFailed) {
  UserSettingsSandbox sandbox;
  FillUserSettings(sandbox);
  std::wstring archive = sandbox / L"Locked.qzpref";
  {
    // A file of group 2 that cannot be read.
    HANDLE lock = CreateFileW((sandbox.productFolder() + L"\\Customization\\menus.xml").c_str(), GENERIC_READ, 0,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    EXPECT_EQ(JTRVL_SaveSettingAndPref(GUserText(archive.c_str()), 1, 1, 1, 1), 0);
    // The save still returns 0, and the next unpack has no Customization folder, so a failed group
    // is left out of the archive.
    EXPECT_EQ(JTRVL_GetFlagsForCaptureDeploySettingsError(), kSettingsGroup2Failed);
    CloseHandle(lock);
  }
  GUserText folder;
  ASSERT_EQ(JTRVL_UnZip(GUserText(archive.c_str()), folder), 0);
  EXPECT_FALSE(qztest::FileExists(sandbox / L"Locked\\Customization"));

  // Group 3's registry text damaged in the unpacked folder: nothing of
  // group 3 is applied, the other groups are.
  ASSERT_TRUE(qztest::WriteFileBytes(sandbox / L"Locked\\Templates\\registry.txt", "QZREG 1\nK\t..\n"));
  WipeUserSettings(sandbox);
  ASSERT_EQ(JTRVL_CopySettingsAndPref(folder, 1, 1, 1, 1, 0), 0);
  // Group 2 stays flagged because this archive was saved without it.
  EXPECT_EQ(JTRVL_GetFlagsForCaptureDeploySettingsError(), kSettingsGroup2Failed | kSettingsGroup3Failed);
  EXPECT_FALSE(qztest::FileExists(sandbox.productFolder() + L"\\Templates\\part.qzt"));
  EXPECT_TRUE(qztest::FileExists(sandbox.productFolder() + L"\\Libraries\\lib.dat"));
  DWORD type;
  std::string data;
  EXPECT_TRUE(ReadValue(kValues[0], &type, &data));

  // A file whose name unpacking refuses fails its group; the others are saved.
  const std::wstring device = L"\\\\?\\" + sandbox.productFolder() + L"\\Libraries\\nul.txt";
  ASSERT_TRUE(qztest::WriteFileBytes(device, "device"));
  EXPECT_EQ(JTRVL_SaveSettingAndPref(GUserText(archive.c_str()), 1, 1, 1, 0), 0);
  EXPECT_EQ(JTRVL_GetFlagsForCaptureDeploySettingsError(), kSettingsGroup4Failed);
  ASSERT_EQ(JTRVL_UnZip(GUserText(archive.c_str()), folder), 0);
  EXPECT_TRUE(qztest::FileExists(sandbox / L"Locked\\General\\registry.txt"));
  EXPECT_FALSE(qztest::FileExists(sandbox / L"Locked\\Libraries"));
  ASSERT_TRUE(DeleteFileW(device.c_str()));

  // A value larger than applying takes back fails its group when saving.
  const std::string big(1 << 20 | 1, 'B');
  ASSERT_TRUE(RegistrySandbox::SetRaw((kRoot + L"\\Templates").c_str(), L"Huge", REG_BINARY, big.data(),
                                      static_cast<DWORD>(big.size())));
  EXPECT_EQ(JTRVL_SaveSettingAndPref(GUserText(archive.c_str()), 0, 1, 0, 0), 0);
  EXPECT_EQ(JTRVL_GetFlagsForCaptureDeploySettingsError(), kSettingsGroup3Failed);

  // A successful save clears the flags again.
  ASSERT_EQ(JTRVL_SaveSettingAndPref(GUserText(archive.c_str()), 1, 0, 0, 0), 0);
  EXPECT_EQ(JTRVL_GetFlagsForCaptureDeploySettingsError(), 0);

  // A folder without unpacked settings is no apply at all.
  ScratchDir empty(L"dtempty");
  // With no unpacked settings, the apply call fails outright and the flags name both groups asked
  // for, 1 and 2. An empty archive path makes saving fail as well.
  EXPECT_NE(JTRVL_CopySettingsAndPref(GUserText(empty.path().c_str()), 1, 0, 0, 1, 0), 0);
  EXPECT_EQ(JTRVL_GetFlagsForCaptureDeploySettingsError(), kSettingsGroup1Failed | kSettingsGroup2Failed);
  EXPECT_NE(JTRVL_SaveSettingAndPref(GUserText(L""), 1, 0, 0, 0), 0);
}

TEST(DovetrailSettings, RelativeArchivePathsAreTakenFromTheCurrentFolder) {
  UserSettingsSandbox sandbox;
  FillUserSettings(sandbox);
  wchar_t previous[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, previous);
  // The relative name is resolved against this folder, both for saving and for unpacking.
  ASSERT_TRUE(SetCurrentDirectoryW(sandbox.path().c_str()));
  EXPECT_EQ(JTRVL_SaveSettingAndPref(GUserText(L"Here.qzpref"), 1, 0, 0, 0), 0);
  GUserText folder;
  EXPECT_EQ(JTRVL_UnZip(GUserText(L"Here.qzpref"), folder), 0);
  SetCurrentDirectoryW(previous);
  EXPECT_TRUE(qztest::FileExists(sandbox / L"Here.qzpref"));
  EXPECT_STREQ(folder, (sandbox / L"Here").c_str());
}

TEST(DovetrailSettings, UnzipRefusesArchivesThatWouldWriteOutsideOrAreDamaged) {
  UserSettingsSandbox sandbox;
  const std::string manifest = "QZSETTINGS 1\n";
  std::string good = dovetrail::WriteZip({{"QZSettings.txt", manifest}, {"General/registry.txt", "QZREG 1\n"}});
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"parent", dovetrail::WriteZip({{"QZSettings.txt", manifest}, {"../evil.txt", "evil"}})},
      {"deep parent", dovetrail::WriteZip({{"QZSettings.txt", manifest}, {"General/../../evil.txt", "evil"}})},
      {"drive", dovetrail::WriteZip({{"QZSettings.txt", manifest}, {"C:/evil.txt", "evil"}})},
      {"absolute", dovetrail::WriteZip({{"QZSettings.txt", manifest}, {"/evil.txt", "evil"}})},
      {"backslashes", dovetrail::WriteZip({{"QZSettings.txt", manifest}, {"..\\evil.txt", "evil"}})},
      {"not settings", dovetrail::WriteZip({{"other.txt", "x"}})},
      {"a manifest that does not read", dovetrail::WriteZip({{"QZSettings.txt", "QZSETTINGS 2\n"}})},
      {"the manifest in a folder beside another", dovetrail::WriteZip({{"Top/QZSettings.txt", manifest}, {"x", ""}})},
      {"truncated", good.substr(0, good.size() - 5)},
      {"cut in half", good.substr(0, good.size() / 2)},
      {"empty", std::string()},
  };
  // Each damaged or escaping archive must fail, clear the preset output to an empty string and
  // leave nothing beside the archive, so no partial extraction folder survives.
  for (const Case& c : cases) {
    std::wstring archive = sandbox / L"Bad.qzpref";
    ASSERT_TRUE(qztest::WriteFileBytes(archive, c.bytes));
    GUserText folder(L"preset");
    EXPECT_NE(JTRVL_UnZip(GUserText(archive.c_str()), folder), 0) << c.what;
    EXPECT_STREQ(folder, L"") << c.what;
    EXPECT_EQ(Listing(sandbox.path()), (std::set<std::wstring>{L"AppData", L"Bad.qzpref"})) << c.what;
  }
  // The extraction folder is a folder of the user's, not unpacked settings:
  // it stays as it is.
  std::wstring archive = sandbox / L"Documents.qzpref";
  // Documents already exists holding only letter.txt, so unpacking into it is refused and it is
  // left as it was.
  ASSERT_TRUE(qztest::WriteFileBytes(archive, good));
  ASSERT_TRUE(WriteTree(sandbox / L"Documents", L"letter.txt", "mine"));
  GUserText folder;
  EXPECT_NE(JTRVL_UnZip(GUserText(archive.c_str()), folder), 0);
  EXPECT_EQ(Listing(sandbox / L"Documents"), std::set<std::wstring>{L"letter.txt"});
  // An earlier unpack is replaced, and a name without extension gets a
  // folder of its own.
  ASSERT_EQ(JTRVL_DeleteFolderOnDisk(GUserFileName((sandbox / L"Documents").c_str()), 1, 0, 0), 0);
  ASSERT_EQ(JTRVL_UnZip(GUserText(archive.c_str()), folder), 0);
  // stale.txt, written into an earlier unpack, is gone after the next unpack, so the folder is
  // replaced rather than merged.
  ASSERT_TRUE(qztest::WriteFileBytes(sandbox / L"Documents\\stale.txt", "old"));
  ASSERT_EQ(JTRVL_UnZip(GUserText(archive.c_str()), folder), 0);
  EXPECT_EQ(Listing(sandbox / L"Documents"), (std::set<std::wstring>{L"General", L"QZSettings.txt"}));
  ASSERT_TRUE(qztest::WriteFileBytes(sandbox / L"noext", good));
  ASSERT_EQ(JTRVL_UnZip(GUserText((sandbox / L"noext").c_str()), folder), 0);
  EXPECT_STREQ(folder, (sandbox / L"noext_unpacked").c_str());
}

TEST(DovetrailSettings, UnzipRefusesAnEntryDeeperThanApplyingCollects) {
  UserSettingsSandbox sandbox;
  const std::string manifest = "QZSETTINGS 1\ngroup=Templates\n";
  // Builds an archive for group 3 with one file `folders` levels below Templates/files/,
  // optionally all under a top folder. With 64, the file is Templates/files/d/.../d/deep.txt with
  // 64 d folders.
  auto archiveAt = [&](int folders, const std::string& top = "") {
    std::string name = top + "Templates/files/";
    for (int i = 0; i < folders; ++i) name += "d/";
    return dovetrail::WriteZip({{top + "QZSettings.txt", manifest}, {top + "Templates/registry.txt", "QZREG 1\nK\t\n"},
                                {name + "deep.txt", "deep"}});
  };
  // 64 folders below the group's files: unpacked and applied.
  std::wstring archive = sandbox / L"Deep.qzpref";
  ASSERT_TRUE(qztest::WriteFileBytes(archive, archiveAt(64)));
  GUserText folder;
  ASSERT_EQ(JTRVL_UnZip(GUserText(archive.c_str()), folder), 0);
  ASSERT_EQ(JTRVL_CopySettingsAndPref(folder, 0, 1, 0, 0, 0), 0);
  EXPECT_EQ(JTRVL_GetFlagsForCaptureDeploySettingsError(), 0);
  // Files under the group's files folder land directly in the product's Templates folder, so the
  // 64 d levels follow Templates there.
  std::wstring deep = sandbox.productFolder() + L"\\Templates";
  for (int i = 0; i < 64; ++i) deep += L"\\d";
  EXPECT_TRUE(qztest::FileExists(deep + L"\\deep.txt"));
  ASSERT_EQ(JTRVL_DeleteFolderOnDisk(GUserFileName(folder), 1, 0, 0), 0);

  // The same inside a top folder (a folder of settings zipped again).
  ASSERT_TRUE(qztest::WriteFileBytes(archive, archiveAt(64, "Saved settings/")));
  ASSERT_EQ(JTRVL_UnZip(GUserText(archive.c_str()), folder), 0);
  EXPECT_TRUE(qztest::FileExists(std::wstring(folder) + L"\\QZSettings.txt"));
  ASSERT_EQ(JTRVL_DeleteFolderOnDisk(GUserFileName(folder), 1, 0, 0), 0);

  // One deeper: refused before anything is written, every time.
  for (const char* top : {"", "Saved settings/"}) {
    ASSERT_TRUE(qztest::WriteFileBytes(archive, archiveAt(65, top)));
    // Each archive is tried twice, with folder reset to "preset", to show that a refusal returns
    // 2, clears the output and leaves nothing that changes the next attempt.
    for (int run = 0; run < 2; ++run) {
      folder = L"preset";
      EXPECT_EQ(JTRVL_UnZip(GUserText(archive.c_str()), folder), 2) << top << run;
      EXPECT_STREQ(folder, L"") << top << run;
      EXPECT_EQ(Listing(sandbox.path()), (std::set<std::wstring>{L"AppData", L"Deep.qzpref"})) << top << run;
    }
  }
}

TEST(DovetrailSettings, TheExtractionFolderIsNeverTheArchivesFolderOrOneAboveIt) {
  UserSettingsSandbox sandbox;
  FillUserSettings(sandbox);
  // The archive's folder and the one above it look like earlier unpacks.
  const std::wstring sub = sandbox / L"sub";
  // Both the archive's folder and the one above it hold a QZSettings.txt. Each case checks that
  // both files survive, so neither folder was taken as the extraction folder and replaced.
  ASSERT_TRUE(WriteTree(sub, L"QZSettings.txt", "QZSETTINGS 1\n"));
  ASSERT_TRUE(WriteTree(sandbox.path(), L"QZSettings.txt", "QZSETTINGS 1\n"));
  // For C:name..qzpref, dropping .qzpref leaves name., and the trailing dot Windows drops gives
  // name. For C:..qzpref the same steps leave ".", which would be sub itself, and for C:...qzpref
  // they leave "..", which is the folder above; such cases get the _unpacked folder instead.
  struct Case {
    std::wstring archive;  // "C:" names the archive's folder
    std::wstring folder;
  } cases[] = {
      {L"C:mine.qzpref", sub + L"\\mine"},
      {L"C:name..qzpref", sub + L"\\name"},
      {L"C:a. .qzpref", sub + L"\\a"},
      {L"C:u.qzpref.", sub + L"\\u"},  // the file Windows opens: u.qzpref
      // Nothing of the name left once Windows drops its trailing dots and
      // blanks: a folder of its own beside the archive.
      {L"C:...qzpref", sub + L"\\...qzpref_unpacked"},
      {L"C:..qzpref", sub + L"\\..qzpref_unpacked"},
      {sub + L"\\. .qzpref", sub + L"\\. .qzpref_unpacked"},
      {sub + L"\\ .qzpref", sub + L"\\ .qzpref_unpacked"},
      {sub + L"\\.qzpref", sub + L"\\.qzpref_unpacked"},
      {sub + L"\\archive", sub + L"\\archive_unpacked"},
  };
  // The C: cases are drive-relative names resolved against drive C's current folder, so sub must
  // be on drive C for them to land in sub.
  ASSERT_EQ(L'C', towupper(sub[0]));
  wchar_t previous[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, previous);
  ASSERT_TRUE(SetCurrentDirectoryW(sub.c_str()));
  for (const Case& c : cases) {
    // Each case saves group 1 only, then expects the unpack in exactly c.folder, holding that
    // group's registry text.
    ASSERT_EQ(JTRVL_SaveSettingAndPref(GUserText(c.archive.c_str()), 1, 0, 0, 0), 0) << c.archive;
    GUserText folder;
    EXPECT_EQ(JTRVL_UnZip(GUserText(c.archive.c_str()), folder), 0) << c.archive;
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(folder)), c.folder) << c.archive;
    EXPECT_TRUE(qztest::FileExists(c.folder + L"\\General\\registry.txt")) << c.archive;
    EXPECT_TRUE(qztest::FileExists(sub + L"\\QZSettings.txt")) << c.archive;
    EXPECT_TRUE(qztest::FileExists(sandbox / L"QZSettings.txt")) << c.archive;
  }
  SetCurrentDirectoryW(previous);
}

}  // namespace
