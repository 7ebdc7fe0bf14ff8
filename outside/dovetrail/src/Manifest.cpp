#include "Manifest.h"

#include "TextLines.h"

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
  TextLines lines(text);
  std::string line;
  if (!lines.Next(&line) || line != kHeader) return false;
  while (lines.Next(&line)) {
    if (line.compare(0, kGroupLength, kGroup) != 0) return false;
    out.push_back(line.substr(kGroupLength));
  }
  *groups = std::move(out);
  return true;
}

}  // namespace dovetrail
