// Fuzz target: the server's scan of its command line. The input is UTF-16
// code units (two bytes each, low byte first); a zero unit ends a line. Each
// line is scanned with a step of one unit, checked against the tails of the
// line, and with a step that keeps combining marks with their character, as
// the platform's does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "CommandLine.h"
#include "FuzzText.h"

namespace {

bool EqualNoCase(const wchar_t* a, const wchar_t* b) {
  for (;; ++a, ++b) {
    wchar_t ca = *a >= L'A' && *a <= L'Z' ? *a + (L'a' - L'A') : *a;
    wchar_t cb = *b >= L'A' && *b <= L'Z' ? *b + (L'a' - L'A') : *b;
    if (ca != cb) return false;
    if (!ca) return true;
  }
}

const CommandLineText kUnits = {[](const wchar_t* p) { return p + 1; }, EqualNoCase};

const CommandLineText kCharacters = {
    [](const wchar_t* p) {
      ++p;
      while (*p >= 0x300 && *p <= 0x36F) ++p;
      return static_cast<const wchar_t*>(p);
    },
    EqualNoCase};

// What the scan must give with a step of one unit: the action of the one
// tail after a "-" or "/" that names it.
ServerAction Expected(const wchar_t* line, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (line[i] != L'-' && line[i] != L'/') continue;
    if (EqualNoCase(line + i + 1, L"UnregServer")) return ServerAction::Unregister;
    if (EqualNoCase(line + i + 1, L"RegServer")) return ServerAction::Register;
  }
  return ServerAction::Serve;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qzfuzz::ForEachUtf16Text(data, size, [](const wchar_t* line, size_t length) {
    if (ScanCommandLine(line, kUnits) != Expected(line, length)) std::abort();
    ScanCommandLine(line, kCharacters);
  });
  return 0;
}
