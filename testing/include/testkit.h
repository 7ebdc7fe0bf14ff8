// Support for the test programs: the build's folders, child processes with
// captured output, scratch folders and text conversion.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

#include "Utf8Text.h"

namespace qztest {

// Folder of the product's programs and libraries (the installation).
std::wstring BinDir();
// Folder of the test programs, doubles and fixture makers.
std::wstring TestBinDir();
// BinDir() + "\" + name.
std::wstring ProgramPath(const std::wstring& name);
std::wstring TestProgramPath(const std::wstring& name);

struct ProcessResult {
  DWORD exitCode = 0xFFFFFFFF;
  bool timedOut = false;
  std::string out;  // standard output bytes
  std::string err;  // standard error bytes
  std::wstring errText() const;  // standard error read as UTF-8
  std::wstring outText() const;
};

struct RunOptions {
  std::wstring cwd;                 // empty: the caller's
  DWORD timeoutMs = 60000;
  std::vector<std::wstring> env;    // extra NAME=value entries
  int showWindow = -1;              // the show command to start with; -1: none given
};

// The caller's environment with the extra NAME=value entries in place of
// their names' values, as CreateProcessW takes it; empty for no extras.
std::vector<wchar_t> EnvironmentBlock(const std::vector<std::wstring>& extra);

// A monotonic clock in seconds, for the benchmarks.
double Seconds();

// Quotes one argument by the rules CommandLineToArgvW reads.
std::wstring QuoteArg(const std::wstring& arg);
// Starts exe with the arguments as a separate process, waits for it and
// collects its exit code, standard output and standard error.
ProcessResult RunProcess(const std::wstring& exe, const std::vector<std::wstring>& args,
                         const RunOptions& options = RunOptions());

// A fresh folder under the temporary folder, removed with its contents.
class ScratchDir {
 public:
  explicit ScratchDir(const std::wstring& hint = L"t");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::wstring& path() const { return path_; }
  std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }
 private:
  std::wstring path_;
};

void RemoveTree(const std::wstring& path);
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);
bool ReadFileBytes(const std::wstring& path, std::string* bytes);
bool FileExists(const std::wstring& path);
// The names in a folder that match the pattern (no "." or ".."), sorted.
std::vector<std::wstring> FolderNames(const std::wstring& folder, const wchar_t* pattern = L"*");
bool CopyToFolder(const std::wstring& file, const std::wstring& folder);

// Lines of a text, CR LF or LF separated, without their ends.
std::vector<std::wstring> SplitLines(const std::wstring& text);

// Captures OutputDebugString output of this process while alive.
class DebugOutputCapture {
 public:
  DebugOutputCapture();
  ~DebugOutputCapture();
  std::vector<std::string> lines() const;
  std::string text() const;
  void clear();
 private:
  void* handler_;
};

// The host's own path of a path under Wine, or empty where there is none.
std::string UnixPath(const std::wstring& path);
// A link to a folder. Wine's CreateSymbolicLinkW reports success without
// making one; there a native symbolic link stands in, which Wine follows.
bool MakeFolderLink(const std::wstring& link, const std::wstring& target);
// Removes a folder link without following it (the platform's removal of a
// native link fails, and a tree removal would follow it).
void RemoveFolderLink(const std::wstring& link);
// A link to an existing file, made as MakeFolderLink makes one. Under Wine it
// shows as a plain file, and deleting it deletes its target.
bool MakeFileLink(const std::wstring& link, const std::wstring& target);
// Removes a file link (a dangling one too) without touching its target: an
// empty file is moved onto its name and deleted.
void RemoveFileLink(const std::wstring& link);

// A private HKEY_CURRENT_USER for the life of the object: the process's HKCU
// is redirected to a fresh key, which is deleted afterwards. The static
// helpers work on the current HKCU, so on the sandbox while one is alive.
class RegistrySandbox {
 public:
  RegistrySandbox();
  ~RegistrySandbox();
  RegistrySandbox(const RegistrySandbox&) = delete;
  RegistrySandbox& operator=(const RegistrySandbox&) = delete;

  // Each creates the key where it is missing.
  static bool SetRaw(const std::wstring& key, const wchar_t* name, DWORD type, const void* data, DWORD size);
  static bool SetDword(const std::wstring& key, const wchar_t* name, DWORD value);
  static bool SetText(const std::wstring& key, const wchar_t* name, const std::wstring& value);
  static void DeleteValue(const std::wstring& key, const wchar_t* name);

  struct Value {
    bool exists = false;
    DWORD type = 0;
    DWORD size = 0;
    DWORD dword = 0;  // the first four bytes of the data
  };
  static Value Get(const std::wstring& key, const wchar_t* name);
  static bool KeyExists(const std::wstring& key);
  // The key's class string, or "<none>" where the key is missing.
  static std::wstring KeyClass(const std::wstring& key);

 private:
  std::wstring path_;
  HKEY root_ = nullptr;
};

// One entry of a PE image's export table; name empty for an entry exported
// by ordinal alone.
struct ImageExport {
  DWORD ordinal = 0;
  std::string name;
  bool operator==(const ImageExport& o) const { return ordinal == o.ordinal && name == o.name; }
};
// Every export of the image file at path, in ordinal order; false when the
// file cannot be read, is no 64-bit image, has no export table or a damaged
// one.
bool ReadImageExports(const std::wstring& path, std::vector<ImageExport>* exports);

}  // namespace qztest
