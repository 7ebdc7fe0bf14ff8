// Per-user values under the product's version root.
#include "ProductUserValues.h"
#include "Wexley.h"

namespace {
const wchar_t* CommonKeyName(int global) { return global == 1 ? L"Global" : L"General"; }
}  // namespace

extern "C" int JGetQuarlinCommonCurrentUserDWORD(DWORD* value, const wchar_t* name, int global) {
  if (!value || !name) return 1;
  return qzuser::ReadDword(qzuser::ProductKey(CommonKeyName(global)), name, value) ? 0 : 1;
}

extern "C" int JGetQuarlinCommonCurrentUserDWORDEx(DWORD* value, const wchar_t* name, int global, bool, int) {
  return JGetQuarlinCommonCurrentUserDWORD(value, name, global);
}

extern "C" int JGetQuarlinCommonCurrentUserValue(wchar_t* buffer, const wchar_t* name, int global) {
  if (!buffer || !name) return 1;
  return qzuser::ReadText(qzuser::ProductKey(CommonKeyName(global)), name, buffer, 2048) ? 0 : 1;
}

extern "C" int JGetQuarlinPreferenceDWORD(const wchar_t* name, DWORD* value, const wchar_t* subkey, int) {
  if (!value || !name) return 1;
  return qzuser::ReadDword(qzuser::ProductKey(subkey), name, value) ? 0 : 1;
}
