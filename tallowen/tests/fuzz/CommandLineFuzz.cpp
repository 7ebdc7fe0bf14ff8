// Fuzz target: the generator's reading of its arguments. The input is UTF-16
// code units (two bytes each, low byte first); a zero unit ends an argument.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <memory>

#include "OptionSyntax.h"

namespace {

void ReadArgument(const wchar_t* argument, size_t length) {
  tallowen::OptionWord word;
  if (!tallowen::ReadOptionWord(argument, &word)) {
    if (length >= 2 && (argument[0] == L'-' || argument[0] == L'/')) std::abort();
    return;
  }
  if (length < 2 || word.letter != static_cast<wchar_t>(towlower(argument[1]))) std::abort();
  // The value is the argument's own tail after "<letter>:", or empty.
  if (*word.value && word.value != argument + 3) std::abort();
  if (std::wcslen(word.value) != (*word.value ? length - 3 : 0)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t units = size / 2;
  size_t start = 0;
  for (size_t i = 0; i <= units; ++i) {
    if (i < units && (data[2 * i] | data[2 * i + 1]) != 0) continue;
    // Each argument in a buffer of its own size, so that a read past its
    // terminator is seen.
    const size_t length = i - start;
    std::unique_ptr<wchar_t[]> argument(new wchar_t[length + 1]);
    for (size_t k = 0; k < length; ++k) {
      argument[k] = static_cast<wchar_t>(data[2 * (start + k)] | data[2 * (start + k) + 1] << 8);
    }
    argument[length] = 0;
    ReadArgument(argument.get(), length);
    start = i + 1;
  }
  return 0;
}
