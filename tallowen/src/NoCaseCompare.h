// Name order of the generator's maps: the letters A to Z fold to a to z, then
// the UTF-16 code units compare as unsigned numbers.
#pragma once
#include <string>

inline int AsciiNoCaseCompare(const wchar_t* a, const wchar_t* b) {
  for (;; ++a, ++b) {
    unsigned ca = static_cast<unsigned>(*a), cb = static_cast<unsigned>(*b);
    if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
    if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

struct NoCaseLess {
  bool operator()(const std::wstring& a, const std::wstring& b) const {
    return AsciiNoCaseCompare(a.c_str(), b.c_str()) < 0;
  }
};
