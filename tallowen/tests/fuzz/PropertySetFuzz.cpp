// Fuzz target: the parser of the stored user-defined property set.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "AsciiDecoder.h"
#include "UserPropertySet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<tallowen::StoredProperty> out;
  tallowentest::AsciiDecoder decoder;
  tallowen::ParseUserDefinedProperties(data, size, decoder, &out);
  return 0;
}
