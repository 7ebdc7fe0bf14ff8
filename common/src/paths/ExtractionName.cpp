#include "ExtractionName.h"

namespace qzsettings {

size_t ExtractionFolderLength(const wchar_t* archive, size_t length) {
  size_t name = length;
  while (name > 0 && archive[name - 1] != L'\\' && archive[name - 1] != L'/' && archive[name - 1] != L':') --name;
  // The name as Windows opens it: without its trailing dots and blanks.
  while (length > name && (archive[length - 1] == L'.' || archive[length - 1] == L' ')) --length;
  size_t dot = length;
  while (dot > name && archive[dot - 1] != L'.') --dot;
  if (dot == name) return 0;  // no "." in the name
  size_t end = dot - 1;       // the last "." itself
  while (end > name && (archive[end - 1] == L'.' || archive[end - 1] == L' ')) --end;
  return end > name ? end : 0;
}

}  // namespace qzsettings
