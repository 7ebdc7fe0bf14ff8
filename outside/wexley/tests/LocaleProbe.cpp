// A locale library with code: when its entry point runs it leaves a mark in
// the process environment, which data-only loading must never do.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) SetEnvironmentVariableW(L"QZ_LOCALE_PROBE_RAN", L"1");
  return TRUE;
}
