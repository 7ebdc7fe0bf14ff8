// Fuzz target: the parser of the stored user-defined property set.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "UserPropertySet.h"

namespace {

// Code page 1252's ASCII half; every other byte and code page fails.
class AsciiDecoder : public tallowen::CodePageDecoder {
 public:
  bool Decode(uint16_t codePage, const uint8_t* bytes, size_t size, std::u16string* out) override {
    if (codePage != 1252) return false;
    out->clear();
    for (size_t i = 0; i < size; ++i) {
      if (bytes[i] >= 0x80) return false;
      out->push_back(bytes[i]);
    }
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<tallowen::StoredProperty> out;
  AsciiDecoder decoder;
  tallowen::ParseUserDefinedProperties(data, size, decoder, &out);
  return 0;
}
