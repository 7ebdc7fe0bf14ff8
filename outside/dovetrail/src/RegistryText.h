// A registry subtree as text, the form in which a settings archive carries
// it. No Windows calls.
//
//   QZREG 1
//   K <tab> <relative key path>                 one line per key, parents first
//   V <tab> <type> <tab> <value name> <tab> <data as hex>
//
// Paths and names are UTF-8 with "%", tab, CR, LF and other control
// characters written as %XX, and a final space as %20. A value line belongs
// to the key line above it. The text is read line by line as TextLines gives
// it; fields left empty at a line's end may be missing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace dovetrail {

struct RegistryValue {
  std::wstring name;
  uint32_t type = 0;
  std::string data;  // the value's bytes
};

struct RegistryKeyData {
  std::wstring path;  // relative to the subtree's root; empty: the root itself
  std::vector<RegistryValue> values;
};

struct RegistryLimits {
  size_t maxKeys = 100000;
  size_t maxValues = 200000;  // of all keys together
  size_t maxValueBytes = 1 << 20;
  size_t maxPathUnits = 512;
};

std::string FormatRegistryText(const std::vector<RegistryKeyData>& keys);
// False for text that is not such a subtree (nothing is handed out then).
// Key paths must stay inside the subtree: no empty, "." or ".." part.
bool ParseRegistryText(const std::string& text, std::vector<RegistryKeyData>* keys,
                       const RegistryLimits& limits = RegistryLimits());

std::string ToUtf8(const std::wstring& text);
// False for bytes that are not well-formed UTF-8.
bool FromUtf8(const std::string& text, std::wstring* out);

}  // namespace dovetrail
