// Support for the test programs: the build's folders, child processes with
// captured output, scratch folders and text conversion.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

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
};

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
bool CopyToFolder(const std::wstring& file, const std::wstring& folder);

std::string ToUtf8(const std::wstring& text);
std::wstring FromUtf8(const std::string& text);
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

}  // namespace qztest
