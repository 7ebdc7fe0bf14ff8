// Locale resource libraries: numbered texts and dialog templates, mapped as
// data so that no code of theirs ever runs.
#include "Internal.h"
#include "Wexley.h"

extern "C" HMODULE AttachLocaleResDLL(HMODULE caller, const wchar_t* fileName, int, int, int) {
  if (!fileName || !*fileName) return nullptr;
  std::wstring folder = wexley::ModuleFolder(caller);
  if (folder.empty()) return nullptr;
  std::wstring path = folder + L"\\" + fileName;
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return nullptr;
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
}
