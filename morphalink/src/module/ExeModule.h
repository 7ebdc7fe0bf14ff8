// The module of the translation server: counts the locks that keep the
// process alive and ends it after an idle period.
#pragma once

#include <windows.h>

#include <atomic>

#include "classlib/ServerModule.h"

class CExeModule : public classlib::LocalServerModule {
 public:
  static constexpr DWORD kIdleTimeMs = 5000;
  static constexpr DWORD kPauseAfterRevokeMs = 1000;

  explicit CExeModule(DWORD idleTimeMs = kIdleTimeMs);
  ~CExeModule() override;

  // When the count drops to zero: sets the activity flag and signals the
  // shutdown event.
  LONG Unlock() override;

  // Creates the shutdown event and the monitor thread.
  bool StartMonitor();
  // Body of the monitor thread: returns once it has posted the quit message
  // to the main thread.
  void MonitorShutdown();

  DWORD dwThreadID = 0;  // the main thread, which receives the quit message

 private:
  void SignalShutdownEvent();

  DWORD idleTimeMs_;
  HANDLE hEventShutdown_ = nullptr;
  CRITICAL_SECTION eventLock_;  // the event handle against its closing
  std::atomic<bool> bActivity_{false};
};

DWORD WINAPI MonitorProc(void* module);

extern CExeModule _Module;
