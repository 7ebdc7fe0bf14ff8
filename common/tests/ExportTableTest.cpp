// The generator's export table, read from the built program's file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit.h"

namespace {

struct Export {
  DWORD ordinal;
  std::string name;
  bool operator==(const Export& o) const { return ordinal == o.ordinal && name == o.name; }
};

std::ostream& operator<<(std::ostream& os, const Export& e) { return os << "@" << e.ordinal << " " << e.name; }

// Named exports of a PE image file, in name-table order.
bool ReadExports(const std::string& image, std::vector<Export>* exports) {
  auto at = [&](size_t offset, size_t size) { return offset + size <= image.size(); };
  if (!at(0, sizeof(IMAGE_DOS_HEADER))) return false;
  auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image.data());
  if (!at(dos->e_lfanew, sizeof(IMAGE_NT_HEADERS64))) return false;
  auto nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(image.data() + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (dir.VirtualAddress == 0) return false;
  auto sections = IMAGE_FIRST_SECTION(nt);
  auto toOffset = [&](DWORD rva) -> size_t {
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
      const IMAGE_SECTION_HEADER& s = sections[i];
      if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.SizeOfRawData) {
        return rva - s.VirtualAddress + s.PointerToRawData;
      }
    }
    return static_cast<size_t>(-1);
  };
  size_t dirOffset = toOffset(dir.VirtualAddress);
  if (!at(dirOffset, sizeof(IMAGE_EXPORT_DIRECTORY))) return false;
  auto ed = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(image.data() + dirOffset);
  size_t names = toOffset(ed->AddressOfNames);
  size_t ordinals = toOffset(ed->AddressOfNameOrdinals);
  if (!at(names, ed->NumberOfNames * 4) || !at(ordinals, ed->NumberOfNames * 2)) return false;
  for (DWORD i = 0; i < ed->NumberOfNames; ++i) {
    DWORD nameRva = reinterpret_cast<const DWORD*>(image.data() + names)[i];
    WORD index = reinterpret_cast<const WORD*>(image.data() + ordinals)[i];
    size_t nameOffset = toOffset(nameRva);
    if (!at(nameOffset, 1)) return false;
    exports->push_back({ed->Base + index, std::string(image.c_str() + nameOffset)});
  }
  return true;
}

TEST(TallowenExports, RecordMembersAtOrdinalsOneToEightThenTheDebugCommands) {
  std::string image;
  ASSERT_TRUE(qztest::ReadFileBytes(qztest::ProgramPath(L"Tallowen.exe"), &image));
  std::vector<Export> exports;
  ASSERT_TRUE(ReadExports(image, &exports));
  const std::vector<Export> expected = {
      {1, "??0JQuarlinContextMenu@@QEAA@AEBV0@@Z"},
      {2, "??0_CUserDataCarrier@@QEAA@AEBV0@@Z"},
      {3, "??0tagSecurityBitsPassword@@QEAA@AEBU0@@Z"},
      {4, "??0tagSecurityBitsPassword@@QEAA@XZ"},
      {5, "??1tagSecurityBitsPassword@@QEAA@XZ"},
      {6, "??4JQuarlinContextMenu@@QEAAAEAV0@AEBV0@@Z"},
      {7, "??4_CUserDataCarrier@@QEAAAEAV0@AEBV0@@Z"},
      {8, "??4tagSecurityBitsPassword@@QEAAAEAU0@AEBU0@@Z"},
      {9, "JProcessDebugRegistryQueryCommand"},
      {10, "JSelectDebugRegistryQueryMode"},
  };
  EXPECT_EQ(expected, exports);
}

TEST(TallowenExports, TheExportsResolveToCodeInTheImage) {
  // Mapped as an image without running it: every export has an address.
  HMODULE image = LoadLibraryExW(qztest::ProgramPath(L"Tallowen.exe").c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(nullptr, image);
  for (int ordinal = 1; ordinal <= 10; ++ordinal) {
    EXPECT_NE(nullptr, GetProcAddress(image, MAKEINTRESOURCEA(ordinal))) << ordinal;
  }
  EXPECT_EQ(GetProcAddress(image, MAKEINTRESOURCEA(10)), GetProcAddress(image, "JSelectDebugRegistryQueryMode"));
  FreeLibrary(image);
}

}  // namespace
