// Failure reports: one line per failure on the debugger output, and with the
// per-user DEBUG value "WEXLEY_ERROR_LOG" set, appended to a log file.
#include <cstdio>

#include "ErrorTrace.h"
#include "Internal.h"
#include "ProductUserValues.h"
#include "Wexley.h"

namespace {

void AppendToLog(const char* line) {
  DWORD enabled = 0;
  if (!qzuser::ReadDword(qzuser::ProductKey(L"DEBUG"), L"WEXLEY_ERROR_LOG", &enabled) || enabled == 0) return;
  wchar_t temp[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  if (n == 0 || n > MAX_PATH) return;
  std::wstring path = std::wstring(temp) + L"wexley-errors.log";
  HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, line, static_cast<DWORD>(strlen(line)), &written, nullptr);
  CloseHandle(file);
}

}  // namespace

extern "C" HRESULT HRerrEx(int, const void*, HRESULT hr, int, const char* file, int line, const char* function) {
  char text[1024];
  snprintf(text, sizeof text, "%s(%d): %s: HRESULT 0x%08lX\r\n", file ? file : "?", line,
           function ? function : "?", static_cast<unsigned long>(hr));
  OutputDebugStringA(text);
  AppendToLog(text);
  return hr;
}

// The shared code's failure hook, in this library.
void QzTraceError(HRESULT hr, const char* file, int line, const char* function) {
  HRerrEx(0, nullptr, hr, 0, file, line, function);
}
