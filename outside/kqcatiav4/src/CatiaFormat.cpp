#include "CatiaFormat.h"

namespace kqcatia {

namespace {
const char* const kKinds[] = {"SOLIDE", "VOLUME", "FACE", "WIRE", "POINT", "BODY", nullptr};
}  // namespace

const kqbox::Format kFormat = {"KQCATIA-MODEL 1", kKinds, "hp", false, ""};

}  // namespace kqcatia
