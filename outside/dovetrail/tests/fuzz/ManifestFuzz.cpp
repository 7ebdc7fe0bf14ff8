// Fuzz target: the list of groups in a settings archive ("QZSettings.txt");
// what it takes reads back the same from what formatting the groups writes,
// and no group name holds a line end or ends in a blank.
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
  for (const std::string& group : groups) {
    const bool blankEnd = !group.empty() && (group.back() == ' ' || group.back() == '\t');
    if (group.find_first_of("\r\n") != std::string::npos || blankEnd) abort();
  }
  std::vector<std::string> again;
  if (!dovetrail::ParseManifest(dovetrail::FormatManifest(groups), &again) || again != groups) abort();
  return 0;
}
