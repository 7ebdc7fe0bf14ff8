#include "Internal.h"
#include "Wexley.h"

namespace wexley {

HMODULE SelfModule() {
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&SelfModule), &self);
  return self;
}

std::wstring ModuleFolder(HMODULE module) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(module, &path[0], static_cast<DWORD>(path.size()));
    if (n == 0) return std::wstring();
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    if (path.size() >= 32768) return std::wstring();
    path.resize(path.size() * 2);
  }
  size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return std::wstring();
  path.resize(slash);
  return path;
}

std::wstring InstallFolder() { return ModuleFolder(SelfModule()); }

}  // namespace wexley

extern "C" HRESULT JGetQuarlinInstallPath(GUserText* path) {
  if (!path) return E_POINTER;
  std::wstring folder = wexley::InstallFolder();
  if (folder.empty()) return E_FAIL;
  *path = folder.c_str();
  return S_OK;
}
