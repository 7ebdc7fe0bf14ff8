// Bounds-checked little-endian reads from a byte range, for the parsers of
// outside input. No platform calls, so the parsers also build natively.
#pragma once
#include <cstddef>
#include <cstdint>

class ByteSpan {
 public:
  ByteSpan(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t size() const { return size_; }
  const uint8_t* data() const { return data_; }
  bool Has(size_t offset, size_t count) const { return offset <= size_ && count <= size_ - offset; }

  // The value at offset, or false when it lies outside.
  bool U16(size_t offset, uint16_t* value) const {
    if (!Has(offset, 2)) return false;
    *value = static_cast<uint16_t>(data_[offset] | (data_[offset + 1] << 8));
    return true;
  }
  bool U32(size_t offset, uint32_t* value) const {
    if (!Has(offset, 4)) return false;
    *value = static_cast<uint32_t>(data_[offset]) | (static_cast<uint32_t>(data_[offset + 1]) << 8) |
             (static_cast<uint32_t>(data_[offset + 2]) << 16) | (static_cast<uint32_t>(data_[offset + 3]) << 24);
    return true;
  }
  // The value at offset, 0 where it lies outside (for callers that checked
  // the range first).
  uint16_t U16At(size_t offset) const {
    uint16_t value = 0;
    U16(offset, &value);
    return value;
  }
  uint32_t U32At(size_t offset) const {
    uint32_t value = 0;
    U32(offset, &value);
    return value;
  }

  // The part [offset, offset + count), or false when it lies outside.
  bool Sub(size_t offset, size_t count, ByteSpan* part) const {
    if (!Has(offset, count)) return false;
    *part = ByteSpan(data_ + offset, count);
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
};
