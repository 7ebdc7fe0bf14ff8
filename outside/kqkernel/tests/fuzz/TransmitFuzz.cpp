// Fuzz target: the kernel's transmit file, read as a receive does (a known
// format token, the file no larger than the kernel takes). What it reads
// must write out and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "transmit_format.h"

namespace {

// The token the receive names (the text format); the file's own token where
// it is another known one, so that every format is reached.
int Token(const uint8_t* data, size_t size) {
  int token = 18220;
  if (size >= 8) {
    uint32_t own = uint32_t(data[4]) | uint32_t(data[5]) << 8 | uint32_t(data[6]) << 16 | uint32_t(data[7]) << 24;
    if (own >= 18220 && own <= 18223) token = int(own);
  }
  return token;
}

bool Same(const qk::TransmitContent& a, const qk::TransmitContent& b) {
  if (a.shared != b.shared || a.parts.size() != b.parts.size()) return false;
  for (size_t i = 0; i < a.parts.size(); ++i) {
    const qk::StoredPart& p = a.parts[i];
    const qk::StoredPart& q = b.parts[i];
    if (p.bodyType != q.bodyType || p.classCode != q.classCode || p.payload != q.payload || p.shared != q.shared)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > qk::kMaxTransmitFileSize) return 0;
  const int token = Token(data, size);
  qk::TransmitContent content;
  if (qk::ParseTransmitImage(data, size, token, content) != qk::ParseStatus::Ok) {
    if (!content.parts.empty() || !content.shared.empty()) std::abort();  // a refused file leaves nothing
    return 0;
  }
  for (const qk::StoredPart& part : content.parts)
    for (uint32_t index : part.shared)
      if (index >= content.shared.size()) std::abort();
  const std::vector<unsigned char> image = qk::WriteTransmitImage(token, content);
  qk::TransmitContent again;
  if (qk::ParseTransmitImage(image.data(), image.size(), token, again) != qk::ParseStatus::Ok || !Same(content, again))
    std::abort();
  if (qk::WriteTransmitImage(token, again) != image) std::abort();
  std::vector<qk::StoredPart> parts;
  if (qk::ParseTransmitImage(image.data(), image.size(), token, parts) != qk::ParseStatus::Ok ||
      parts.size() != content.parts.size())
    std::abort();
  return 0;
}
