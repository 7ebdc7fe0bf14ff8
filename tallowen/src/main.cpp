#include <windows.h>
#include <comdef.h>

#include "CommandLine.h"
#include "ErrorOutput.h"

int wmain(int argc, wchar_t** argv) {
  try {
    return RunTallowen(argc, argv);
  } catch (const _com_error& e) {
    HRESULT hr = e.Error();
    WriteErrorLine(L"Error: " + HResultText(hr));
    return hr == E_ACCESSDENIED ? 5 : 13;
  }
}
