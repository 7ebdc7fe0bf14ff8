// Fuzz target: the list of groups in a settings archive ("QZSettings.txt");
// what it takes is exactly what formatting the groups writes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> groups(1);
  if (!dovetrail::ParseManifest(text, &groups)) {
    if (!groups.empty()) abort();
    return 0;
  }
  if (dovetrail::FormatManifest(groups) != text) abort();
  return 0;
}
