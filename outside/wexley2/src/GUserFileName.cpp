#include "GUserFileName.h"

GUserFileName::GUserFileName() {}
GUserFileName::GUserFileName(const GUserText& text) : GUserText(text) {}
GUserFileName::GUserFileName(const wchar_t* text) : GUserText(text) {}
GUserFileName::~GUserFileName() {}

GUserText GUserFileName::Extension(int withDot) const {
  const wchar_t* text = *this;
  int length = GetNumChars();
  for (int i = length - 1; i >= 0; --i) {
    wchar_t c = text[i];
    if (c == L'\\' || c == L'/' || c == L':') break;
    if (c == L'.') return withDot ? Mid(i, length - i) : Mid(i + 1, length - i - 1);
  }
  return GUserText();
}
