// Registration of schema files with the property system, by full path, and
// their removal by file name.
#include <windows.h>
#include <propsys.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cstdlib>
#include <cwctype>
#include <string>
#include <vector>

#include "DiskFile.h"
#include "ErrorTrace.h"
#include "PropertySchemaKey.h"
#include "TallowenSteps.h"

namespace {

constexpr DWORD kDeviceBufferChars = MAX_PATH;
constexpr DWORD kValueBufferChars = 256;

void NotifyShell() { SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr); }

// The path to register: a SUBST drive's letter is replaced by the folder it
// maps to.
std::wstring ResolveSubstDrive(const std::wstring& full) {
  if (full.size() < 2 || full[1] != L':') return full;
  wchar_t drive[3] = {full[0], L':', 0};
  wchar_t device[kDeviceBufferChars] = {};
  DWORD n = QueryDosDeviceW(drive, device, kDeviceBufferChars);
  if (n == 0 || n > kDeviceBufferChars) return full;
  device[kDeviceBufferChars - 1] = 0;
  size_t length = wcsnlen(device, kDeviceBufferChars);
  if (length < 6 || wcsncmp(device, L"\\??\\", 4) != 0 || !iswalpha(device[4]) || device[5] != L':') return full;
  return std::wstring(device + 4, length - 4) + full.substr(2);
}

// A REG_SZ value that fits the buffer with its terminator: the rule by which
// the registrations to remove are found. (The property system itself, and
// the tests' reader that stands for it, read longer values too; a
// registration this rule passes over is left in place.)
bool ReadText(HKEY key, const wchar_t* name, wchar_t (&buffer)[kValueBufferChars]) {
  DWORD type = 0;
  DWORD bytes = sizeof(buffer);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes) != ERROR_SUCCESS) {
    return false;
  }
  if (type != REG_SZ || bytes % sizeof(wchar_t) != 0) return false;
  size_t units = bytes / sizeof(wchar_t);
  if (units > 0 && buffer[units - 1] == 0) return true;
  if (units >= kValueBufferChars) return false;  // no room for the terminator
  buffer[units] = 0;
  return true;
}

std::vector<std::wstring> RegisteredPathsNamed(const wchar_t* fileName) {
  std::vector<std::wstring> paths;
  HKEY schemas = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPropertySchemaKey, 0, KEY_ENUMERATE_SUB_KEYS, &schemas) != ERROR_SUCCESS) {
    return paths;
  }
  wchar_t buffer[kValueBufferChars];
  for (DWORD index = 0;; ++index) {
    DWORD chars = kValueBufferChars;
    if (RegEnumKeyExW(schemas, index, buffer, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY entry = nullptr;
    if (RegOpenKeyExW(schemas, buffer, 0, KEY_QUERY_VALUE, &entry) != ERROR_SUCCESS) continue;
    if (ReadText(entry, L"URI", buffer) && StrCmpIW(buffer, fileName) == 0 && ReadText(entry, nullptr, buffer)) {
      paths.push_back(buffer);
    }
    RegCloseKey(entry);
  }
  RegCloseKey(schemas);
  return paths;
}

}  // namespace

HRESULT RegisterPropertySchema(const wchar_t* schemaPath) {
  if (!schemaPath) {
    QZ_TRACE_ERROR(E_INVALIDARG, "RegisterPropertySchema");
    return E_INVALIDARG;
  }
  wchar_t* full = _wfullpath(nullptr, schemaPath, 0);
  if (!full) {
    QZ_TRACE_ERROR(E_INVALIDARG, "RegisterPropertySchema");
    return E_INVALIDARG;
  }
  std::wstring path = ResolveSubstDrive(full);
  free(full);
  // The property system reads the schema itself: a device or a pipe is not
  // handed to it.
  HRESULT hr = qzio::NamesDeviceOrPipe(path.c_str()) ? HRESULT_FROM_WIN32(qzio::kNotADiskFile)
                                                      : PSRegisterPropertySchema(path.c_str());
  NotifyShell();
  return hr;
}

HRESULT UnregisterPropertySchema(const wchar_t* schemaPath) {
  if (!schemaPath) return E_INVALIDARG;
  const wchar_t* slash = wcsrchr(schemaPath, L'\\');
  const wchar_t* fileName = slash ? slash + 1 : schemaPath;
  std::vector<std::wstring> paths = RegisteredPathsNamed(fileName);
  HRESULT last = S_OK;
  for (const std::wstring& path : paths) {
    HRESULT hr = PSUnregisterPropertySchema(path.c_str());
    if (FAILED(hr)) last = hr;
  }
  NotifyShell();
  if (paths.empty()) return S_FALSE;
  return last;
}
