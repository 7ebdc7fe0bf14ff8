// The wizard's rules inside the test process: the command line and the
// decision it leads to, the extraction folder and what may be removed there,
// the path check, the record's zero-filling export, the program's export and
// import tables, and the frame reaching the sequences (recorded here).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "ExtractionFolder.h"
#include "PageServices.h"
#include "RecordingSequences.h"
#include "SettingsAndPrefCmdLineInfo.h"
#include "SettingsAndPreferencesWizardDlg.h"
#include "SharedRecords.h"
#include "WizardKit.h"
#include "WizardPages.h"
#include "classlib/Application.h"
#include "peimage.h"
#include "testkit.h"
#include "windriver.h"

extern "C" void ZeroFillContextMenu(JQuarlinContextMenu* menu, unsigned long long length);

namespace {

namespace win = qztest::win;
using prefhaventest::Text;

TEST(CommandLine, SwitchesSetTheirFlagsAndTheDecisionFollows) {
  struct Case {
    const wchar_t* line;
    const char* flags;  // c s d r a p t
    const wchar_t* path;
    StartAction action;
  } cases[] = {
      {L"p", "0000000", L"", StartAction::kWizard},
      {L"p C:\\a.qzpref", "0000000", L"C:\\a.qzpref", StartAction::kWizardWithPreset},
      {L"p /c", "1000000", L"", StartAction::kWizard},
      {L"p -s /r", "0101000", L"", StartAction::kWizard},
      {L"p /c C:\\a.qzpref", "1000000", L"C:\\a.qzpref", StartAction::kSilentAction},
      {L"p C:\\a.qzpref -S", "0100000", L"C:\\a.qzpref", StartAction::kSilentAction},
      {L"p /d", "0010000", L"", StartAction::kSilentAction},
      {L"p /D C:\\a.qzpref", "0010000", L"C:\\a.qzpref", StartAction::kSilentAction},
      {L"p /d /c", "1010000", L"", StartAction::kSilentAction},
      {L"p /R /A /P /T", "0001111", L"", StartAction::kWizard},
      // Longer switches and switches of the standard parser are none of
      // this program's.
      {L"p /cs C:\\a.qzpref", "0000000", L"C:\\a.qzpref", StartAction::kWizardWithPreset},
      {L"p /Embedding /x C:\\a.qzpref", "0000000", L"C:\\a.qzpref", StartAction::kWizardWithPreset},
      // The first plain argument is the path.
      {L"p C:\\a.qzpref C:\\b.qzpref /s", "0100000", L"C:\\a.qzpref", StartAction::kSilentAction},
  };
  for (const Case& c : cases) {
    CSettingsAndPrefCmdLineInfo info;
    classlib::ParseArguments(info, classlib::SplitCommandLine(c.line));
    const int flags[] = {info.m_apply,   info.m_save,    info.m_reset,  info.m_option1,
                         info.m_option2, info.m_option4, info.m_option3};
    std::string got;
    for (int f : flags) got += static_cast<char>('0' + f);
    EXPECT_EQ(c.flags, got) << qztest::ToUtf8(c.line);
    EXPECT_EQ(std::wstring(c.path), info.fileName) << qztest::ToUtf8(c.line);
    EXPECT_EQ(c.action, ChooseStartAction(info)) << qztest::ToUtf8(c.line);
  }
}

TEST(ExtractionFolder, IsThePathLessItsFileNamesExtension) {
  struct Case {
    const wchar_t* archive;
    const wchar_t* folder;
  } cases[] = {
      {L"C:\\Users\\me\\Documents\\mine.qzpref", L"C:\\Users\\me\\Documents\\mine"},
      {L"C:\\d\\archive.tar.qzpref", L"C:\\d\\archive.tar"},
      {L"C:\\Users\\me\\Documents.qzpref", L"C:\\Users\\me\\Documents"},
      {L"rel.qzpref", L"rel"},
      // Windows drops a name's trailing dots and blanks.
      {L"C:\\d\\name..qzpref", L"C:\\d\\name"},
      {L"C:\\d\\u.qzpref.", L"C:\\d\\u"},
      {L"C:\\d\\u.qzpref. .", L"C:\\d\\u"},
      {L"C:\\d\\name.", L""},  // the file "name": no extension
      {L"C:\\d\\a. .b", L"C:\\d\\a"},
      // No extension of the file name: no folder, whatever dots the
      // folders above hold.
      {L"C:\\a.b\\c", L""},
      {L"C:\\a.b/c", L""},
      {L"C:\\d\\.qzpref", L""},
      {L".qzpref", L""},
      {L"C:.qzpref", L""},
      // Names that fold to nothing, "." or "..": the archive's own folder or
      // the one above it.
      {L"C:\\d\\...qzpref", L""},
      {L"C:\\d\\..qzpref", L""},
      {L"C:\\d\\. .qzpref", L""},
      {L"C:\\d\\ .qzpref", L""},
      {L"C:..qzpref", L""},
      {L"C:...qzpref", L""},
      {L"C:\\d\\archive", L""},
      {L"", L""},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(c.folder, ExtractionFolderOf(GUserText(c.archive))) << qztest::ToUtf8(c.archive);
  }
}

TEST(ExtractionFolder, OnlyAnEmptyFolderOrAnEarlierUnpackIsRemoved) {
  qztest::ScratchDir dir(L"unpack");
  struct Case {
    const char* what;
    std::function<void(const std::wstring& folder)> make;
    bool removed;
  } cases[] = {
      {"empty folder", [](const std::wstring& f) { CreateDirectoryW(f.c_str(), nullptr); }, true},
      {"earlier unpack",
       [](const std::wstring& f) {
         CreateDirectoryW(f.c_str(), nullptr);
         CreateDirectoryW((f + L"\\General").c_str(), nullptr);
         qztest::WriteFileBytes(f + L"\\QZSettings.txt", "QZSETTINGS 1\ngroup=General\n");
         qztest::WriteFileBytes(f + L"\\General\\registry.txt", "QZREG 1\n");
       },
       true},
      {"folder of the user's",
       [](const std::wstring& f) {
         CreateDirectoryW(f.c_str(), nullptr);
         qztest::WriteFileBytes(f + L"\\thesis.docx", "mine");
       },
       false},
      {"the manifest only deeper down",
       [](const std::wstring& f) {
         CreateDirectoryW(f.c_str(), nullptr);
         CreateDirectoryW((f + L"\\old").c_str(), nullptr);
         qztest::WriteFileBytes(f + L"\\old\\QZSettings.txt", "QZSETTINGS 1\n");
       },
       false},
      {"a folder named like the manifest",
       [](const std::wstring& f) {
         CreateDirectoryW(f.c_str(), nullptr);
         CreateDirectoryW((f + L"\\QZSettings.txt").c_str(), nullptr);
       },
       false},
      {"a file in the folder's place", [](const std::wstring& f) { qztest::WriteFileBytes(f, "mine"); }, false},
      {"nothing there", [](const std::wstring&) {}, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::wstring folder = dir / (L"case" + std::to_wstring(++n));
    c.make(folder);
    const bool existed = qztest::FileExists(folder);
    EXPECT_EQ(c.removed, RemoveEarlierUnpack(GUserText((folder + L".qzpref").c_str()))) << c.what;
    EXPECT_EQ(existed && !c.removed, qztest::FileExists(folder)) << c.what;
  }
  // An archive without extension names no folder: the one beside it stays.
  const std::wstring beside = dir / L"plain";
  CreateDirectoryW(beside.c_str(), nullptr);
  EXPECT_FALSE(RemoveEarlierUnpack(GUserText((beside + L"\\archive").c_str())));
  EXPECT_TRUE(qztest::FileExists(beside));
}

std::vector<std::wstring> g_named;

int RecordRemoval(const GUserFileName& folder, int withContents, int, int) {
  g_named.push_back(static_cast<const wchar_t*>(folder));
  return withContents == 1 ? 0 : 1;
}

TEST(ExtractionFolder, NothingAtOrAboveTheArchivesFolderIsNamedToTheRemoval) {
  // Every folder here looks like an earlier unpack: only the archive's name
  // decides what is named.
  qztest::ScratchDir dir(L"names");
  const std::wstring sub = dir / L"sub";
  ASSERT_EQ(L'C', towupper(sub[0]));
  for (const std::wstring& folder : {dir.path(), sub, sub + L"\\x", sub + L"\\y"}) {
    CreateDirectoryW(folder.c_str(), nullptr);
    ASSERT_TRUE(qztest::WriteFileBytes(folder + L"\\QZSettings.txt", "QZSETTINGS 1\n"));
  }
  struct Case {
    std::wstring archive;
    std::wstring named;  // empty: nothing
  } cases[] = {
      {sub + L"\\...qzpref", L""}, {sub + L"\\..qzpref", L""}, {sub + L"\\. .qzpref", L""},
      {sub + L"\\ .qzpref", L""},  {L"C:..qzpref", L""},         {L"C:...qzpref", L""},
      {sub + L"\\x.qzpref", sub + L"\\x"}, {sub + L"\\y. .qzpref", sub + L"\\y"},
  };
  wchar_t previous[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, previous);
  ASSERT_TRUE(SetCurrentDirectoryW(sub.c_str()));  // what "C:" names
  for (const Case& c : cases) {
    g_named.clear();
    EXPECT_EQ(!c.named.empty(), RemoveEarlierUnpack(GUserText(c.archive.c_str()), RecordRemoval))
        << qztest::ToUtf8(c.archive);
    EXPECT_EQ(c.named.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.named}, g_named)
        << qztest::ToUtf8(c.archive);
  }
  SetCurrentDirectoryW(previous);
}

// A record over storage that never held one, as a caller may hand it over.
struct GarbageMenu {
  alignas(JQuarlinContextMenu) unsigned char bytes[sizeof(JQuarlinContextMenu)];
  GarbageMenu() { memset(bytes, 0xAB, sizeof bytes); }
  JQuarlinContextMenu* menu() { return reinterpret_cast<JQuarlinContextMenu*>(bytes); }
};

TEST(ContextMenuZeroFill, ZeroesAtMostTheRecordAndLeavesAValidEmptyText) {
  const size_t textAt = offsetof(JQuarlinContextMenu, m_text);
  const size_t textEnd = textAt + sizeof(GUserText);
  for (unsigned long long length : {0ull, 100ull, 600ull, 656ull, 1ull << 40}) {
    // Storage beyond the record shows that nothing past it is written.
    struct {
      GarbageMenu record;
      unsigned char after[64];
    } storage;
    memset(storage.after, 0xCD, sizeof storage.after);
    ZeroFillContextMenu(storage.record.menu(), length);
    const size_t zeroed =
        length < sizeof(JQuarlinContextMenu) ? static_cast<size_t>(length) : sizeof(JQuarlinContextMenu);
    for (size_t i = 0; i < sizeof(JQuarlinContextMenu); ++i) {
      if (i >= textAt && i < textEnd) continue;
      ASSERT_EQ(i < zeroed ? 0x00 : 0xAB, storage.record.bytes[i]) << "length " << length << " byte " << i;
    }
    for (unsigned char b : storage.after) ASSERT_EQ(0xCD, b) << "length " << length;
    GUserText& text = storage.record.menu()->m_text;
    EXPECT_TRUE(text.IsEmpty()) << length;
    EXPECT_STREQ(L"", text) << length;
    text = L"usable";  // a constructed text takes a value and frees it
    EXPECT_STREQ(L"usable", text);
    text.~GUserText();
  }
}

TEST(ProgramImage, ExportsTheRecordMembersAndImportsTheDialogsByOrdinal) {
  std::string image;
  ASSERT_TRUE(qztest::ReadFileBytes(qztest::ProgramPath(L"Prefhaven.exe"), &image));
  std::vector<qztest::PeExport> exports;
  ASSERT_TRUE(qztest::ReadPeExports(image, &exports));
  const char* expected[] = {
      "??0JQuarlinContextMenu@@QEAA@AEBV0@@Z",   "??0_CUserDataCarrier@@QEAA@AEBV0@@Z",
      "??0tagSecurityBitsPassword@@QEAA@AEBU0@@Z", "??0tagSecurityBitsPassword@@QEAA@XZ",
      "??1tagSecurityBitsPassword@@QEAA@XZ",     "??4JQuarlinContextMenu@@QEAAAEAV0@AEBV0@@Z",
      "??4_CUserDataCarrier@@QEAAAEAV0@AEBV0@@Z",  "??4tagSecurityBitsPassword@@QEAAAEAU0@AEBU0@@Z",
      "?ZeroFill@JQuarlinContextMenu@@QEAAX_K@Z",
  };
  ASSERT_EQ(9u, exports.size());
  for (size_t i = 0; i < exports.size(); ++i) {
    EXPECT_EQ(i + 1, exports[i].ordinal);
    EXPECT_EQ(expected[i], exports[i].name);
  }

  std::vector<qztest::PeImport> imports;
  ASSERT_TRUE(qztest::ReadPeImports(image, &imports));
  std::vector<DWORD> folionet;
  bool textFromTextLibrary = false;
  for (const qztest::PeImport& import : imports) {
    if (_stricmp(import.library.c_str(), "Folionet.dll") == 0) {
      EXPECT_EQ("", import.name) << "Folionet is imported by ordinal only";
      folionet.push_back(import.ordinal);
    }
    if (import.name == "_ZN9GUserTextC1Ev") textFromTextLibrary = _stricmp(import.library.c_str(), "wexley2.dll") == 0;
  }
  std::sort(folionet.begin(), folionet.end());
  EXPECT_EQ((std::vector<DWORD>{1, 57, 88}), folionet);
  EXPECT_TRUE(textFromTextLibrary);
}

TEST(ProgramImage, CarriesOnlyItsVersionBlockAndManifest) {
  HMODULE image = LoadLibraryExW(qztest::ProgramPath(L"Prefhaven.exe").c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(nullptr, image);
  std::vector<ULONG_PTR> types;
  EnumResourceTypesW(
      image,
      [](HMODULE, LPWSTR type, LONG_PTR list) -> BOOL {
        reinterpret_cast<std::vector<ULONG_PTR>*>(list)->push_back(reinterpret_cast<ULONG_PTR>(type));
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&types));
  std::sort(types.begin(), types.end());
  EXPECT_EQ((std::vector<ULONG_PTR>{reinterpret_cast<ULONG_PTR>(RT_VERSION), reinterpret_cast<ULONG_PTR>(RT_MANIFEST)}),
            types);
  HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), RT_MANIFEST);
  ASSERT_NE(nullptr, found);
  const std::string manifest(static_cast<const char*>(LockResource(LoadResource(image, found))),
                             SizeofResource(image, found));
  EXPECT_NE(std::string::npos, manifest.find("<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true"));
  // Windows 10 and 7 among the supported systems.
  EXPECT_NE(std::string::npos, manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"));
  EXPECT_NE(std::string::npos, manifest.find("{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"));
  FreeLibrary(image);

  const std::wstring path = qztest::ProgramPath(L"Prefhaven.exe");
  DWORD handle = 0;
  std::vector<BYTE> version(GetFileVersionInfoSizeW(path.c_str(), &handle));
  ASSERT_FALSE(version.empty());
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(version.size()), version.data()));
  wchar_t* value = nullptr;
  UINT units = 0;
  ASSERT_TRUE(VerQueryValueW(version.data(), L"\\StringFileInfo\\040904B0\\OriginalFilename",
                             reinterpret_cast<void**>(&value), &units));
  EXPECT_STREQ(L"Prefhaven.exe", value);
}

TEST(ProgramImage, DamagedImagesReadAsFalse) {
  std::string image;
  ASSERT_TRUE(qztest::ReadFileBytes(qztest::ProgramPath(L"Prefhaven.exe"), &image));
  std::vector<qztest::PeExport> exports;
  std::vector<qztest::PeImport> imports;
  for (size_t cut : {size_t(0), size_t(64), size_t(300)}) {
    EXPECT_FALSE(qztest::ReadPeExports(image.substr(0, cut), &exports)) << cut;
    EXPECT_FALSE(qztest::ReadPeImports(image.substr(0, cut), &imports)) << cut;
  }
  // Directories that point past the image.
  const LONG nt = reinterpret_cast<const IMAGE_DOS_HEADER*>(image.data())->e_lfanew;
  for (int directory : {IMAGE_DIRECTORY_ENTRY_EXPORT, IMAGE_DIRECTORY_ENTRY_IMPORT}) {
    std::string damaged = image;
    auto* headers = reinterpret_cast<IMAGE_NT_HEADERS64*>(&damaged[nt]);
    headers->OptionalHeader.DataDirectory[directory].VirtualAddress = 0x7FFFFF00;
    EXPECT_FALSE(qztest::ReadPeExports(damaged, &exports) && qztest::ReadPeImports(damaged, &imports)) << directory;
  }
}

// The program's pieces in this process: the locale library as the
// resource module, a private HKEY_CURRENT_USER with the documents folder in
// a scratch folder.
class InProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    resources_ = LoadLibraryExW(qztest::ProgramPath(L"Prefhaven.drx").c_str(), nullptr,
                                LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(nullptr, resources_);
    app_.SetResourceHandle(resources_);
    qztest::RegistrySandbox::SetText(L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                                     L"Personal", documents_.path());
    ClearRecordedSequences();
  }
  void TearDown() override {
    if (resources_) FreeLibrary(resources_);
  }

  classlib::Application app_;
  HMODULE resources_ = nullptr;
  qztest::RegistrySandbox registry_;
  qztest::ScratchDir documents_{L"docs"};
};

TEST_F(InProcess, CheckSettingsPathCompletesFoldersAndRefusesMissingOnes) {
  qztest::ScratchDir dir(L"check");
  qztest::WriteFileBytes(dir / L"plainfile", "x");
  const std::wstring name = prefhaventest::DefaultArchiveName();
  struct Case {
    std::wstring path;
    HRESULT result;
    std::wstring after;
    bool message142;
  } cases[] = {
      {dir / L"missing\\mine.qzpref", S_OK, dir / L"missing\\mine.qzpref", false},
      {dir / L"any.other", S_OK, dir / L"any.other", false},
      {dir.path(), S_OK, dir / name, false},
      {dir.path() + L"\\", S_OK, dir / name, false},
      {dir / L"plainfile", S_OK, dir / L"plainfile\\" + name, false},
      {dir / L"missing", E_FAIL, dir / L"missing", true},
      {dir / L"missing\\deeper", E_FAIL, dir / L"missing\\deeper", true},
      {L"\\\\nosuchserver\\share", S_OK, L"\\\\nosuchserver\\share\\" + name, false},
  };
  for (const Case& c : cases) {
    // A message box holds the check until it is answered.
    qztest::win::MessageBoxWindow box;
    bool answered = false;
    std::atomic<bool> done{false};
    std::thread user([&]() {
      win::WaitUntil([&]() { return done || (box = win::WaitForMessageBox(GetCurrentProcessId(), 0)); });
      if (box) answered = win::Answer(box, IDOK);
    });
    GUserText path(c.path.c_str());
    EXPECT_EQ(c.result, CheckSettingsPath(path)) << qztest::ToUtf8(c.path);
    done = true;
    user.join();
    EXPECT_EQ(c.after, static_cast<const wchar_t*>(path)) << qztest::ToUtf8(c.path);
    EXPECT_EQ(c.message142, answered) << qztest::ToUtf8(c.path);
    if (c.message142) {
      EXPECT_EQ(Text(142), box.text);
      EXPECT_EQ(Text(132), box.title);
    }
  }
}

// Runs the frame modally while user() drives it from a second thread.
INT_PTR RunWizard(const std::function<void(HWND frame)>& user) {
  CSettingsAndPreferencesWizardDlg frame;
  std::thread driver([&]() {
    HWND window = win::WaitForTopWindow(GetCurrentProcessId(), [](HWND w) {
      return GetDlgItem(w, prefhaventest::kHelp) != nullptr;
    });
    if (window) user(window);
  });
  INT_PTR result = frame.DoModal();
  driver.join();
  return result;
}

bool WaitForRecord(size_t count) {
  return win::WaitUntil([&]() { return RecordedSequences().size() >= count; }, 5000);
}

HWND PageOf(HWND frame, int mark) { return win::ChildDialog(frame, mark, false); }

TEST_F(InProcess, FinishAndHelpReachTheSequencesOnTheirPages) {
  using namespace prefhaventest;
  INT_PTR result = RunWizard([&](HWND frame) {
    HWND home = PageOf(frame, kSaveChoice);
    win::Click(win::Item(frame, kHelp));
    WaitForRecord(1);
    // Apply goes straight to the apply page.
    win::Click(win::Item(frame, kNext));
    win::WaitUntil([&]() { return win::IsVisible(PageOf(frame, kApplyBrowse)); });
    win::Click(win::Item(frame, kHelp));
    WaitForRecord(2);
    win::Click(win::Item(frame, kNext));
    WaitForRecord(3);
    win::Click(win::Item(frame, kBack));
    win::WaitUntil([&]() { return win::IsVisible(home); });
    win::Click(win::Item(home, kSaveChoice));
    win::Click(win::Item(frame, kNext));
    win::WaitUntil([&]() { return win::IsVisible(PageOf(frame, kSaveBrowse)); });
    win::Click(win::Item(frame, kHelp));
    WaitForRecord(4);
    win::Click(win::Item(frame, kNext));
    WaitForRecord(5);
    // The notice of a failed help request reaches the frame's window.
    PostMessageW(frame, HelpFailureMessage(), 0, 0);
    WaitForRecord(6);
    win::Click(win::Item(frame, kCancel));
  });
  EXPECT_EQ(IDCANCEL, result);
  EXPECT_EQ((std::vector<std::string>{"help page 0", "help page 2", "apply finish page 2", "help page 1",
                                      "save finish page 1", "help failure page 1"}),
            RecordedSequences());
}

TEST_F(InProcess, ResetChoicesReachTheResetAndEndTheWizardAfter144) {
  using namespace prefhaventest;
  struct Case {
    int radio;
    const char* call;
  } cases[] = {{kResetChoice, "reset with the language"}, {kResetKeepLanguage, "reset keeping the language"}};
  for (const Case& c : cases) {
    ClearRecordedSequences();
    std::wstring message;
    std::vector<std::string> atMessage;
    INT_PTR result = RunWizard([&](HWND frame) {
      win::Click(win::Item(PageOf(frame, kSaveChoice), c.radio));
      win::WaitUntil([&]() { return win::TextOf(win::Item(frame, kNext)) == Text(130); });
      win::Click(win::Item(frame, kNext));
      win::MessageBoxWindow box = win::WaitForMessageBox(GetCurrentProcessId());
      message = box.text;
      atMessage = RecordedSequences();
      win::Answer(box, IDOK);
    });
    EXPECT_EQ(IDOK, result) << c.call;
    EXPECT_EQ(Text(144), message) << c.call;
    EXPECT_EQ(std::vector<std::string>{c.call}, atMessage) << c.call;
  }
}

TEST_F(InProcess, SilentResetRunsOnlyWithoutAnApplyOrSave) {
  struct Case {
    const wchar_t* line;
    std::vector<std::string> calls;
  } cases[] = {
      {L"p /d", {"reset with the language"}},
      {L"p /d C:\\x.qzpref", {"reset with the language"}},
      {L"p /d /c", {}},
      {L"p /s /d", {}},
  };
  for (const Case& c : cases) {
    ClearRecordedSequences();
    CSettingsAndPrefCmdLineInfo info;
    classlib::ParseArguments(info, classlib::SplitCommandLine(c.line));
    CSettingsAndPreferencesWizardDlg frame;
    EXPECT_EQ(1, frame.ProcessCommandLine(info)) << qztest::ToUtf8(c.line);
    EXPECT_EQ(c.calls, RecordedSequences()) << qztest::ToUtf8(c.line);
    EXPECT_EQ(nullptr, frame.GetSafeHwnd());
  }
}

}  // namespace
