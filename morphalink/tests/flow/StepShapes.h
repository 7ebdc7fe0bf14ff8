// Reading back a STEP file that a conversion wrote.
#pragma once

#include <string>
#include <vector>

namespace flowtest {

// Names of the file's top-level shape representations, in file order;
// "(no file)" or "(unreadable)" when there is nothing to read.
std::vector<std::string> ShapesOf(const std::wstring& path);

}  // namespace flowtest
