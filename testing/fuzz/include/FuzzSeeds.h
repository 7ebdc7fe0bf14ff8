// Helpers for the seed makers: each writes a fuzz target's starting inputs
// into a folder, one file per input.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace qzfuzz {

class SeedFolder {
 public:
  explicit SeedFolder(std::string folder) : folder_(std::move(folder)) {}

  void Put(const std::string& name, const std::string& bytes) const {
    if (FILE* f = std::fopen((folder_ + "/" + name).c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    } else {
      std::perror(name.c_str());
      failed_ = true;
    }
  }
  void Put(const std::string& name, const std::vector<uint8_t>& bytes) const {
    Put(name, std::string(bytes.begin(), bytes.end()));
  }
  // The input cut short at each of the given offsets (those past its end are
  // skipped): "name.cutN".
  void PutCuts(const std::string& name, const std::string& bytes, const std::vector<size_t>& cuts) const {
    for (size_t cut : cuts) {
      if (cut < bytes.size()) Put(name + ".cut" + std::to_string(cut), bytes.substr(0, cut));
    }
  }
  bool failed() const { return failed_; }

 private:
  std::string folder_;
  mutable bool failed_ = false;
};

// Little-endian stores, for damaging lengths and counts in place.
inline void Store32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4 && at + i < bytes.size(); ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}
inline void Store16(std::string& bytes, size_t at, uint16_t value) {
  for (int i = 0; i < 2 && at + i < bytes.size(); ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Texts as the targets of FuzzText.h read them: UTF-16 code units, low byte
// first, each text ended by a zero unit.
inline std::string Utf16Texts(const std::vector<std::u16string>& texts) {
  std::string bytes;
  for (const std::u16string& text : texts) {
    for (char16_t unit : text + u'\0') {
      bytes += static_cast<char>(unit & 0xFF);
      bytes += static_cast<char>(unit >> 8);
    }
  }
  return bytes;
}

// The length values every length or count field is tried with.
inline const std::vector<uint32_t>& BoundaryValues() {
  static const std::vector<uint32_t> values = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
  return values;
}

}  // namespace qzfuzz

// A seed maker's entry: writes the inputs of `target` into `folder`;
// returns false for a target it does not know.
bool MakeSeeds(const std::string& target, const qzfuzz::SeedFolder& folder);
