#include "testkit.h"

#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <thread>

namespace qztest {

std::wstring BinDir() { return QZ_BIN_DIR_W; }
std::wstring TestBinDir() { return QZ_TEST_BIN_DIR_W; }
std::wstring ProgramPath(const std::wstring& name) { return BinDir() + L"\\" + name; }
std::wstring TestProgramPath(const std::wstring& name) { return TestBinDir() + L"\\" + name; }

std::wstring ProcessResult::errText() const { return FromUtf8(err); }
std::wstring ProcessResult::outText() const { return FromUtf8(out); }

std::vector<std::wstring> SplitLines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(start, end - start);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

double Seconds() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return double(f.QuadPart);
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return double(t.QuadPart) / frequency;
}

std::wstring QuoteArg(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  for (size_t i = 0;; ++i) {
    size_t backslashes = 0;
    while (i < arg.size() && arg[i] == L'\\') { ++i; ++backslashes; }
    if (i == arg.size()) { out.append(backslashes * 2, L'\\'); break; }
    if (arg[i] == L'"') { out.append(backslashes * 2 + 1, L'\\'); out += L'"'; }
    else { out.append(backslashes, L'\\'); out += arg[i]; }
  }
  out += L'"';
  return out;
}

namespace {

void DrainPipe(HANDLE pipe, std::string* sink) {
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) sink->append(buffer, got);
}

}  // namespace

std::vector<wchar_t> EnvironmentBlock(const std::vector<std::wstring>& extra) {
  std::vector<wchar_t> block;
  if (extra.empty()) return block;
  wchar_t* current = GetEnvironmentStringsW();
  for (const wchar_t* p = current; *p; p += wcslen(p) + 1) {
    std::wstring entry(p);
    bool replaced = false;
    for (const auto& e : extra) {
      size_t eq = e.find(L'=');
      if (eq != std::wstring::npos && _wcsnicmp(entry.c_str(), e.c_str(), eq + 1) == 0) replaced = true;
    }
    if (!replaced) block.insert(block.end(), entry.c_str(), entry.c_str() + entry.size() + 1);
  }
  FreeEnvironmentStringsW(current);
  for (const auto& e : extra) block.insert(block.end(), e.c_str(), e.c_str() + e.size() + 1);
  block.push_back(L'\0');
  return block;
}

ProcessResult RunProcess(const std::wstring& exe, const std::vector<std::wstring>& args,
                         const RunOptions& options) {
  ProcessResult result;
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE outRead, outWrite, errRead, errWrite;
  CreatePipe(&outRead, &outWrite, &sa, 0);
  CreatePipe(&errRead, &errWrite, &sa, 0);
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  HANDLE nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                           OPEN_EXISTING, 0, nullptr);

  std::wstring cmd = QuoteArg(exe);
  for (const auto& a : args) cmd += L" " + QuoteArg(a);
  std::vector<wchar_t> cmdBuf(cmd.begin(), cmd.end());
  cmdBuf.push_back(0);
  std::vector<wchar_t> env = EnvironmentBlock(options.env);

  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  if (options.showWindow >= 0) {
    si.dwFlags |= STARTF_USESHOWWINDOW;
    si.wShowWindow = static_cast<WORD>(options.showWindow);
  }
  si.hStdInput = nul;
  si.hStdOutput = outWrite;
  si.hStdError = errWrite;
  PROCESS_INFORMATION pi{};
  // Under heavy load Wine's process creation now and then fails with
  // ERROR_INTERNAL_ERROR; the same call succeeds a moment later.
  BOOL ok = FALSE;
  for (int attempt = 0; attempt < 4 && !ok; ++attempt) {
    if (attempt) Sleep(250);
    ok = CreateProcessW(exe.c_str(), cmdBuf.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                        env.empty() ? nullptr : env.data(), options.cwd.empty() ? nullptr : options.cwd.c_str(),
                        &si, &pi);
    if (!ok && GetLastError() != ERROR_INTERNAL_ERROR) break;
  }
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  CloseHandle(nul);
  if (!ok) {
    result.err = "CreateProcess failed: " + std::to_string(GetLastError());
    CloseHandle(outRead);
    CloseHandle(errRead);
    return result;
  }
  std::thread outThread(DrainPipe, outRead, &result.out);
  std::thread errThread(DrainPipe, errRead, &result.err);
  if (WaitForSingleObject(pi.hProcess, options.timeoutMs) == WAIT_TIMEOUT) {
    result.timedOut = true;
    TerminateProcess(pi.hProcess, 0xDEAD);
    WaitForSingleObject(pi.hProcess, 5000);
  }
  outThread.join();
  errThread.join();
  GetExitCodeProcess(pi.hProcess, &result.exitCode);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  CloseHandle(outRead);
  CloseHandle(errRead);
  return result;
}

ScratchDir::ScratchDir(const std::wstring& hint) {
  static std::atomic<int> counter{0};
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring base = temp;
  if (!base.empty() && base.back() == L'\\') base.pop_back();
  for (;;) {
    path_ = base + L"\\qz-" + hint + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(counter++);
    if (CreateDirectoryW(path_.c_str(), nullptr)) break;
  }
}

ScratchDir::~ScratchDir() { RemoveTree(path_); }

void RemoveTree(const std::wstring& path) {
  DWORD attrs = GetFileAttributesW(path.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return;
  if ((attrs & FILE_ATTRIBUTE_DIRECTORY) && !(attrs & FILE_ATTRIBUTE_REPARSE_POINT)) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((path + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        if (wcscmp(fd.cFileName, L".") && wcscmp(fd.cFileName, L".."))
          RemoveTree(path + L"\\" + fd.cFileName);
      } while (FindNextFileW(h, &fd));
      FindClose(h);
    }
    RemoveDirectoryW(path.c_str());
  } else if (attrs & FILE_ATTRIBUTE_DIRECTORY) {
    RemoveDirectoryW(path.c_str());
  } else {
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
  }
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(h, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
  CloseHandle(h);
  return ok && written == bytes.size();
}

bool ReadFileBytes(const std::wstring& path, std::string* bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bytes->clear();
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes->append(buffer, got);
  CloseHandle(h);
  return true;
}

bool FileExists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::wstring> FolderNames(const std::wstring& folder, const wchar_t* pattern) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\" + pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (wcscmp(found.cFileName, L".") != 0 && wcscmp(found.cFileName, L"..") != 0) names.push_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

bool CopyToFolder(const std::wstring& file, const std::wstring& folder) {
  return CopyFileW(file.c_str(), (folder + L"\\" + PathFindFileNameW(file.c_str())).c_str(), FALSE) != 0;
}

namespace {
std::mutex g_debugMutex;
std::string g_debugText;
int g_debugCaptures = 0;

LONG CALLBACK DebugPrintHandler(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* rec = info->ExceptionRecord;
  if (rec->ExceptionCode == DBG_PRINTEXCEPTION_C && rec->NumberParameters >= 2) {
    size_t length = (size_t)rec->ExceptionInformation[0];
    const char* text = (const char*)rec->ExceptionInformation[1];
    if (text) {
      std::lock_guard<std::mutex> lock(g_debugMutex);
      if (length > 0 && text[length - 1] == '\0') --length;
      g_debugText.append(text, length);
    }
  }
  return EXCEPTION_CONTINUE_SEARCH;
}
}  // namespace

DebugOutputCapture::DebugOutputCapture() {
  std::lock_guard<std::mutex> lock(g_debugMutex);
  g_debugText.clear();
  ++g_debugCaptures;
  handler_ = AddVectoredExceptionHandler(1, DebugPrintHandler);
}

DebugOutputCapture::~DebugOutputCapture() {
  RemoveVectoredExceptionHandler(handler_);
  std::lock_guard<std::mutex> lock(g_debugMutex);
  --g_debugCaptures;
}

std::string DebugOutputCapture::text() const {
  std::lock_guard<std::mutex> lock(g_debugMutex);
  return g_debugText;
}

std::vector<std::string> DebugOutputCapture::lines() const {
  std::vector<std::string> out;
  for (const auto& w : SplitLines(FromUtf8(text()))) out.push_back(ToUtf8(w));
  return out;
}

void DebugOutputCapture::clear() {
  std::lock_guard<std::mutex> lock(g_debugMutex);
  g_debugText.clear();
}

std::string UnixPath(const std::wstring& path) {
  typedef char*(CDECL * ToUnix)(const wchar_t*);
  auto toUnix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  char* unix = toUnix ? toUnix(path.c_str()) : nullptr;
  if (!unix) return std::string();
  std::string out(unix);
  HeapFree(GetProcessHeap(), 0, unix);
  return out;
}

namespace {

// Runs a native program of the host; under Wine it is not waited for, so
// wait until path appears (or is gone).
bool RunNative(const wchar_t* program, std::wstring cmd, const std::wstring& path, bool appears) {
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  if (!CreateProcessW(program, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  for (int i = 0; i < 200; ++i) {
    if ((GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) == appears) return true;
    Sleep(25);
  }
  return false;
}

// The native path of a path that may not exist yet: its folder's, then its name.
std::wstring NativeName(const std::wstring& path) {
  size_t slash = path.find_last_of(L'\\');
  std::string folder = UnixPath(path.substr(0, slash));
  return folder.empty() ? std::wstring() : FromUtf8(folder + "/" + ToUtf8(path.substr(slash + 1)));
}

}  // namespace

namespace {

bool MakeLink(const std::wstring& link, const std::wstring& target, DWORD flags) {
  if (CreateSymbolicLinkW(link.c_str(), target.c_str(), flags) &&
      GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES)
    return true;
  std::wstring native = NativeName(link), nativeTarget = FromUtf8(UnixPath(target));
  return !native.empty() && !nativeTarget.empty() &&
         RunNative(L"Z:\\bin\\ln", L"ln -s " + QuoteArg(nativeTarget) + L" " + QuoteArg(native), link, true);
}

}  // namespace

bool MakeFolderLink(const std::wstring& link, const std::wstring& target) {
  return MakeLink(link, target, SYMBOLIC_LINK_FLAG_DIRECTORY);
}

bool MakeFileLink(const std::wstring& link, const std::wstring& target) { return MakeLink(link, target, 0); }

void RemoveFileLink(const std::wstring& link) {
  const std::wstring own = link + L".unlink";
  HANDLE file = CreateFileW(own.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  CloseHandle(file);
  if (MoveFileExW(own.c_str(), link.c_str(), MOVEFILE_REPLACE_EXISTING))
    DeleteFileW(link.c_str());
  else
    DeleteFileW(own.c_str());
}

void RemoveFolderLink(const std::wstring& link) {
  if (GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES || RemoveDirectoryW(link.c_str()) ||
      DeleteFileW(link.c_str()))
    return;
  std::wstring native = NativeName(link);
  if (!native.empty()) RunNative(L"Z:\\bin\\rm", L"rm " + QuoteArg(native), link, false);
}

RegistrySandbox::RegistrySandbox() {
  static unsigned long counter = 0;
  path_ = L"Software\\QzTests\\sandbox" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(++counter);
  RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &root_, nullptr);
  RegOverridePredefKey(HKEY_CURRENT_USER, root_);
}

RegistrySandbox::~RegistrySandbox() {
  RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
  RegCloseKey(root_);
  RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
  RegDeleteKeyW(HKEY_CURRENT_USER, path_.c_str());
}

bool RegistrySandbox::SetRaw(const std::wstring& key, const wchar_t* name, DWORD type, const void* data, DWORD size) {
  return RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, type, data, size) == ERROR_SUCCESS;
}

bool RegistrySandbox::SetDword(const std::wstring& key, const wchar_t* name, DWORD value) {
  return SetRaw(key, name, REG_DWORD, &value, sizeof value);
}

bool RegistrySandbox::SetText(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  return SetRaw(key, name, REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

void RegistrySandbox::DeleteValue(const std::wstring& key, const wchar_t* name) {
  RegDeleteKeyValueW(HKEY_CURRENT_USER, key.c_str(), name);
}

RegistrySandbox::Value RegistrySandbox::Get(const std::wstring& key, const wchar_t* name) {
  Value v;
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return v;
  BYTE data[64] = {};
  DWORD size = sizeof(data);
  if (RegQueryValueExW(h, name, nullptr, &v.type, data, &size) == ERROR_SUCCESS) {
    v.exists = true;
    v.size = size;
    memcpy(&v.dword, data, sizeof(DWORD));
  }
  RegCloseKey(h);
  return v;
}

bool RegistrySandbox::KeyExists(const std::wstring& key) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

std::wstring RegistrySandbox::KeyClass(const std::wstring& key) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return L"<none>";
  wchar_t cls[64] = {};
  DWORD n = 64;
  RegQueryInfoKeyW(h, cls, &n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  RegCloseKey(h);
  return cls;
}

bool ReadImageExports(const std::wstring& path, std::vector<ImageExport>* exports) {
  exports->clear();
  std::string image;
  if (!ReadFileBytes(path, &image)) return false;
  auto fits = [&](size_t offset, size_t size) { return offset <= image.size() && size <= image.size() - offset; };
  if (!fits(0, sizeof(IMAGE_DOS_HEADER))) return false;
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image.data());
  if (dos->e_magic != IMAGE_DOS_SIGNATURE || !fits(dos->e_lfanew, sizeof(IMAGE_NT_HEADERS64))) return false;
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(image.data() + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE || nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC) return false;
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (dir.VirtualAddress == 0) return false;
  const size_t sectionsAt = dos->e_lfanew + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                            nt->FileHeader.SizeOfOptionalHeader;
  const WORD sectionCount = nt->FileHeader.NumberOfSections;
  if (!fits(sectionsAt, sectionCount * sizeof(IMAGE_SECTION_HEADER))) return false;
  const auto* sections = reinterpret_cast<const IMAGE_SECTION_HEADER*>(image.data() + sectionsAt);
  // The file offset of an address, or npos.
  auto at = [&](DWORD rva, size_t size) -> size_t {
    for (WORD i = 0; i < sectionCount; ++i) {
      const IMAGE_SECTION_HEADER& s = sections[i];
      if (rva >= s.VirtualAddress && rva - s.VirtualAddress < s.SizeOfRawData) {
        size_t offset = size_t(rva - s.VirtualAddress) + s.PointerToRawData;
        return fits(offset, size) ? offset : std::string::npos;
      }
    }
    return std::string::npos;
  };
  size_t dirAt = at(dir.VirtualAddress, sizeof(IMAGE_EXPORT_DIRECTORY));
  if (dirAt == std::string::npos) return false;
  const auto* ed = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(image.data() + dirAt);
  if (ed->NumberOfFunctions > 65536 || ed->NumberOfNames > ed->NumberOfFunctions) return false;
  size_t functions = at(ed->AddressOfFunctions, ed->NumberOfFunctions * 4ull);
  size_t names = at(ed->AddressOfNames, ed->NumberOfNames * 4ull);
  size_t ordinals = at(ed->AddressOfNameOrdinals, ed->NumberOfNames * 2ull);
  if (functions == std::string::npos || (ed->NumberOfNames && (names == std::string::npos || ordinals == std::string::npos))) {
    return false;
  }
  std::vector<std::string> nameOf(ed->NumberOfFunctions);
  for (DWORD i = 0; i < ed->NumberOfNames; ++i) {
    DWORD nameRva = 0;
    WORD index = 0;
    memcpy(&nameRva, image.data() + names + i * 4, 4);
    memcpy(&index, image.data() + ordinals + i * 2, 2);
    size_t nameAt = at(nameRva, 1);
    if (index >= ed->NumberOfFunctions || nameAt == std::string::npos) return false;
    size_t end = image.find('\0', nameAt);
    if (end == std::string::npos) return false;
    nameOf[index] = image.substr(nameAt, end - nameAt);
  }
  for (DWORD i = 0; i < ed->NumberOfFunctions; ++i) {
    DWORD address = 0;
    memcpy(&address, image.data() + functions + i * 4, 4);
    if (address != 0) exports->push_back({ed->Base + i, nameOf[i]});
  }
  return true;
}

}  // namespace qztest
