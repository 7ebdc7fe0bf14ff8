#include "ExeModule.h"

CExeModule::CExeModule(DWORD idleTimeMs) : idleTimeMs_(idleTimeMs) {
  InitializeCriticalSection(&eventLock_);
}

CExeModule::~CExeModule() {
  if (hEventShutdown_) CloseHandle(hEventShutdown_);
  DeleteCriticalSection(&eventLock_);
}

LONG CExeModule::Unlock() {
  LONG count = --lockCount_;
  if (count == 0) {
    bActivity_.store(true);
    SignalShutdownEvent();
  }
  return count;
}

void CExeModule::SignalShutdownEvent() {
  EnterCriticalSection(&eventLock_);
  if (hEventShutdown_) SetEvent(hEventShutdown_);
  LeaveCriticalSection(&eventLock_);
}

bool CExeModule::StartMonitor() {
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!event) return false;
  EnterCriticalSection(&eventLock_);
  hEventShutdown_ = event;
  LeaveCriticalSection(&eventLock_);
  HANDLE thread = CreateThread(nullptr, 0, MonitorProc, this, 0, nullptr);
  if (!thread) return false;
  CloseHandle(thread);
  return true;
}

void CExeModule::MonitorShutdown() {
  for (;;) {
    WaitForSingleObject(hEventShutdown_, INFINITE);
    DWORD wait;
    do {
      bActivity_.store(false);
      wait = WaitForSingleObject(hEventShutdown_, idleTimeMs_);
    } while (wait == WAIT_OBJECT_0);
    if (bActivity_.load() || GetLockCount() != 0) continue;
    // Stop creation first, then look at the count once more: a creation that
    // took its lock before the flag was set is seen here and keeps the
    // process; one that comes later is refused by the class factory.
    SetStopping(true);
    if (GetLockCount() == 0) break;
    SetStopping(false);
  }
  EnterCriticalSection(&eventLock_);
  CloseHandle(hEventShutdown_);
  hEventShutdown_ = nullptr;
  LeaveCriticalSection(&eventLock_);
  PostThreadMessageW(dwThreadID, WM_QUIT, 0, 0);
}

DWORD WINAPI MonitorProc(void* module) {
  static_cast<CExeModule*>(module)->MonitorShutdown();
  return 0;
}
