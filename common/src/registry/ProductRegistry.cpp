#include "ProductRegistry.h"

#include <cwchar>

#include "RegistryQueryCaches.h"
#include "RegistryWords.h"

const wchar_t* const kRegistryWords[8] = {
    L"SOFTWARE\\Brindlow", L"DEBUG",  L"\\",
    L"Quarlin",            L"LOGGING", L"SYSTEM",
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\", L"Vistrel Server",
};

namespace {

const int kKeyTextUnits = 260;

struct KeyText {
  wchar_t text[kKeyTextUnits];
};

KeyText g_root, g_versionRoot, g_general, g_global, g_debug;

// Appends as much of 'part' as fits, always terminated.
void Append(KeyText& key, const wchar_t* part) {
  size_t used = wcslen(key.text);
  size_t room = kKeyTextUnits - 1 - used;
  size_t n = wcslen(part);
  if (n > room) n = room;
  wmemcpy(key.text + used, part, n);
  key.text[used + n] = 0;
}

const wchar_t* BuildOn(KeyText& key, const wchar_t* base, const wchar_t* last) {
  if (key.text[0] == 0) {
    Append(key, base);
    Append(key, kRegistryWords[kWordSeparator]);
    Append(key, last);
  }
  return key.text;
}

}  // namespace

const wchar_t* GetProductRegistryRoot() { return BuildOn(g_root, L"Software\\Brindlow", kRegistryWords[kWordProduct]); }
const wchar_t* GetProductVersionRoot() { return BuildOn(g_versionRoot, GetProductRegistryRoot(), L"Version 221"); }
const wchar_t* GetProductGeneralKey() { return BuildOn(g_general, GetProductVersionRoot(), L"General"); }
const wchar_t* GetProductGlobalKey() { return BuildOn(g_global, GetProductVersionRoot(), L"Global"); }
const wchar_t* GetProductDebugKey() { return BuildOn(g_debug, GetProductVersionRoot(), kRegistryWords[kWordDebug]); }

int SetUserPreferenceDword(DWORD value, const wchar_t* valueName, int global) {
  const wchar_t* key = global == 1 ? GetProductGlobalKey() : GetProductGeneralKey();
  DWORD result = 0;
  LONG written = ERROR_SUCCESS;
  int status = AccessRegistryDword(valueName, value, key, &result, 1, 1, HKEY_CURRENT_USER, &written);
  if (status != 0 || written != ERROR_SUCCESS) return 1;
  return 0;
}
