#include "PureCall.h"

#include <windows.h>
#include <stdlib.h>

[[noreturn]] void PureCallHandler() {
  RaiseException(kPureCallException, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  for (;;) {
  }
}

namespace {
void __cdecl RuntimePureCall() { PureCallHandler(); }
}  // namespace

void InstallPureCallHandler() { _set_purecall_handler(RuntimePureCall); }

// g++ routes pure calls here rather than through the run time's handler.
extern "C" void __cxa_pure_virtual() { PureCallHandler(); }
