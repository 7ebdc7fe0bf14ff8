// Fuzz target: the exposed-variable stream reader, fed in pieces of varying
// size so that short reads are exercised too.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>

#include "ExposedVariables.h"

namespace {

class PieceReader : public tallowen::ByteReader {
 public:
  PieceReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  tallowen::Status Read(void* buffer, uint32_t size, uint32_t* got) override {
    size_t left = size_ - offset_;
    size_t piece = left == 0 ? 0 : 1 + data_[offset_] % 7;  // the data also chooses the piece sizes
    size_t n = std::min<size_t>({size, left, piece});
    std::memcpy(buffer, data_ + offset_, n);
    offset_ += n;
    *got = static_cast<uint32_t>(n);
    return tallowen::kOk;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t offset_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PieceReader reader(data, size);
  ExposedVariableProperties records;
  records.ReadFrom(reader);
  ExposedVariableMap copy;
  records.GetProperties(copy);
  return 0;
}
