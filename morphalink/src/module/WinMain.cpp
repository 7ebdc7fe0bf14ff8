// Entry point of the translation server.
#include <windows.h>
#include <ole2.h>

#include "CommandLine.h"
#include "ExeModule.h"
#include "MessageResources.h"
#include "PureCall.h"
#include "ResourceIds.h"
#include "TranslatorClasses.h"

CExeModule _Module;

namespace {

HRESULT RegisterAll() {
  _Module.UpdateRegistryFromResource(IDR_MORPHALINK, true);
  return _Module.RegisterServer();
}

HRESULT UnregisterAll() {
  _Module.UpdateRegistryFromResource(IDR_MORPHALINK, false);
  return _Module.UnregisterServer();
}

int Serve() {
  _Module.StartMonitor();
  _Module.RegisterClassObjects(CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  _Module.RevokeClassObjects();
  Sleep(CExeModule::kPauseAfterRevokeMs);
  return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  InstallPureCallHandler();
  const wchar_t* commandLine = GetCommandLineW();
  AttachMessageResources(instance);
  CoInitialize(nullptr);
  _Module.Init(ObjectMap, instance, &LIBID_MORPHALINKLib);
  _Module.dwThreadID = GetCurrentThreadId();

  int exitCode;
  switch (ScanCommandLine(commandLine)) {
    case ServerAction::Unregister:
      exitCode = UnregisterAll();
      break;
    case ServerAction::Register:
      exitCode = RegisterAll();
      break;
    default:
      exitCode = Serve();
      break;
  }

  _Module.Term();
  CoUninitialize();
  return exitCode;
}
