// UTF-8 forms of wide texts, for test and demo programs that print or
// compare what the programs write.
#pragma once

#include <string>

namespace qztest {

std::string ToUtf8(const std::wstring& text);
std::wstring FromUtf8(const std::string& text);

}  // namespace qztest
