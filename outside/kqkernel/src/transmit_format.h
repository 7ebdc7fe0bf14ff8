// The kernel's transmit file: a little-endian byte layout.
//
//   "QKXF"            magic
//   u32 format token  the token the receive must name
//   u32 version       kernel version of the writer (1)
//   u32 part count
//   per part: i32 body type, i32 class code, u32 payload size, payload bytes
//
// The parser works on bytes already in memory and never reads past them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qk {

struct StoredPart {
  int bodyType = 0;
  int classCode = 0;
  std::vector<unsigned char> payload;
};

enum class ParseStatus { Ok, NotTransmitFile, WrongFormat, NewerVersion, Truncated };

constexpr std::uint32_t kTransmitVersion = 1;
constexpr std::size_t kMaxTransmitFileSize = 256u * 1024u * 1024u;

std::vector<unsigned char> WriteTransmitImage(int formatToken, const std::vector<StoredPart>& parts);
// Checks magic, token and version, then reads every part.
ParseStatus ParseTransmitImage(const unsigned char* data, std::size_t size, int expectedToken,
                               std::vector<StoredPart>& parts);

}  // namespace qk
