// The bytes a part of this translator keeps in the kernel: the entities of
// an IGES file named by ids (index in the file read + 1), so that the
// entities of a part and of the shared data of its read name each other.
// Windows-free.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "IgesModel.h"

namespace kqiges {

// A part's payload: its root and the entities only it reaches.
extern const char kPartMagic[];    // followed by the root's id and LF
// A block of shared data: the entities several parts of one read reach.
extern const char kSharedMagic[];  // followed by LF

struct StoredEntity {
  uint32_t id = 0;
  iges::Entity entity;  // references hold ids (DirectoryRef::entity, Param::entity)
};

// Appends entity `index` of `file` (its references made ids).
void AppendEntity(const iges::File& file, uint32_t index, std::string& out);

// Parses records from `at` to the end; false on any damage, and when the
// entities with their parameters (iges::ParamBytes) would take more than
// `maxBytes`.
bool ParseEntities(const std::vector<char>& bytes, size_t at, std::vector<StoredEntity>& out,
                   size_t maxBytes = iges::Limits().maxParameterBytes);

}  // namespace kqiges
