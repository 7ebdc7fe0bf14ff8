#include "devicepaths.h"

#include <atomic>
#include <cstdio>

namespace qztest {

SilentPipe::SilentPipe(const std::wstring& hint, const std::wstring& leaf, int instances) {
  static std::atomic<int> counter{0};
  folder_ = L"\\\\.\\pipe\\qz-" + hint + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(counter++);
  path_ = leaf.empty() ? folder_ : folder_ + L"\\" + leaf;
  for (int i = 0; i < instances; ++i) {
    HANDLE h = CreateNamedPipeW(path_.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT,
                                PIPE_UNLIMITED_INSTANCES, 0, 0, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) break;
    instances_.push_back(h);
  }
}

SilentPipe::~SilentPipe() {
  for (HANDLE h : instances_) CloseHandle(h);
}

std::vector<DevicePath> DevicePaths(const std::wstring& leaf) {
  auto pipe = std::make_shared<SilentPipe>(L"device", leaf);
  std::vector<DevicePath> paths = {{L"named pipe", pipe->path(), pipe}, {L"NUL", L"NUL", nullptr}};
  HANDLE port = CreateFileW(L"COM1", 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (port != INVALID_HANDLE_VALUE) {
    CloseHandle(port);
    paths.push_back({L"COM1", L"COM1", nullptr});
  }
  paths.push_back({L"CONIN$", L"CONIN$", nullptr});
  return paths;
}

Deadline::Deadline(const std::wstring& what, DWORD ms, std::function<void()> onTimeout)
    : what_(what), ms_(ms), onTimeout_(std::move(onTimeout)) {
  left_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  thread_ = CreateThread(nullptr, 0, Watch, this, 0, nullptr);
}

Deadline::~Deadline() {
  SetEvent(left_);
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  CloseHandle(left_);
}

DWORD WINAPI Deadline::Watch(void* self) {
  Deadline& d = *static_cast<Deadline*>(self);
  if (WaitForSingleObject(d.left_, d.ms_) == WAIT_OBJECT_0) return 0;
  fprintf(stderr, "DEADLINE: %ls still runs after %lu ms; the test program ends here.\n", d.what_.c_str(), d.ms_);
  fflush(stderr);
  if (d.onTimeout_) d.onTimeout_();
  TerminateProcess(GetCurrentProcess(), 124);
  return 0;
}

}  // namespace qztest
