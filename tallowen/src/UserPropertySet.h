// Read-only parser of the user-defined property set as it is stored in a
// document's stream "\005DocumentSummaryInformation": the section of the
// user-defined format id, its name dictionary, code page (1200 or 1252) and
// the value type of each property. Bounded by the bytes given; no platform
// calls.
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

// Largest property-set stream read whole into memory.
constexpr uint32_t kMaxPropertySetStream = 16u << 20;

// Fills out (ascending property id, one entry per id) with the properties of
// the user-defined section. The dictionary and the code page themselves are
// not listed, nor are entries whose type or value lies outside the section.
// kCorrupt when the stream or the section is malformed or the section is
// absent, kUnsupportedCodePage for other code pages.
Status ParseUserDefinedProperties(const uint8_t* data, size_t size, std::vector<StoredProperty>* out);

// Code page 1252 to UTF-16 for one byte.
char16_t Cp1252ToUtf16(uint8_t byte);

}  // namespace tallowen
