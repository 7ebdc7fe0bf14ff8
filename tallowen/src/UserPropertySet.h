// Read-only parser of the user-defined property set as it is stored in a
// document's stream "\005DocumentSummaryInformation": the section of the
// user-defined format id, wherever it is listed, its name dictionary, code
// page and the value type of each property. Bounded by the bytes given; no
// platform calls: text in a code page other than UTF-16 goes through the
// caller's decoder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ByteReader.h"

namespace tallowen {

struct StoredProperty {
  uint32_t id = 0;
  uint16_t type = 0;      // the value's type word
  bool named = false;     // the dictionary holds a name for the id
  std::u16string name;
};

// No user-defined section in the stream (STG_E_FILENOTFOUND, as for a
// missing set).
constexpr Status kNoUserDefinedSection = static_cast<Status>(0x80030002);

// Largest property-set stream read whole into memory.
constexpr uint32_t kMaxPropertySetStream = 16u << 20;

// Text of a section's code page (any but 1200) to UTF-16.
class CodePageDecoder {
 public:
  virtual ~CodePageDecoder() = default;
  // The bytes (no terminator) as UTF-16 in *out; false when the code page
  // or the bytes do not convert. With size 0, whether the code page does.
  virtual bool Decode(uint16_t codePage, const uint8_t* bytes, size_t size, std::u16string* out) = 0;
};

// Fills out (ascending property id, one entry per id) with the properties of
// the user-defined section. The dictionary and the code page themselves are
// not listed, nor are entries whose type or value lies outside the section
// or whose text value does not convert. kCorrupt when the stream or the
// section is malformed, kNoUserDefinedSection when the stream lists none,
// kUnsupportedCodePage when the code page or a name in the dictionary does
// not convert.
Status ParseUserDefinedProperties(const uint8_t* data, size_t size, CodePageDecoder& decoder,
                                  std::vector<StoredProperty>* out);

}  // namespace tallowen
