// Fuzz target: the server's scan of its command line. The input is UTF-16
// code units (two bytes each, low byte first); a zero unit ends a line. Each
// line is scanned with a step of one unit, checked against the tails of the
// line, and with a step that keeps combining marks with their character, as
// the platform's does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "CommandLine.h"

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
  const size_t units = size / 2;
  size_t start = 0;
  for (size_t i = 0; i <= units; ++i) {
    if (i < units && (data[2 * i] | data[2 * i + 1]) != 0) continue;
    // Each line in a buffer of its own size, so that a read past its
    // terminator is seen.
    const size_t length = i - start;
    std::unique_ptr<wchar_t[]> line(new wchar_t[length + 1]);
    for (size_t k = 0; k < length; ++k) {
      line[k] = static_cast<wchar_t>(data[2 * (start + k)] | data[2 * (start + k) + 1] << 8);
    }
    line[length] = 0;
    if (ScanCommandLine(line.get(), kUnits) != Expected(line.get(), length)) std::abort();
    ScanCommandLine(line.get(), kCharacters);
    start = i + 1;
  }
  return 0;
}
