#include "PathRules.h"

namespace qzpaths {

bool IsFullPathBelowRoot(const std::wstring& given) {
  std::wstring path = given;
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  while (path.size() > 1 && path.back() == L'\\') path.pop_back();
  size_t rest;
  if (path.size() >= 3 && ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
      path[1] == L':' && path[2] == L'\\') {
    rest = 3;
  } else if (path.size() > 2 && path[0] == L'\\' && path[1] == L'\\') {
    if (path[2] == L'?' || path[2] == L'.') return false;
    size_t server = path.find(L'\\', 2);
    if (server == std::wstring::npos) return false;
    size_t share = path.find(L'\\', server + 1);
    if (share == std::wstring::npos) return false;
    if (server == 2 || share == server + 1) return false;
    for (size_t i = 2; i < share; ++i)
      if (path[i] == L':' ) return false;
    rest = share + 1;
  } else {
    return false;
  }
  if (rest >= path.size()) return false;  // the root itself
  size_t start = rest;
  for (;;) {
    size_t end = path.find(L'\\', start);
    std::wstring part = path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    if (part.empty() || part == L"." || part == L"..") return false;
    if (part.back() == L'.' || part.back() == L' ') return false;
    if (part.find_first_of(L":*?\"<>|") != std::wstring::npos) return false;
    if (end == std::wstring::npos) return true;
    start = end + 1;
  }
}

}  // namespace qzpaths
