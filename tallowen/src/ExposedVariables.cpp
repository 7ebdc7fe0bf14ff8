#include "ExposedVariables.h"

using tallowen::ByteReader;
using tallowen::IsFailure;
using tallowen::kOk;
using tallowen::ReadExact;
using tallowen::Status;

namespace {

template <typename T>
Status ReadLittleEndian(ByteReader& stream, T* field) {
  uint8_t bytes[sizeof(T)];
  Status s = ReadExact(stream, bytes, sizeof(T));
  if (s != kOk) return s;
  T value = 0;
  for (size_t i = sizeof(T); i-- > 0;) value = static_cast<T>((value << 8) | bytes[i]);
  *field = value;
  return kOk;
}

}  // namespace

Status ExposedVariableProperty::ReadFrom(ByteReader& stream) {
  Status s;
  if ((s = ReadLittleEndian(stream, &flags)) != kOk) return s;
  if ((s = ReadLittleEndian(stream, &propId)) != kOk) return s;
  if ((s = ReadLittleEndian(stream, &key)) != kOk) return s;
  if ((s = ReadLittleEndian(stream, &extra32)) != kOk) return s;
  return ReadLittleEndian(stream, &extra64);
}

long ExposedVariableProperty::GetFlags(uint32_t* out) const {
  if (!out) return tallowen::kInvalidArgument;
  *out = flags;
  return kOk;
}

long ExposedVariableProperty::GetPropId(uint32_t* out) const {
  if (!out) return tallowen::kInvalidArgument;
  *out = propId;
  return kOk;
}

long ExposedVariableProperty::GetKey(uint32_t* out) const {
  if (!out) return tallowen::kInvalidArgument;
  *out = key;
  return kOk;
}

ExposedVariableProperties::~ExposedVariableProperties() { Clear(); }

Status ExposedVariableProperties::ReadFrom(ByteReader& stream) {
  Status s;
  if ((s = ReadLittleEndian(stream, &count)) != kOk) return s;
  if ((s = ReadLittleEndian(stream, &headerWord)) != kOk) return s;
  if (count == 0) return kOk;
  uint32_t kept = 0;
  for (uint32_t i = 0; i < count; ++i) {
    ExposedVariableProperty record;
    s = record.ReadFrom(stream);
    if (IsFailure(s)) return s;  // count keeps the header's value
    if (s != kOk) {
      // The stream ended before the count: what was read whole stays.
      count = kept;
      return s;
    }
    if (record.key == 0) continue;
    ++kept;
    properties.emplace(record.key, record);
  }
  count = kept;
  return kOk;
}

long ExposedVariableProperties::GetProperties(ExposedVariableMap& out) const {
  out = properties;
  return kOk;
}

void ExposedVariableProperties::Clear() {
  count = 0;
  properties.clear();
}
