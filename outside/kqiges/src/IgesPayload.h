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

// The unit of a file's coordinates: global parameters 14, 15 and 13.
struct Unit {
  int32_t flag = 0;
  std::string name;
  double scale = 1.0;
};

// The resolution and approximate maximum coordinate of a file's model
// (global parameters 19 and 20), in its unit.
struct Precision {
  double resolution = 0.0;
  double maxCoordinate = 0.0;
};

// The head of a part's payload: its root, and the unit and precision of the
// file it was read from (no unit in payloads written before units were
// kept, no precision in those written before it was). The records of the
// entities only the part reaches follow.
struct PartHead {
  uint32_t root = 0;
  bool hasUnit = false;
  Unit unit;
  bool hasPrecision = false;
  Precision precision;
};
void AppendPartHead(uint32_t root, const Unit& unit, const Precision& precision, std::string& out);
// false when the bytes are no part payload of ours; `records` is where the
// records start.
bool ParsePartHead(const std::vector<char>& bytes, PartHead& head, size_t& records);

// The head of a block of shared data: the roots of the read that make no
// part, which ride with its parts (none in blocks written before they did).
// The records of the entities several parts reach, and of what those roots
// reach that no part does, follow.
void AppendSharedHead(const std::vector<uint32_t>& freeRoots, std::string& out);
bool ParseSharedHead(const std::vector<char>& bytes, std::vector<uint32_t>& freeRoots, size_t& records);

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
