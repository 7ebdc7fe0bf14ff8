#include "ServerClient.h"

#include "testkit.h"

namespace morphalink_test {

DWORD RunServerSwitch(const std::wstring& arguments) {
  std::wstring exe = qztest::ProgramPath(L"Morphalink.exe");
  std::wstring line = qztest::QuoteArg(exe) + L" " + arguments;
  STARTUPINFOW startup = {sizeof(startup)};
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process))
    return ~0u;
  DWORD code = ~0u;
  if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &code);
  } else {
    TerminateProcess(process.hProcess, ~0u);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

}  // namespace morphalink_test
