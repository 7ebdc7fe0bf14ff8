// One argument of the generator's command line read as an option: "-" or
// "/", a letter, and the value after "<letter>:". No platform calls.
#pragma once

namespace tallowen {

struct OptionWord {
  wchar_t letter = 0;          // in lower case
  const wchar_t* value = L"";  // the text after "<letter>:", or empty
};

// True when the argument is an option: "-" or "/" and at least one more
// character. Otherwise it is a document or folder path.
bool ReadOptionWord(const wchar_t* argument, OptionWord* word);

}  // namespace tallowen
