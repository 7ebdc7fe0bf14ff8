// Fuzz target: the start-up library's close-after switch over arguments of
// UTF-16 code units (FuzzText.h), checked against the value worked out apart
// from the first argument that names the switch.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cwctype>
#include <string>
#include <vector>

#include "CloseAfter.h"
#include "FuzzText.h"

namespace {

const std::wstring kName = L"closeafter:";

bool NamesTheSwitch(const std::wstring& argument) {
  if (argument.size() <= kName.size() || (argument[0] != L'/' && argument[0] != L'-')) return false;
  for (size_t i = 0; i < kName.size(); ++i) {
    if (std::towlower(argument[i + 1]) != kName[i]) return false;
  }
  return true;
}

unsigned long Expected(const std::vector<std::wstring>& arguments) {
  for (const std::wstring& argument : arguments) {
    if (!NamesTheSwitch(argument)) continue;
    std::wstring digits = argument.substr(kName.size() + 1);
    if (digits.empty() || digits.find_first_not_of(L"0123456789") != std::wstring::npos) return qzstartup::kNoCloseAfter;
    digits.erase(0, digits.find_first_not_of(L'0'));
    if (digits.size() > 9) return qzstartup::kNoCloseAfter;
    const unsigned long value = digits.empty() ? 0 : std::stoul(digits);
    return value > qzstartup::kMaxCloseAfter ? qzstartup::kNoCloseAfter : value;
  }
  return qzstartup::kNoCloseAfter;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::wstring> arguments = qzfuzz::Utf16Texts(data, size);
  if (qzstartup::FindCloseAfter(arguments) != Expected(arguments)) std::abort();
  return 0;
}
