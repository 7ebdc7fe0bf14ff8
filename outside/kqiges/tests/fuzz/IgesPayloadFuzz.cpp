// Fuzz target: the payloads of this translator's parts and blocks of shared
// data, which come back from transmit files: a head, or none, then the
// records of entities. What they read must write out and read back the
// same; the IGES writer, which takes what they read, meets any such model
// with a clear result.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "IgesPayload.h"

namespace {

bool Same(const iges::Entity& a, const iges::Entity& b) {
  return a.type == b.type && a.form == b.form && a.structure == b.structure && a.lineFont == b.lineFont &&
         a.level == b.level && a.view == b.view && a.transform == b.transform && a.labelDisplay == b.labelDisplay &&
         a.color == b.color && a.lineWeight == b.lineWeight && a.status == b.status && a.label == b.label &&
         a.subscript == b.subscript && a.params == b.params;
}

}  // namespace

// The head at the start of `bytes`, if any, written again and read back the
// same; `at` gets where the records start.
void CheckHead(const std::vector<char>& bytes, size_t& at) {
  at = 0;
  kqiges::PartHead head, again;
  std::vector<uint32_t> roots, rootsAgain;
  std::string text;
  size_t end = 0;
  if (kqiges::ParsePartHead(bytes, head, at)) {
    if (head.hasPrecision) {
      kqiges::AppendPartHead(head.root, head.unit, head.precision, text);
    } else if (head.hasUnit) {
      kqiges::AppendPartHead(head.root, head.unit, kqiges::Precision(), text);
      text.replace(0, 14, "KQIGES-PART 2 ");
      text.erase(text.rfind("model "));
    } else {
      text = "KQIGES-PART 1 " + std::to_string(head.root) + "\n";
    }
    if (!kqiges::ParsePartHead(std::vector<char>(text.begin(), text.end()), again, end) || end != text.size() ||
        again.root != head.root || again.hasUnit != head.hasUnit || again.unit.flag != head.unit.flag ||
        again.unit.name != head.unit.name || again.unit.scale != head.unit.scale ||
        again.hasPrecision != head.hasPrecision || again.precision.resolution != head.precision.resolution ||
        again.precision.maxCoordinate != head.precision.maxCoordinate)
      std::abort();
  } else if (kqiges::ParseSharedHead(bytes, roots, at)) {
    kqiges::AppendSharedHead(roots, text);
    if (!kqiges::ParseSharedHead(std::vector<char>(text.begin(), text.end()), rootsAgain, end) ||
        end != text.size() || rootsAgain != roots)
      std::abort();
  }
  if (at > bytes.size()) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t at = 0;
  CheckHead(std::vector<char>(data, data + size), at);
  const std::vector<char> bytes(data + at, data + size);
  std::vector<kqiges::StoredEntity> read;
  if (!kqiges::ParseEntities(bytes, 0, read)) return 0;
  // A tight bound reads them only when their parameters fit it.
  size_t need = 0;
  for (const kqiges::StoredEntity& s : read)
    for (const iges::Param& p : s.entity.params) need += iges::ParamBytes(p);
  const size_t tight = 64 * sizeof(iges::Param) + 16 * sizeof(kqiges::StoredEntity);
  std::vector<kqiges::StoredEntity> bounded;
  if (kqiges::ParseEntities(bytes, 0, bounded, tight) && (need > tight || bounded.size() != read.size())) std::abort();
  iges::File file;
  for (const kqiges::StoredEntity& s : read) file.entities.push_back(s.entity);
  std::string text;
  for (uint32_t k = 0; k < file.entities.size(); ++k) kqiges::AppendEntity(file, k, text);
  std::vector<kqiges::StoredEntity> again;
  if (!kqiges::ParseEntities(std::vector<char>(text.begin(), text.end()), 0, again) || again.size() != read.size())
    std::abort();
  for (size_t k = 0; k < again.size(); ++k)
    if (again[k].id != k + 1 || !Same(again[k].entity, read[k].entity)) std::abort();
  std::string igesText;
  iges::WriteFile(file, iges::LineEnd::LF, igesText, nullptr);
  return 0;
}
