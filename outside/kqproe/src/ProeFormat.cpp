#include "ProeFormat.h"

namespace kqproe {

namespace {
const char* const kKinds[] = {"SOLID", "SHEET", "WIRE", "POINT", "BODY", nullptr};
}  // namespace

const kqbox::Format kPartFormat = {"KQPROE-PART 1", kKinds, "bn", false, ""};
const kqbox::Format kAssemblyFormat = {"KQPROE-ASSEMBLY 1", kKinds, "", true, "i"};

const kqbox::Format& FormatOf(const char* data, size_t size) {
  return kqbox::IsMarked(data, size, kAssemblyFormat) ? kAssemblyFormat : kPartFormat;
}

}  // namespace kqproe
