#include "OptionSyntax.h"

#include <cwctype>

namespace tallowen {

bool ReadOptionWord(const wchar_t* argument, OptionWord* word) {
  if ((argument[0] != L'-' && argument[0] != L'/') || argument[1] == 0) return false;
  word->letter = static_cast<wchar_t>(towlower(argument[1]));
  word->value = (argument[2] == L':' && argument[3] != 0) ? argument + 3 : L"";
  return true;
}

}  // namespace tallowen
