// The list of option groups a settings archive holds ("QZSettings.txt"). No
// Windows calls.
//
//   QZSETTINGS 1
//   group=<folder of the group>                 one line per group
#pragma once
#include <string>
#include <vector>

namespace dovetrail {

std::string FormatManifest(const std::vector<std::string>& groups);
// False for text that is not such a list (nothing is handed out then). The
// text is read line by line as TextLines gives it.
bool ParseManifest(const std::string& text, std::vector<std::string>* groups);

}  // namespace dovetrail
