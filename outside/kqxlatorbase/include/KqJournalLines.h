// Reading the translators' call journal back, for the tests.
#pragma once
#include <string>
#include <vector>

#include "kqxlatorbase.h"

// The journal's lines of one library, without their "library: " prefix.
inline std::vector<std::string> KqJournalLines(const char* library) {
  std::vector<std::string> lines;
  std::string prefix = std::string(library) + ": ";
  for (int i = 0; i < KqJournal_Count(); ++i) {
    std::string line = KqJournal_Entry(i);
    if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line.substr(prefix.size()));
  }
  return lines;
}
