// Fuzz target: a registrar script as the registrar takes it from a
// resource (ANSI text, or UTF-16 after its byte-order mark; the zeros a
// resource compiler pads with cut off), substituted with a local server's
// replacements and parsed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "classlib/RegistryScript.h"

namespace {

using classlib::ScriptKey;

std::wstring ResourceText(const uint8_t* data, size_t size) {
  std::wstring text;
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
    for (size_t i = 2; i + 1 < size; i += 2) text += static_cast<wchar_t>(data[i] | data[i + 1] << 8);
  } else {
    // The bytes of the ANSI code page as the units they mostly map to.
    for (size_t i = 0; i < size; ++i) text += static_cast<wchar_t>(data[i]);
  }
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

int Depth(const std::vector<ScriptKey>& keys) {
  int depth = 0;
  for (const ScriptKey& key : keys) {
    const int below = 1 + Depth(key.subkeys);
    if (below > depth) depth = below;
  }
  return depth;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const classlib::Replacements replacements = {
      {L"Module", L"\"C:\\Program Files\\Quarlin\\It''s\\Morphalink.exe\""},
      {L"Module_Raw", L"C:\\Program Files\\Quarlin\\It''s\\Morphalink.exe"}};
  const std::wstring script = ResourceText(data, size);
  std::wstring text;
  classlib::ScriptError error;
  if (!classlib::SubstituteVariables(script, replacements, &text, &error)) {
    if (error.message.empty() || error.offset > script.size()) std::abort();
    return 0;
  }
  std::vector<classlib::ScriptTree> trees;
  error = classlib::ScriptError();
  if (!classlib::ParseRegistryScript(text, &trees, &error)) {
    // Every failure says what and where.
    if (error.message.empty() || error.offset > text.size()) std::abort();
    return 0;
  }
  if (!error.message.empty()) std::abort();
  for (const classlib::ScriptTree& tree : trees) {
    if (Depth(tree.keys) > classlib::kMaxScriptDepth) std::abort();
  }
  return 0;
}
