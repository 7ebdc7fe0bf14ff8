#include "Manifest.h"

namespace dovetrail {

namespace {

const char kHeader[] = "QZSETTINGS 1";
const char kGroup[] = "group=";
const size_t kGroupLength = sizeof kGroup - 1;

}  // namespace

std::string FormatManifest(const std::vector<std::string>& groups) {
  std::string out = std::string(kHeader) + "\n";
  for (const std::string& group : groups) out += kGroup + group + "\n";
  return out;
}

bool ParseManifest(const std::string& text, std::vector<std::string>* groups) {
  groups->clear();
  std::vector<std::string> out;
  size_t start = 0;
  bool header = false;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) return false;
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!header) {
      if (line != kHeader) return false;
      header = true;
    } else if (line.compare(0, kGroupLength, kGroup) == 0) {
      out.push_back(line.substr(kGroupLength));
    } else {
      return false;
    }
  }
  if (!header) return false;
  *groups = std::move(out);
  return true;
}

}  // namespace dovetrail
