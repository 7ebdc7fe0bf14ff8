// Fuzz target: the parser of the stored user-defined property set.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "UserPropertySet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<tallowen::StoredProperty> out;
  tallowen::ParseUserDefinedProperties(data, size, &out);
  return 0;
}
