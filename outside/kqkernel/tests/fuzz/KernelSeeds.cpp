// Starting inputs for the transmit file's fuzz target, written by the
// kernel's own writer: sound files of each format and version, every field
// set to the boundary values and to counts past the data, and every cut.
#include <string>
#include <utility>
#include <vector>

#include "FuzzSeeds.h"
#include "transmit_format.h"

namespace {

using qzfuzz::SeedFolder;

std::string Text(const std::vector<unsigned char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

qk::StoredPart Part(int type, int cls, const std::string& payload, std::vector<uint32_t> shared = {}) {
  qk::StoredPart p;
  p.bodyType = type;
  p.classCode = cls;
  p.payload.assign(payload.begin(), payload.end());
  p.shared = std::move(shared);
  return p;
}

// Three parts (solid, sheet, wire), two of them sharing data.
qk::TransmitContent Sharing() {
  qk::TransmitContent content;
  content.shared = {std::vector<unsigned char>(40, 'S'), {'t'}};
  content.parts = {Part(10, 5008, "solid", {0}), Part(11, 5009, "", {0, 1}), Part(13, 5008, "wire")};
  return content;
}

// The offset of every length, count and index of the file, by name.
std::vector<std::pair<std::string, size_t>> Fields(const qk::TransmitContent& content) {
  std::vector<std::pair<std::string, size_t>> fields = {{"token", 4}, {"version", 8}, {"parts", 12}};
  size_t at = 16;
  for (size_t i = 0; i < content.parts.size(); ++i) {
    const std::string n = std::to_string(i);
    fields.push_back({"type" + n, at});
    fields.push_back({"class" + n, at + 4});
    fields.push_back({"payload" + n, at + 8});
    at += 12 + content.parts[i].payload.size();
  }
  fields.push_back({"blocks", at});
  at += 4;
  for (size_t b = 0; b < content.shared.size(); ++b) {
    fields.push_back({"block" + std::to_string(b), at});
    at += 4 + content.shared[b].size();
  }
  for (size_t i = 0; i < content.parts.size(); ++i) {
    fields.push_back({"references" + std::to_string(i), at});
    for (size_t r = 0; r < content.parts[i].shared.size(); ++r)
      fields.push_back({"index" + std::to_string(i) + "." + std::to_string(r), at + 4 + 4 * r});
    at += 4 + 4 * content.parts[i].shared.size();
  }
  return fields;
}

void Transmit(const SeedFolder& out) {
  const qk::TransmitContent sharing = Sharing();
  const std::string sound = Text(qk::WriteTransmitImage(18220, sharing));
  out.Put("sharing", sound);
  for (int token : {18221, 18222, 18223}) out.Put("token." + std::to_string(token), Text(qk::WriteTransmitImage(token, sharing)));
  out.Put("empty", Text(qk::WriteTransmitImage(18220, qk::TransmitContent())));
  std::vector<qk::StoredPart> plain = {Part(10, 5008, "abc"), Part(12, 0, std::string(300, '\0'))};
  out.Put("unshared", Text(qk::WriteTransmitImage(18220, plain)));
  out.Put("trailing", sound + "more");
  // Version 1 ends after its parts.
  std::string v1 = Text(qk::WriteTransmitImage(18220, plain));
  v1.resize(v1.size() - 12);  // no shared count, no reference counts
  qzfuzz::Store32(v1, 8, 1);
  out.Put("version1", v1);
  std::string v0 = v1;
  qzfuzz::Store32(v0, 8, 0);
  out.Put("version0", v0);
  std::string magic = sound;
  magic[3] = 'G';
  out.Put("magic", magic);
  out.Put("magic-only", "QKXF");

  std::vector<size_t> every;
  for (size_t at = 0; at < sound.size(); ++at) every.push_back(at);
  out.PutCuts("sharing", sound, every);
  out.PutCuts("version1", v1, {12, 16, 20, 27, 28, 40});

  for (const auto& field : Fields(sharing)) {
    std::vector<uint32_t> values = qzfuzz::BoundaryValues();
    values.push_back(2);
    values.push_back(uint32_t(sound.size()));  // past the data
    for (uint32_t value : values) {
      std::string damaged = sound;
      qzfuzz::Store32(damaged, field.second, value);
      out.Put(field.first + "." + std::to_string(value), damaged);
    }
  }
}

}  // namespace

bool MakeSeeds(const std::string& target, const SeedFolder& folder) {
  if (target != "kernel_transmit") return false;
  Transmit(folder);
  return true;
}
