#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) OutputDebugStringA("cobbleton.dll: process attach\r\n");
  if (reason == DLL_PROCESS_DETACH) OutputDebugStringA("cobbleton.dll: process detach\r\n");
  return TRUE;
}
