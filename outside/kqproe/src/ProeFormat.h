// The Pro/ENGINEER translator's container layouts, part and assembly: their
// marks, part kinds and flags (Windows-free).
#pragma once

#include <cstddef>

#include "KqContainer.h"

namespace kqproe {

extern const kqbox::Format kPartFormat;
extern const kqbox::Format kAssemblyFormat;

// The layout a file is read with: the assembly's when it carries that mark,
// else the part's.
const kqbox::Format& FormatOf(const char* data, size_t size);

}  // namespace kqproe
