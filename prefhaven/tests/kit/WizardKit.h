// What the wizard's tests share: the controls' ids, the texts of the built
// locale library, a copy of the installation to run, the wizard driven as a
// person would, the document-management library's call log, and the test
// double that plays the running CAD application.
//
// Program runs read and write the prefix's per-user state: every test that
// starts one holds ${QZ_PER_USER_STATE_LOCK} and a qztest::ProductUserState.
#pragma once
#include <windows.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "testkit.h"
#include "userstate.h"
#include "windriver.h"

namespace prefhaventest {

// Controls of the frame and the pages.
enum ControlId : int {
  kNext = 3,
  kBack = 57671,
  kCancel = IDCANCEL,
  kHelp = 57670,
  // home page
  kSaveChoice = 1000,
  kApplyChoice = 1001,
  kResetChoice = 1002,
  kResetKeepLanguage = 1025,
  kDescription = 1020,
  kHomePicture = 1022,
  // save page
  kSavePath = 1002,
  kSaveBrowse = 1003,
  kSaveOption1 = 1015,
  kSaveOption2 = 1007,
  kSaveOption3 = 1016,
  kSaveOption4 = 1006,
  // apply page
  kApplyPath = 1009,
  kApplyBrowse = 1008,
  kApplyOption1 = 1011,
  kApplyOption2 = 1014,
  kApplyOption3 = 1012,
  kApplyOption4 = 1013,
  kBackup = 1015,
  kPagePicture = 1021,
};
enum Page : int { kNoPage = -1, kHomePage = 0, kSavePage = 1, kApplyPage = 2 };

// The option boxes of a page in the order of options 1 to 4.
const int kSaveOptions[4] = {kSaveOption1, kSaveOption2, kSaveOption3, kSaveOption4};
const int kApplyOptions[4] = {kApplyOption1, kApplyOption2, kApplyOption3, kApplyOption4};

// Text id of the built Prefhaven.drx, with "%1" replaced by argument.
std::wstring Text(UINT id, const std::wstring& argument = L"");
std::wstring DefaultArchiveName();  // what the wizard proposes without OEM

// The user name as the platform gives it.
std::wstring UserName();

// A copy of the installation (the program, its libraries and its locale
// library) in a folder of its own, run with a private temporary folder.
class Installation {
 public:
  struct Options {
    bool localeLibrary = true;
    std::string installIni;  // "QZInstall.ini" beside the programs when not empty
    std::wstring factoryArchive;  // copied in as "QZFactorySettings.qzpref" when not empty
    // A locale library of the test tree copied in as "cobbleton.drx".
    std::wstring helpLanguageLibrary;
    // Further files: name (below the folder) and bytes.
    std::vector<std::pair<std::wstring, std::string>> files;
  };
  Installation();
  explicit Installation(const Options& options);
  const std::wstring& folder() const { return dir_.path(); }
  std::wstring program() const { return dir_ / L"Prefhaven.exe"; }
  // The program's %TEMP%.
  const std::wstring& temp() const { return temp_.path(); }
  qztest::RunOptions RunOptions() const;
  // A run to its end (silent actions).
  qztest::ProcessResult Run(const std::vector<std::wstring>& args) const;
  std::unique_ptr<qztest::RunningProgram> Start(const std::vector<std::wstring>& args) const;

 private:
  qztest::ScratchDir dir_{L"prefhaven"};
  qztest::ScratchDir temp_{L"ptemp"};
};

// The wizard of a running program, used through its windows.
class Wizard {
 public:
  Wizard(const Installation& installation, const std::vector<std::wstring>& args = {});
  // Waits for the frame; false when it did not come up.
  bool Opened();
  DWORD pid() const { return program_->pid(); }
  HWND frame() const { return frame_; }

  HWND Page(int page) const;  // the page's window (shown or not)
  int ShownPage() const;      // the visible page, kNoPage when none
  bool WaitForPage(int page, DWORD timeoutMs = 10000) const;
  HWND Control(int page, int id) const;
  HWND Button(int id) const;  // of the frame
  std::wstring NextLabel() const;
  bool NextEnabled() const;
  bool BackEnabled() const;

  bool Click(int id) const;  // a frame button
  bool Next() const { return Click(kNext); }
  bool Back() const { return Click(kBack); }
  bool Choose(int homeRadio) const;  // a home-page choice, waited for
  // The save or apply page reached from the home page with Next.
  bool GoTo(int page) const;
  // Ticks exactly the given options (1 to 4) of the save or apply page.
  bool TickOptions(int page, std::initializer_list<int> options) const;
  bool SetChecked(int page, int id, bool checked) const;
  bool IsChecked(int page, int id) const;
  bool SetPath(int page, const std::wstring& path) const;
  std::wstring Path(int page) const;
  // Waits until the program has handled everything posted to it before.
  bool Settle() const;

  // A key typed (`vk`, with Alt held when alt) into the window of the
  // wizard that has the keyboard focus (the frame when none has it), as the
  // keyboard's messages; true once the wizard has taken them (or closed),
  // false when it did not answer.
  bool Press(WORD vk, bool alt = false) const;
  // Whether the wizard answers a message within the time.
  bool Responds(DWORD timeoutMs = 1000) const;
  // The window of the wizard's thread that has the keyboard focus, or null.
  HWND Focus() const;
  // The page that holds window (kNoPage for the frame's own controls and
  // for windows outside the pages).
  int PageOf(HWND window) const;

  qztest::win::MessageBoxWindow WaitForMessageBox(DWORD timeoutMs = 10000) const;
  // Waits for the program's end; its exit code, or 0xFFFFFFFF.
  DWORD WaitForEnd(DWORD timeoutMs = 15000);
  bool running() const { return program_->running(); }

 private:
  std::unique_ptr<qztest::RunningProgram> program_;
  HWND frame_ = nullptr;
};

// One call of the document-management library from its log.
struct FolionetCall {
  std::wstring function;
  std::map<std::wstring, std::wstring> fields;
  std::wstring operator[](const std::wstring& name) const;
};
// The calls that a program run with temp as %TEMP% logged (the log is
// switched on by ProductUserState's tree: EnableFolionetLog).
std::vector<FolionetCall> FolionetCalls(const std::wstring& temp);
void EnableFolionetLog();
std::wstring HandleText(HWND window);  // as the log writes a window

// The option groups as the settings library keeps them: a registry key
// below the version root, and (but General) a folder below the product's
// application-data folder; each test value is "Probe" in the key and
// "probe.txt" in the folder.
struct SettingsGroup {
  const wchar_t* name;
  const wchar_t* option;  // its switch
};
extern const SettingsGroup kSettingsGroups[4];

class GroupState {
 public:
  explicit GroupState(const qztest::ProductUserState& state) : state_(state) {}
  static void SetValue(const wchar_t* group, DWORD value);
  // The value, or -1 when missing.
  static long long Value(const wchar_t* group);
  std::wstring FilePath(const wchar_t* group) const;
  void SetFile(const wchar_t* group, const std::string& bytes) const;
  // The bytes, or "<none>".
  std::string File(const wchar_t* group) const;
  // Every group holds the value and (but General) a file "file <value>".
  void Fill(DWORD value) const;
  // Makes the group's folder below the product's folder.
  std::wstring MakeFolder(const wchar_t* group) const;

 private:
  const qztest::ProductUserState& state_;
};

// The groups an archive names in its manifest (stored, so readable as is),
// "<no archive>" or "<no manifest>".
std::string ManifestOf(const std::wstring& archive);
// The bytes of a stored entry of the archive, or "<none>".
std::string EntryOf(const std::wstring& archive, const std::string& name);

// Lines of a test double's journal (none when it is missing).
std::vector<std::wstring> JournalLines(const std::wstring& journal);

// The browser double registered, for the object's life, as the local
// server of the browser class that the help drives.
class HelpBrowserDouble {
 public:
  // behaviour: "plain", "navigate-error", "quit" or "no-window".
  explicit HelpBrowserDouble(const std::wstring& behaviour = L"plain");
  std::vector<std::wstring> Journal() const { return JournalLines(journal_); }
  // The journal's lines that start with prefix.
  std::vector<std::wstring> Calls(const std::wstring& prefix) const;

 private:
  qztest::RegistrySnapshot classes_;
  qztest::ScratchDir dir_{L"browser"};
  std::wstring journal_;
};

// The shell's open command of http and https addresses pointed, for the
// object's life, at a recorder of the addresses it is given.
class ShellRecorder {
 public:
  ShellRecorder();
  std::vector<std::wstring> Addresses() const { return JournalLines(journal_); }
  // Waits until count addresses were recorded.
  bool WaitFor(size_t count, DWORD timeoutMs = 10000) const;

 private:
  qztest::RegistrySnapshot classes_;
  qztest::ScratchDir dir_{L"shell"};
  std::wstring journal_;
};

// A program that leaves "<its path>.ran" when started: planted at path.
bool PlantProgram(const std::wstring& path);

// The running CAD application's double: registers "Quarlin.Application" in
// the machine's classes for its life, and starts and stops the double.
class CadApplication {
 public:
  CadApplication();
  ~CadApplication();
  bool Start();
  bool Stop();
  bool running() const;

 private:
  qztest::RegistrySnapshot classes_;
  HANDLE quit_ = nullptr;
  std::wstring eventName_;
  std::unique_ptr<qztest::RunningProgram> program_;
};

}  // namespace prefhaventest
