// The CATIA V4 translator's container layout: its mark, part kinds and flags
// (Windows-free).
#pragma once

#include "KqContainer.h"

namespace kqcatia {

extern const kqbox::Format kFormat;

}  // namespace kqcatia
