// The one platform text operation of the command-line parser.
#pragma once

namespace classlib {

// Whether a switch is `name` in any case, as the platform compares ordinal
// text (CompareStringOrdinal, ignoring case).
bool IsSwitchName(const wchar_t* param, const wchar_t* name);

}  // namespace classlib
