// The records of a document's stream "CustomPropertyVariableInfo": one per
// custom property tied to an exposed variable. The reading core needs only a
// ByteReader; the IStream entry points are the platform's side.
#pragma once
#include <cstdint>
#include <map>

#include "ByteReader.h"

struct IStream;

class ExposedVariableProperty {
 public:
  ExposedVariableProperty() = default;
  ExposedVariableProperty(const ExposedVariableProperty&) = default;
  ExposedVariableProperty& operator=(const ExposedVariableProperty&) = default;
  virtual ~ExposedVariableProperty() = default;

  // Reads flags, propId, key, extra32 and extra64 (24 bytes, little-endian).
  // kShort when the stream ends inside the record.
  tallowen::Status ReadFrom(tallowen::ByteReader& stream);
  long ReadFromStream(IStream* stream);

  long GetFlags(uint32_t* out) const;
  long GetPropId(uint32_t* out) const;
  long GetKey(uint32_t* out) const;

  uint32_t flags = 0;
  uint32_t propId = 0;
  uint32_t key = 0;
  uint32_t extra32 = 0;
  uint64_t extra64 = 0;
};

using ExposedVariableMap = std::map<uint32_t, ExposedVariableProperty>;

class ExposedVariableProperties {
 public:
  ExposedVariableProperties() = default;
  virtual ~ExposedVariableProperties();

  // Reads the header and the records into the collection. A stream that ends
  // before the header's count is reached stops there with kShort; the records
  // read until then stay.
  tallowen::Status ReadFrom(tallowen::ByteReader& stream);
  long ReadFromStream(IStream* stream);

  long GetProperties(ExposedVariableMap& out) const;
  void Clear();

  uint32_t headerWord = 1;
  uint32_t count = 0;
  ExposedVariableMap properties;
};

// The bit mask of flags that leaves a property out of the schema.
constexpr uint32_t kExcludedFlagBits = 0xFF000000u;
