#include "ConversionServices.h"

#include <clocale>
#include <cwchar>
#include <string>
#include <vector>

#include "DiskFile.h"

namespace {

// One locale field: a 64-character buffer, or one of the answer's own size.
std::wstring LocaleField(LCID locale, LCTYPE type) {
  int length = GetLocaleInfoW(locale, type, nullptr, 0);
  if (length <= 0) return std::wstring();
  wchar_t small[64];
  std::vector<wchar_t> large;
  wchar_t* buffer = small;
  if (length > 64) {
    large.resize(static_cast<size_t>(length));
    buffer = large.data();
  }
  if (GetLocaleInfoW(locale, type, buffer, length) <= 0) return std::wstring();
  buffer[length - 1] = L'\0';
  return std::wstring(buffer);
}

// The identity of the disk file at path: volume serial and file index.
bool FileIdentity(const wchar_t* path, BY_HANDLE_FILE_INFORMATION& info) {
  HANDLE file = qzio::OpenDiskFile(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS);
  if (file == INVALID_HANDLE_VALUE) return false;
  BOOL ok = GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  return ok != FALSE;
}

// What the names tell without opening the files (an open and the identity's
// query cost a hundred times more): two files that are not both there, or
// whose sizes or last writes differ, are not one. A link tells its own size
// and times, not its target's: it may be either file.
bool MayBeOneFile(const wchar_t* first, const wchar_t* second) {
  WIN32_FILE_ATTRIBUTE_DATA a, b;
  if (!GetFileAttributesExW(first, GetFileExInfoStandard, &a) ||
      !GetFileAttributesExW(second, GetFileExInfoStandard, &b))
    return false;
  if ((a.dwFileAttributes | b.dwFileAttributes) & FILE_ATTRIBUTE_REPARSE_POINT) return true;
  return a.nFileSizeHigh == b.nFileSizeHigh && a.nFileSizeLow == b.nFileSizeLow &&
         CompareFileTime(&a.ftLastWriteTime, &b.ftLastWriteTime) == 0;
}

}  // namespace

bool NameTheSameFile(const wchar_t* first, const wchar_t* second) {
  BY_HANDLE_FILE_INFORMATION a, b;
  if (!first || !second || !MayBeOneFile(first, second) || !FileIdentity(first, a) || !FileIdentity(second, b))
    return false;
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

bool ProfileReaderTakesPath(const wchar_t* path) {
  if (!path || !*path) return true;
  DWORD needed = GetFullPathNameW(path, 0, nullptr, nullptr);  // terminator included
  return needed == 0 || needed <= MAX_PATH;
}

HRESULT CopyBstrArgument(BSTR bstr, GUserText& text) {
  if (!bstr) return E_INVALIDARG;
  text = static_cast<const wchar_t*>(bstr);
  return S_OK;
}

bool AnsiToWide(const char* narrow, wchar_t* wide) {
  if (!narrow || !wide) return false;
  wide[0] = L'\0';
  if (!narrow[0]) return true;
  int length = MultiByteToWideChar(CP_ACP, 0, narrow, -1, nullptr, 0);
  if (length <= 0) return true;
  std::vector<wchar_t> whole(static_cast<size_t>(length));
  if (MultiByteToWideChar(CP_ACP, 0, narrow, -1, whole.data(), length) <= 0) return true;
  size_t kept = wcsnlen(whole.data(), static_cast<size_t>(length));
  if (kept > static_cast<size_t>(kWideTextSize - 1)) {
    kept = kWideTextSize - 1;
    // Never keep half of a surrogate pair.
    if (whole[kept - 1] >= 0xD800 && whole[kept - 1] <= 0xDBFF) --kept;
  }
  std::wmemcpy(wide, whole.data(), kept);
  wide[kept] = L'\0';
  return true;
}

GUserText RuntimeLocaleName(LCID locale) {
  std::wstring language = LocaleField(locale, LOCALE_SENGLANGUAGE);
  std::wstring country = LocaleField(locale, LOCALE_SENGCOUNTRY);
  std::wstring codePage = LocaleField(locale, LOCALE_IDEFAULTANSICODEPAGE);
  if (language.empty() && country.empty() && codePage.empty()) return GUserText();
  std::wstring name = language + L"_" + country + L"." + codePage;
  return GUserText(name.c_str());
}

void SetRuntimeLocaleFromThread() {
  GUserText name = RuntimeLocaleName(GetThreadLocale());
  if (static_cast<const wchar_t*>(name)[0]) _wsetlocale(LC_ALL, name);  // a refused name keeps the locale
  ForceNumericLocaleC();
}

void ForceNumericLocaleC() {
  const lconv* conventions = localeconv();
  if (!conventions || !conventions->decimal_point || conventions->decimal_point[0] != '.')
    _wsetlocale(LC_NUMERIC, L"C");
}
