// Enters the pure-call path that g++ emits into method tables, with the
// server's handler installed, and reports the exception that reaches the
// top: "code flags" on standard output, the code as exit code.
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "PureCall.h"

extern "C" void __cxa_pure_virtual();

namespace {

LONG WINAPI Report(EXCEPTION_POINTERS* info) {
  printf("%08lx %lu\n", static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode),
         static_cast<unsigned long>(info->ExceptionRecord->ExceptionFlags));
  fflush(stdout);
  ExitProcess(info->ExceptionRecord->ExceptionCode);
}

}  // namespace

int main() {
  InstallPureCallHandler();
  SetUnhandledExceptionFilter(Report);
  __cxa_pure_virtual();
  printf("returned\n");
  return 0;
}
