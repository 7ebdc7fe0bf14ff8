#include "transmit_format.h"

#include <cstring>

namespace qk {
namespace {

const unsigned char kMagic[4] = {'Q', 'K', 'X', 'F'};

void PutU32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

class ByteReader {
 public:
  ByteReader(const unsigned char* data, std::size_t size) : m_data(data), m_size(size) {}
  bool U32(std::uint32_t& v) {
    if (m_size - m_pos < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(m_data[m_pos + i]) << (8 * i);
    m_pos += 4;
    return true;
  }
  bool Bytes(std::size_t n, std::vector<unsigned char>& out) {
    if (m_size - m_pos < n) return false;
    out.assign(m_data + m_pos, m_data + m_pos + n);
    m_pos += n;
    return true;
  }
  std::size_t Left() const { return m_size - m_pos; }

 private:
  const unsigned char* m_data;
  std::size_t m_size;
  std::size_t m_pos = 0;
};

}  // namespace

std::vector<unsigned char> WriteTransmitImage(int formatToken, const std::vector<StoredPart>& parts) {
  std::vector<unsigned char> out(kMagic, kMagic + 4);
  PutU32(out, static_cast<std::uint32_t>(formatToken));
  PutU32(out, kTransmitVersion);
  PutU32(out, static_cast<std::uint32_t>(parts.size()));
  for (const StoredPart& p : parts) {
    PutU32(out, static_cast<std::uint32_t>(p.bodyType));
    PutU32(out, static_cast<std::uint32_t>(p.classCode));
    PutU32(out, static_cast<std::uint32_t>(p.payload.size()));
    out.insert(out.end(), p.payload.begin(), p.payload.end());
  }
  return out;
}

ParseStatus ParseTransmitImage(const unsigned char* data, std::size_t size, int expectedToken,
                               std::vector<StoredPart>& parts) {
  parts.clear();
  if (size < 4 || std::memcmp(data, kMagic, 4) != 0) return ParseStatus::NotTransmitFile;
  ByteReader in(data + 4, size - 4);
  std::uint32_t token = 0, version = 0, count = 0;
  if (!in.U32(token) || !in.U32(version) || !in.U32(count)) return ParseStatus::Truncated;
  if (static_cast<int>(token) != expectedToken) return ParseStatus::WrongFormat;
  if (version > kTransmitVersion) return ParseStatus::NewerVersion;
  // Each part takes at least 12 bytes: a count beyond that is a broken file.
  if (count > in.Left() / 12) return ParseStatus::Truncated;
  for (std::uint32_t i = 0; i < count; ++i) {
    StoredPart p;
    std::uint32_t type = 0, cls = 0, n = 0;
    if (!in.U32(type) || !in.U32(cls) || !in.U32(n) || !in.Bytes(n, p.payload)) {
      parts.clear();
      return ParseStatus::Truncated;
    }
    p.bodyType = static_cast<int>(type);
    p.classCode = static_cast<int>(cls);
    parts.push_back(std::move(p));
  }
  return ParseStatus::Ok;
}

}  // namespace qk
