// Fuzz target: the property-seed grammar over the lines of the input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "PropseedGrammar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tallowen::PropseedBlocks blocks;
  tallowen::SeedDefinition definition;
  std::wstring line;
  for (size_t i = 0; i <= size; ++i) {
    if (i == size || data[i] == '\n') {
      if (tallowen::MakeUsableLine(&line)) blocks.Take(line, &definition);
      line.clear();
    } else {
      line.push_back(static_cast<wchar_t>(data[i]));
    }
  }
  return 0;
}
