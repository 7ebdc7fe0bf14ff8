// Fuzz input read as texts of UTF-16 code units (two bytes each, low byte
// first), one text ended by each zero unit and one more at the end; an odd
// last byte is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qzfuzz {

// Calls visit(text, length) for each text, the text in a buffer of exactly
// its size with its terminator, so that a read past the terminator is seen.
template <class Visit>
void ForEachUtf16Text(const uint8_t* data, size_t size, Visit visit) {
  const size_t units = size / 2;
  size_t start = 0;
  for (size_t i = 0; i <= units; ++i) {
    if (i < units && (data[2 * i] | data[2 * i + 1]) != 0) continue;
    const size_t length = i - start;
    std::unique_ptr<wchar_t[]> text(new wchar_t[length + 1]);
    for (size_t k = 0; k < length; ++k) {
      text[k] = static_cast<wchar_t>(data[2 * (start + k)] | data[2 * (start + k) + 1] << 8);
    }
    text[length] = 0;
    visit(static_cast<const wchar_t*>(text.get()), length);
    start = i + 1;
  }
}

inline std::vector<std::wstring> Utf16Texts(const uint8_t* data, size_t size) {
  std::vector<std::wstring> texts;
  ForEachUtf16Text(data, size, [&](const wchar_t* text, size_t length) { texts.emplace_back(text, length); });
  return texts;
}

}  // namespace qzfuzz
