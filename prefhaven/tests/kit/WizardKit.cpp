#include "WizardKit.h"

#include <objbase.h>
#include <oleauto.h>

namespace prefhaventest {

namespace win = qztest::win;

namespace {

// The double's class; the tests register "Quarlin.Application" for it.
const wchar_t kCadClassId[] = L"{3C0F5D2A-8B41-4E67-9A1D-52C7E0B4F812}";
const wchar_t kCadProgIdKey[] = L"Software\\Classes\\Quarlin.Application";

HMODULE LocaleLibrary() {
  static HMODULE library = LoadLibraryExW(qztest::ProgramPath(L"Prefhaven.drx").c_str(), nullptr,
                                          LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  return library;
}

const wchar_t* const kInstalledFiles[] = {L"Prefhaven.exe", L"wexley.dll", L"wexley2.dll", L"Dovetrail.dll",
                                          L"Folionet.dll"};

}  // namespace

std::wstring Text(UINT id, const std::wstring& argument) {
  const wchar_t* resource = nullptr;
  int length = LoadStringW(LocaleLibrary(), id, reinterpret_cast<wchar_t*>(&resource), 0);
  std::wstring text = length > 0 ? std::wstring(resource, static_cast<size_t>(length)) : std::wstring();
  for (size_t at = text.find(L"%1"); at != std::wstring::npos; at = text.find(L"%1", at + argument.size()))
    text.replace(at, 2, argument);
  return text;
}

std::wstring DefaultArchiveName() { return L"QuarlinSettingsAndPreferences.qzpref"; }

std::wstring UserName() {
  wchar_t name[260] = {};
  DWORD units = 260;
  return GetUserNameW(name, &units) ? name : L"";
}

Installation::Installation() : Installation(Options()) {}

Installation::Installation(const Options& options) {
  for (const wchar_t* file : kInstalledFiles) qztest::CopyToFolder(qztest::ProgramPath(file), folder());
  if (options.localeLibrary) qztest::CopyToFolder(qztest::ProgramPath(L"Prefhaven.drx"), folder());
  if (!options.installIni.empty()) qztest::WriteFileBytes(dir_ / L"QZInstall.ini", options.installIni);
  if (!options.factoryArchive.empty())
    CopyFileW(options.factoryArchive.c_str(), (dir_ / L"QZFactorySettings.qzpref").c_str(), FALSE);
  if (!options.helpLanguageLibrary.empty())
    CopyFileW(qztest::TestProgramPath(options.helpLanguageLibrary).c_str(), (dir_ / L"cobbleton.drx").c_str(), FALSE);
  for (const auto& file : options.files) qztest::WriteFileBytes(dir_ / file.first, file.second);
}

qztest::RunOptions Installation::RunOptions() const {
  qztest::RunOptions run;
  run.cwd = folder();
  run.env = {L"TEMP=" + temp(), L"TMP=" + temp()};
  run.timeoutMs = 20000;
  return run;
}

qztest::ProcessResult Installation::Run(const std::vector<std::wstring>& args) const {
  return qztest::RunProcess(program(), args, RunOptions());
}

std::unique_ptr<qztest::RunningProgram> Installation::Start(const std::vector<std::wstring>& args) const {
  return std::make_unique<qztest::RunningProgram>(program(), args, RunOptions());
}

Wizard::Wizard(const Installation& installation, const std::vector<std::wstring>& args)
    : program_(installation.Start(args)) {}

bool Wizard::Opened() {
  if (!program_->started()) return false;
  frame_ = win::WaitForTopWindow(program_->pid(), [](HWND w) {
    return win::ClassOf(w) == L"#32770" && GetDlgItem(w, kHelp) != nullptr;
  });
  // The pages come with the frame's initialisation.
  return frame_ && win::WaitUntil([&]() { return Page(kHomePage) && Page(kSavePage) && Page(kApplyPage); });
}

HWND Wizard::Page(int page) const {
  static const int kMarks[] = {kSaveChoice, kSaveBrowse, kApplyBrowse};
  return page >= 0 && page < 3 ? win::ChildDialog(frame_, kMarks[page], false) : nullptr;
}

int Wizard::ShownPage() const {
  for (int page = kHomePage; page <= kApplyPage; ++page)
    if (win::IsVisible(Page(page))) return page;
  return kNoPage;
}

bool Wizard::WaitForPage(int page, DWORD timeoutMs) const {
  return win::WaitUntil([&]() { return ShownPage() == page; }, timeoutMs);
}

HWND Wizard::Control(int page, int id) const { return win::Item(Page(page), id); }

HWND Wizard::Button(int id) const { return win::Item(frame_, id); }

std::wstring Wizard::NextLabel() const { return win::TextOf(Button(kNext)); }

bool Wizard::NextEnabled() const { return win::IsEnabled(Button(kNext)); }

bool Wizard::BackEnabled() const { return win::IsEnabled(Button(kBack)); }

bool Wizard::Click(int id) const { return win::Click(Button(id)); }

bool Wizard::Choose(int homeRadio) const {
  HWND radio = Control(kHomePage, homeRadio);
  return win::Click(radio) && win::WaitUntil([&]() { return win::IsChecked(radio); });
}

bool Wizard::GoTo(int page) const {
  if (page != kSavePage && page != kApplyPage) return false;
  return Choose(page == kSavePage ? kSaveChoice : kApplyChoice) && Next() && WaitForPage(page);
}

bool Wizard::TickOptions(int page, std::initializer_list<int> options) const {
  const int* boxes = page == kSavePage ? kSaveOptions : kApplyOptions;
  for (int option = 1; option <= 4; ++option) {
    bool wanted = false;
    for (int o : options) wanted = wanted || o == option;
    if (!SetChecked(page, boxes[option - 1], wanted)) return false;
  }
  return Settle();
}

bool Wizard::SetChecked(int page, int id, bool checked) const { return win::SetChecked(Control(page, id), checked); }

bool Wizard::IsChecked(int page, int id) const { return win::IsChecked(Control(page, id)); }

bool Wizard::SetPath(int page, const std::wstring& path) const {
  return win::SetText(Control(page, page == kSavePage ? kSavePath : kApplyPath), path);
}

std::wstring Wizard::Path(int page) const {
  return win::TextOf(Control(page, page == kSavePage ? kSavePath : kApplyPath));
}

bool Wizard::Settle() const { return win::Settle(Control(kSavePage, kSavePath)); }

bool Wizard::Press(WORD vk, bool alt) const {
  // The keyboard's messages, posted where the keyboard would send them (so
  // the test does not depend on which window of the desktop is in front).
  HWND target = Focus();
  if (!target) target = frame_;
  const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16;
  const LPARAM context = alt ? (1 << 29) : 0;
  const LPARAM down = 1 | scan | context;
  const LPARAM up = down | (1u << 30) | (1u << 31);
  if (!PostMessageW(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, down) ||
      !PostMessageW(target, alt ? WM_SYSKEYUP : WM_KEYUP, vk, up))
    return false;
  // A round trip through the path field's text limit, as Settle makes it,
  // that also ends when the keys closed the wizard. The characters the keys
  // make are queued behind what is posted now: a second trip sees them.
  HWND edit = Control(kSavePage, kSavePath);
  auto limit = [&]() -> DWORD_PTR {
    DWORD_PTR value = 0;
    return SendMessageTimeoutW(edit, EM_GETLIMITTEXT, 0, 0, SMTO_ABORTIFHUNG, 2000, &value) ? value : 0;
  };
  auto closed = [&]() { return !win::IsVisible(frame_); };
  const DWORD_PTR original = limit();
  if (original < 2) return closed();
  for (DWORD_PTR wanted : {original - 1, original, original - 1, original}) {
    if (!PostMessageW(edit, EM_SETLIMITTEXT, wanted, 0)) return closed();
    if (!win::WaitUntil([&]() { return closed() || limit() == wanted; }, 5000)) return false;
    if (closed()) return true;
  }
  return true;
}

bool Wizard::Responds(DWORD timeoutMs) const {
  DWORD_PTR answer = 0;
  return frame_ && SendMessageTimeoutW(frame_, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMs, &answer) != 0;
}

HWND Wizard::Focus() const {
  GUITHREADINFO info = {};
  info.cbSize = sizeof(info);
  const DWORD thread = GetWindowThreadProcessId(frame_, nullptr);
  return thread && GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
}

int Wizard::PageOf(HWND window) const {
  for (int page = kHomePage; page <= kApplyPage; ++page) {
    HWND dialog = Page(page);
    if (dialog && (window == dialog || IsChild(dialog, window))) return page;
  }
  return kNoPage;
}

qztest::win::MessageBoxWindow Wizard::WaitForMessageBox(DWORD timeoutMs) const {
  return win::WaitForMessageBox(program_->pid(), timeoutMs);
}

DWORD Wizard::WaitForEnd(DWORD timeoutMs) {
  if (!program_->Wait(timeoutMs)) return 0xFFFFFFFF;
  return program_->exitCode();
}

std::wstring FolionetCall::operator[](const std::wstring& name) const {
  auto it = fields.find(name);
  return it == fields.end() ? L"<missing>" : it->second;
}

std::vector<FolionetCall> FolionetCalls(const std::wstring& temp) {
  std::string bytes;
  std::vector<FolionetCall> calls;
  if (!qztest::ReadFileBytes(temp + L"\\folionet-calls.log", &bytes)) return calls;
  for (const std::wstring& line : qztest::SplitLines(qztest::FromUtf8(bytes))) {
    if (line.empty()) continue;
    FolionetCall call;
    size_t start = 0;
    for (bool first = true;; first = false) {
      size_t tab = line.find(L'\t', start);
      std::wstring field = line.substr(start, tab == std::wstring::npos ? std::wstring::npos : tab - start);
      if (first) {
        call.function = field;
      } else {
        size_t eq = field.find(L'=');
        call.fields[field.substr(0, eq)] = eq == std::wstring::npos ? L"" : field.substr(eq + 1);
      }
      if (tab == std::wstring::npos) break;
      start = tab + 1;
    }
    calls.push_back(call);
  }
  return calls;
}

void EnableFolionetLog() {
  qztest::RegistrySandbox::SetDword(qztest::ProductUserState::ProductKey(L"DEBUG"), L"FOLIONET_CALL_LOG", 1);
}

std::wstring HandleText(HWND window) {
  wchar_t text[32];
  swprintf(text, 32, L"0x%llX", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
  return text;
}

const SettingsGroup kSettingsGroups[4] = {
    {L"General", L"/r"}, {L"Customization", L"/a"}, {L"Templates", L"/t"}, {L"Libraries", L"/p"}};

void GroupState::SetValue(const wchar_t* group, DWORD value) {
  qztest::RegistrySandbox::SetDword(qztest::ProductUserState::ProductKey(group), L"Probe", value);
}

long long GroupState::Value(const wchar_t* group) {
  qztest::RegistrySandbox::Value v = qztest::RegistrySandbox::Get(qztest::ProductUserState::ProductKey(group), L"Probe");
  return v.exists ? static_cast<long long>(v.dword) : -1;
}

std::wstring GroupState::FilePath(const wchar_t* group) const {
  return state_.productFolder() + L"\\" + group + L"\\probe.txt";
}

std::wstring GroupState::MakeFolder(const wchar_t* group) const {
  CreateDirectoryW((state_.appData() + L"\\Brindlow").c_str(), nullptr);
  CreateDirectoryW((state_.appData() + L"\\Brindlow\\Quarlin").c_str(), nullptr);
  CreateDirectoryW(state_.productFolder().c_str(), nullptr);
  const std::wstring folder = state_.productFolder() + L"\\" + group;
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

void GroupState::SetFile(const wchar_t* group, const std::string& bytes) const {
  MakeFolder(group);
  qztest::WriteFileBytes(FilePath(group), bytes);
}

std::string GroupState::File(const wchar_t* group) const {
  std::string bytes;
  return qztest::ReadFileBytes(FilePath(group), &bytes) ? bytes : "<none>";
}

void GroupState::Fill(DWORD value) const {
  for (const SettingsGroup& g : kSettingsGroups) {
    SetValue(g.name, value);
    if (wcscmp(g.name, L"General") != 0) SetFile(g.name, "file " + std::to_string(value));
  }
}

std::string ManifestOf(const std::wstring& archive) {
  std::string bytes;
  if (!qztest::ReadFileBytes(archive, &bytes)) return "<no archive>";
  size_t start = bytes.find("QZSETTINGS 1\n");
  if (start == std::string::npos) return "<no manifest>";
  std::string groups;
  for (size_t at = bytes.find("group=", start); at != std::string::npos; at = bytes.find("group=", at + 6)) {
    size_t end = bytes.find('\n', at);
    groups += (groups.empty() ? "" : " ") + bytes.substr(at + 6, end - at - 6);
  }
  return groups;
}

std::string EntryOf(const std::wstring& archive, const std::string& name) {
  std::string bytes;
  if (!qztest::ReadFileBytes(archive, &bytes)) return "<none>";
  auto at = [&](size_t offset, int size) {
    size_t value = 0;
    for (int i = size; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
    return value;
  };
  // The local headers one after the other, as the settings library writes them.
  for (size_t offset = 0; offset + 30 <= bytes.size() && at(offset, 4) == 0x04034b50;) {
    const size_t size = at(offset + 18, 4), nameLength = at(offset + 26, 2), extra = at(offset + 28, 2);
    const size_t data = offset + 30 + nameLength + extra;
    if (data + size > bytes.size()) break;
    if (at(offset + 8, 2) == 0 && bytes.compare(offset + 30, nameLength, name) == 0) return bytes.substr(data, size);
    offset = data + size;
  }
  return "<none>";
}

std::vector<std::wstring> JournalLines(const std::wstring& journal) {
  std::string bytes;
  std::vector<std::wstring> lines;
  if (!qztest::ReadFileBytes(journal, &bytes)) return lines;
  for (const std::wstring& line : qztest::SplitLines(qztest::FromUtf8(bytes)))
    if (!line.empty()) lines.push_back(line);
  return lines;
}

namespace {

const wchar_t kBrowserClassKey[] = L"Software\\Classes\\CLSID\\{D5E8041D-920F-45E9-B8FB-B1DEB82C6E5E}";

bool SetDefaultText(HKEY root, const std::wstring& key, const std::wstring& text) {
  return RegSetKeyValueW(root, key.c_str(), nullptr, REG_SZ, text.c_str(),
                         static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

}  // namespace

HelpBrowserDouble::HelpBrowserDouble(const std::wstring& behaviour)
    : classes_(HKEY_LOCAL_MACHINE, {kBrowserClassKey}), journal_(dir_ / L"journal.txt") {
  SetDefaultText(HKEY_LOCAL_MACHINE, std::wstring(kBrowserClassKey) + L"\\LocalServer32",
                 qztest::QuoteArg(qztest::TestProgramPath(L"prefhaven_browser_double.exe")) + L" " +
                     qztest::QuoteArg(journal_) + L" " + behaviour);
}

std::vector<std::wstring> HelpBrowserDouble::Calls(const std::wstring& prefix) const {
  std::vector<std::wstring> calls;
  for (const std::wstring& line : Journal())
    if (line.compare(0, prefix.size(), prefix) == 0) calls.push_back(line);
  return calls;
}

ShellRecorder::ShellRecorder()
    : classes_(HKEY_LOCAL_MACHINE, {L"Software\\Classes\\http", L"Software\\Classes\\https"}),
      journal_(dir_ / L"addresses.txt") {
  const std::wstring command = qztest::QuoteArg(qztest::TestProgramPath(L"prefhaven_shell_recorder.exe")) + L" " +
                               qztest::QuoteArg(journal_) + L" \"%1\"";
  for (const wchar_t* scheme : {L"http", L"https"})
    SetDefaultText(HKEY_LOCAL_MACHINE, std::wstring(L"Software\\Classes\\") + scheme + L"\\shell\\open\\command",
                   command);
}

bool ShellRecorder::WaitFor(size_t count, DWORD timeoutMs) const {
  return win::WaitUntil([&]() { return Addresses().size() >= count; }, timeoutMs);
}

bool PlantProgram(const std::wstring& path) {
  size_t slash = path.find_last_of(L'\\');
  if (slash == std::wstring::npos) return false;
  // Every folder on the way.
  for (size_t at = path.find(L'\\', 3); at != std::wstring::npos && at <= slash; at = path.find(L'\\', at + 1))
    CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
  return CopyFileW(qztest::TestProgramPath(L"prefhaven_planted_program.exe").c_str(), path.c_str(), FALSE) != FALSE;
}

CadApplication::CadApplication()
    : classes_(HKEY_LOCAL_MACHINE, {kCadProgIdKey}) {
  RegSetKeyValueW(HKEY_LOCAL_MACHINE, (std::wstring(kCadProgIdKey) + L"\\CLSID").c_str(), nullptr, REG_SZ,
                  kCadClassId, static_cast<DWORD>((wcslen(kCadClassId) + 1) * sizeof(wchar_t)));
  eventName_ = L"QzCadDoubleQuit" + std::to_wstring(GetCurrentProcessId());
  quit_ = CreateEventW(nullptr, TRUE, FALSE, eventName_.c_str());
}

CadApplication::~CadApplication() {
  Stop();
  if (quit_) CloseHandle(quit_);
}

bool CadApplication::running() const {
  HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  CLSID clsid;
  IUnknown* object = nullptr;
  if (SUCCEEDED(CLSIDFromString(kCadClassId, &clsid))) GetActiveObject(clsid, nullptr, &object);
  if (object) object->Release();
  if (SUCCEEDED(init)) CoUninitialize();
  return object != nullptr;
}

bool CadApplication::Start() {
  if (!quit_) return false;
  ResetEvent(quit_);
  program_ = std::make_unique<qztest::RunningProgram>(qztest::TestProgramPath(L"prefhaven_cad_double.exe"),
                                                      std::vector<std::wstring>{eventName_});
  return program_->started() && win::WaitUntil([&]() { return running(); });
}

bool CadApplication::Stop() {
  if (!program_) return true;
  SetEvent(quit_);
  bool ended = program_->Wait(10000) && program_->exitCode() == 0;
  program_.reset();
  return ended && win::WaitUntil([&]() { return !running(); });
}

}  // namespace prefhaventest
