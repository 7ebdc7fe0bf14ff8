// Fuzz target: the settings archive's ZIP reader, with the limits unpacking
// uses, and the paths its entries are unpacked to.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Zip.h"

namespace {

void Require(bool condition) {
  if (!condition) abort();
}

// Below the folder it is joined to: relative, no drive, stream or parent,
// nothing Windows would trim into a parent ("...", ".. ").
bool StaysBelow(const std::wstring& path) {
  if (path.empty() || path[0] == L'\\' || path.find(L'/') != std::wstring::npos ||
      path.find(L':') != std::wstring::npos)
    return false;
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find(L'\\', start);
    if (end == std::wstring::npos) end = path.size();
    std::wstring part = path.substr(start, end - start);
    if (part.empty()) return false;
    size_t kept = part.find_last_not_of(L". ");
    if (kept == std::wstring::npos || kept + 1 != part.size()) return false;
    for (wchar_t c : part)
      if (c < 0x20) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string archive(reinterpret_cast<const char*>(data), size);
  const dovetrail::ZipLimits limits;
  std::vector<dovetrail::ZipEntry> entries(1);
  if (dovetrail::ReadZip(archive, &entries, limits) != dovetrail::ZipError::kNone) {
    Require(entries.empty());
    return 0;
  }
  Require(entries.size() <= limits.maxEntries);
  uint64_t total = 0;
  for (const dovetrail::ZipEntry& entry : entries) {
    total += entry.data.size();
    Require(dovetrail::IsSafeEntryName(entry.name));
    Require(dovetrail::FoldersOf(entry.name) <= limits.maxFolders);
    std::wstring path;
    if (dovetrail::EntryPath(entry.name, &path)) Require(StaysBelow(path));
  }
  Require(total <= limits.maxTotalBytes);
  // Written again, the entries read back the same.
  if (total <= (1u << 20)) {
    Require(dovetrail::IsReadableZip(entries, limits));
    std::vector<dovetrail::ZipEntry> again;
    Require(dovetrail::ReadZip(dovetrail::WriteZip(entries), &again, limits) == dovetrail::ZipError::kNone);
    Require(again.size() == entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
      Require(again[i].name == entries[i].name && again[i].data == entries[i].data);
  }
  return 0;
}
