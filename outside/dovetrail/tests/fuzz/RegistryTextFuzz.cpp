// Fuzz target: the registry text of a settings archive, with the limits
// applying uses; what it takes formats and parses back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "RegistryText.h"

namespace {

void Require(bool condition) {
  if (!condition) abort();
}

bool Same(const std::vector<dovetrail::RegistryKeyData>& a, const std::vector<dovetrail::RegistryKeyData>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    if (a[k].path != b[k].path || a[k].values.size() != b[k].values.size()) return false;
    for (size_t v = 0; v < a[k].values.size(); ++v) {
      const dovetrail::RegistryValue &x = a[k].values[v], &y = b[k].values[v];
      if (x.name != y.name || x.type != y.type || x.data != y.data) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const dovetrail::RegistryLimits limits;
  std::vector<dovetrail::RegistryKeyData> keys(1);
  if (!dovetrail::ParseRegistryText(text, &keys, limits)) {
    Require(keys.empty());
    return 0;
  }
  Require(keys.size() <= limits.maxKeys);
  size_t values = 0;
  for (const dovetrail::RegistryKeyData& key : keys) {
    Require(key.path.size() <= limits.maxPathUnits);
    // No part of a path leaves the subtree.
    const std::wstring wrapped = L"\\" + key.path + L"\\";
    Require(key.path.empty() || (wrapped.find(L"\\\\") == std::wstring::npos &&
                                 wrapped.find(L"\\.\\") == std::wstring::npos &&
                                 wrapped.find(L"\\..\\") == std::wstring::npos));
    values += key.values.size();
    for (const dovetrail::RegistryValue& value : key.values) Require(value.data.size() <= limits.maxValueBytes);
  }
  Require(values <= limits.maxValues);
  std::vector<dovetrail::RegistryKeyData> again;
  Require(dovetrail::ParseRegistryText(dovetrail::FormatRegistryText(keys), &again, limits));
  Require(Same(keys, again));
  return 0;
}
