// Fuzz target: the Pro/ENGINEER translator's part and assembly containers,
// the layout chosen by the mark as the translator chooses it, written and
// read again.
#include <cstddef>
#include <cstdint>

#include "ContainerCheck.h"
#include "ProeFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  containerfuzz::Check(data, size, kqproe::FormatOf(text, size));
  return 0;
}
