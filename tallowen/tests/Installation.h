// A copy of the program in a folder of its own, beside the test doubles of
// the property system (unless the platform's own is asked for) and, when
// asked, of the settings library; runs of it with a private temporary folder.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "testkit.h"

namespace tallowentest {

enum class Settings {
  kNone,            // no settings library beside the program
  kFull,            // the double with all four functions
  kWithoutCompare,  // the double without the comparison
};

enum class PropertySystem {
  kDouble,    // the test double beside the program
  kPlatform,  // the platform's own
};

class Installation {
 public:
  explicit Installation(Settings settings = Settings::kFull, PropertySystem propertySystem = PropertySystem::kDouble);
  qztest::ProcessResult Run(const std::vector<std::wstring>& args, const std::vector<std::wstring>& env = {},
                            const std::wstring& cwd = L"", DWORD timeoutMs = 60000) const;
  const std::wstring& folder() const { return dir_.path(); }
  // The program's temporary folder.
  const std::wstring& temp() const { return temp_.path(); }
  std::wstring File(const std::wstring& name) const { return dir_ / name; }

 private:
  PropertySystem propertySystem_;
  qztest::ScratchDir dir_{L"inst"};
  qztest::ScratchDir temp_{L"tmp"};
};

// The lines of a log file written by a double (empty when there is none),
// and the file removed.
std::vector<std::wstring> TakeLog(const std::wstring& path);

// The property-system registrations the doubles keep: (path, URI).
std::vector<std::pair<std::wstring, std::wstring>> SchemaRegistrations();
void ClearSchemaRegistrations();

}  // namespace tallowentest
