// Fuzz target: the generator's reading of its arguments. The input is UTF-16
// code units (two bytes each, low byte first); a zero unit ends an argument.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <cwctype>

#include "FuzzText.h"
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
  qzfuzz::ForEachUtf16Text(data, size, ReadArgument);
  return 0;
}
