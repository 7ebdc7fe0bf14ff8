// The database's tables in the order the fuzz input's first byte picks them.
#pragma once

#include <cstddef>

#include "Tables.h"

namespace tablefuzz {

inline const conduitry::tsv::Schema* const* Schemas() {
  using namespace conduitry::tables;
  static const conduitry::tsv::Schema* const schemas[] = {&kStandards, &kPipes, &kFittings, &kFittingTypes,
                                                          &kBolts,     &kNuts,  &kWashers,  &kProfiles};
  return schemas;
}
constexpr size_t kSchemaCount = 8;

}  // namespace tablefuzz
