// Paths that name no disk file, for the tests of the readers and writers
// that must refuse them at once: a named pipe made here that nobody reads or
// writes (a read or a large write on it waits for good on every machine),
// NUL, COM1 where it opens (a fresh Wine prefix maps it to a serial port,
// whose reads wait with the default time-outs) and CONIN$.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qztest {

// A named pipe of this process, never connected to, read or written on its
// side. Each open of its name by a client takes one of its instances.
class SilentPipe {
 public:
  // The pipe's name is \\.\pipe\qz-<hint>-<process>-<n>, followed by "\" and
  // leaf when one is given: a pipe's name may hold separators, so the pipe
  // then stands where a file of that "folder" would.
  explicit SilentPipe(const std::wstring& hint = L"pipe", const std::wstring& leaf = L"", int instances = 16);
  ~SilentPipe();
  SilentPipe(const SilentPipe&) = delete;
  SilentPipe& operator=(const SilentPipe&) = delete;
  const std::wstring& path() const { return path_; }
  // The name less its leaf.
  const std::wstring& folder() const { return folder_; }
  bool ok() const { return !instances_.empty(); }

 private:
  std::wstring path_, folder_;
  std::vector<HANDLE> instances_;
};

struct DevicePath {
  std::wstring name;  // for the test's messages
  std::wstring path;
  std::shared_ptr<SilentPipe> pipe;  // the pipe row's own pipe
};

// The table: a new pipe (with the leaf, when given), NUL, COM1 where it
// opens, and CONIN$. Each call makes its own pipe.
std::vector<DevicePath> DevicePaths(const std::wstring& leaf = L"");

// Ends this process with a message when the scope is not left within ms, so
// that a call which waits for good fails its test program rather than
// hanging the run. onTimeout runs first (to end a server that is stuck).
class Deadline {
 public:
  Deadline(const std::wstring& what, DWORD ms, std::function<void()> onTimeout = {});
  ~Deadline();
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

 private:
  static DWORD WINAPI Watch(void* self);
  std::wstring what_;
  DWORD ms_;
  std::function<void()> onTimeout_;
  HANDLE left_ = nullptr;
  HANDLE thread_ = nullptr;
};

}  // namespace qztest
