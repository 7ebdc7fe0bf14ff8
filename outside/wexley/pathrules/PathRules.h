// Path rules shared by the stand-ins. No Windows calls.
#pragma once
#include <string>

namespace qzpaths {

// A full path below a root: "X:\name..." or "\\server\share\name...", with
// "\" or "/" separators, no empty, ".", ".." part and no part ending in "."
// or a blank; no device ("\\?\", "\\.\") paths.
bool IsFullPathBelowRoot(const std::wstring& path);

}  // namespace qzpaths
