#include "PureCall.h"

#include <windows.h>
#include <stdlib.h>

void PureCallHandler() {
  RaiseException(kPureCallException, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  // Not reached. A loop the compiler cannot prove endless keeps it from
  // treating this and its callers as noreturn.
  volatile bool waiting = true;
  while (waiting) Sleep(INFINITE);
}

namespace {
void __cdecl RuntimePureCall() { PureCallHandler(); }
}  // namespace

void InstallPureCallHandler() {
  _set_purecall_handler(RuntimePureCall);
  // The import library's entry keeps its own handler; the system run time's
  // _purecall reads the one set through its own export, where it has one.
  using SetHandler = _purecall_handler(__cdecl*)(_purecall_handler);
  if (HMODULE runtime = GetModuleHandleW(L"msvcrt.dll")) {
    auto set = reinterpret_cast<SetHandler>(GetProcAddress(runtime, "_set_purecall_handler"));
    if (set) set(RuntimePureCall);
  }
}

// g++ routes pure calls here rather than through the run time's handler.
extern "C" void __cxa_pure_virtual() { PureCallHandler(); }
