// Fuzz target: the records of the entities a part of this translator keeps
// in the kernel, which come back from transmit files. What they read must
// write out and read back the same; the IGES writer, which takes what they
// read, meets any such model with a clear result.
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<char> bytes(data, data + size);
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
