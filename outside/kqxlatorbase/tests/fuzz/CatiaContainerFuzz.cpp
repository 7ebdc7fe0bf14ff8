// Fuzz target: the CATIA V4 translator's container, read with its layout,
// written and read again.
#include <cstddef>
#include <cstdint>

#include "CatiaFormat.h"
#include "ContainerCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  containerfuzz::Check(data, size, kqcatia::kFormat);
  return 0;
}
