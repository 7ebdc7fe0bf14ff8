// STEP files laid out as other systems write them, for the tests of the
// translator and of the server: products, units, colours with their styles,
// layers, and assemblies that place their parts through mapped items.
#pragma once

#include <map>
#include <string>

namespace stepfiles {

// A part in the manner of an AP214 writer (blanks between the tokens): one
// solid block of six faces, a colour on the solid and another on two of its
// faces (one style shared by both), a layer, and its product.
std::string ColouredPart();

// An assembly in the manner of an AP242 writer: the top places a
// sub-assembly twice through mapped items; the sub-assembly places a bolt
// and a plate the same way, each a solid block with its colour (the bolt's
// colour on one of its faces too); every placement has its product usage.
std::string MappedAssembly();

// How often each entity type occurs in a STEP text: every record of a
// complex instance counts; empty when the text does not read.
std::map<std::string, int> TypeCounts(const std::string& text);

}  // namespace stepfiles
