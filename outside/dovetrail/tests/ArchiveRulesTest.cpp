/*
 * Tests the ZIP writer and reader together, and the registry text format. Written archives must
 * read back unchanged, layouts built by the fixtures must be accepted, and truncation, single-byte
 * damage, overlapping entries, unsafe names and broken limits must be refused with the expected
 * error and an emptied output. DeflateFirstEntry and WithRecord patch WriteZip output by hand,
 * which relies on its fixed layout: a 30-byte local header, a 46-byte central record and a 22-byte
 * end record with no comment. The registry cases check that formatting and parsing round-trip and
 * that parsing keeps its limits.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "RegistryText.h"
#include "Zip.h"
#include "ZipBytes.h"

using namespace dovetrail;
using fixtures::RawDeflate;

namespace {

// Turns the first entry of a written archive into a deflated one.
std::string DeflateFirstEntry(const std::string& name, const std::string& data) {
  // Writes a placeholder of the packed length so every offset already fits and the packed size is
  // already right. It then patches the method, CRC and unpacked size in both headers and swaps the
  // deflated bytes in for the placeholder.
  std::string packed = RawDeflate(data);
  std::string zip = WriteZip({{name, std::string(packed.size(), 'x')}});
  auto put16 = [&](size_t at, uint16_t v) {
    zip[at] = static_cast<char>(v & 0xFF);
    zip[at + 1] = static_cast<char>(v >> 8);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    put16(at, static_cast<uint16_t>(v & 0xFFFF));
    put16(at + 2, static_cast<uint16_t>(v >> 16));
  };
  uint32_t crc = Crc32(data);
  // With a single entry, the central record starts right after the local header, the name and the
  // data.
  size_t central = 30 + name.size() + packed.size();
  for (size_t header : {size_t(0), central}) {
    // The method sits at 8 in the local header and at 10 in the central one, and the CRC at 14 and
    // 16. The unpacked size lies 8 bytes after the CRC, past the packed size.
    size_t method = header == 0 ? 8 : 10;
    size_t crcAt = header == 0 ? 14 : 16;
    put16(header + method, 8);
    put32(header + crcAt, crc);
    put32(header + crcAt + 8, static_cast<uint32_t>(data.size()));
  }
  zip.replace(30 + name.size(), packed.size(), packed);
  return zip;
}

TEST(ZipArchive, WrittenEntriesReadBackUnchanged) {
  std::string binary;
  // Because 7 and 256 share no factor, 600 values of i * 7 cover every byte value, zero included.
  for (int i = 0; i < 600; ++i) binary += static_cast<char>(i * 7);
  // A folder entry, an empty file and a name with two-byte UTF-8 characters must all come back
  // byte for byte and in the same order.
  std::vector<ZipEntry> written = {
      {"QZSettings.txt", "QZSETTINGS 1\n"}, {"General/", ""}, {"General/registry.txt", binary},
      {"Customization/files/\xC3\xA9t\xC3\xA9.txt", ""}};
  std::vector<ZipEntry> read;
  ASSERT_EQ(ReadZip(WriteZip(written), &read), ZipError::kNone);
  ASSERT_EQ(read.size(), written.size());
  for (size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].name, written[i].name);
    EXPECT_EQ(read[i].data, written[i].data);
  }
  // An archive of no entries is just the end record, and it reads back empty.
  ASSERT_EQ(ReadZip(WriteZip({}), &read), ZipError::kNone);
  EXPECT_TRUE(read.empty());
}

TEST(ZipArchive, DeflatedEntriesAreInflated) {
  std::string text(5000, 'a');
  // A 5000-byte text that deflates well, so the reader must inflate far beyond the packed size
  // while staying within the ratio check.
  for (size_t i = 0; i < text.size(); i += 13) text[i] = 'b';
  std::vector<ZipEntry> read;
  ASSERT_EQ(ReadZip(DeflateFirstEntry("a.txt", text), &read), ZipError::kNone);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].data, text);
}

TEST(ZipArchive, ArchivesLaidOutByOtherWritersReadBack) {
  std::string text(3000, 'q');
  for (size_t i = 0; i < text.size(); i += 7) text[i] = static_cast<char>('a' + i % 26);
  // An extra field on the first local header only, so in every case that entry's local and central
  // extras differ.
  const std::string stamp = fixtures::ExtraField(0x5455, std::string("\x03\x00\x00\x00\x00\x00\x00\x00\x00", 9));
  auto item = [&](const char* name, const std::string& data) {
    fixtures::ZipItem it;
    it.name = name;
    it.data = data;
    return it;
  };
  // Each case reshapes the same four items in one way, and every shape must read back to the same
  // names and data.
  struct Case {
    const char* what;
    void (*shape)(fixtures::ZipLayout&);
  } cases[] = {
      {"plain", [](fixtures::ZipLayout&) {}},
      {"deflated", [](fixtures::ZipLayout& l) { for (auto& i : l.items) i.deflate = true; }},
      {"sizes after the data",
       [](fixtures::ZipLayout& l) {
         for (auto& i : l.items) i.deflate = i.descriptor = true;
         // The reader never reads trailing size records, so they pass both with and without their
         // signature.
         l.items[1].descriptorSignature = false;
       }},
      {"extra fields that differ",
       [](fixtures::ZipLayout& l) {
         for (auto& i : l.items) {
           i.localExtra = fixtures::ExtraField(0x7875, std::string("\x01\x04\xE8\x03\x00\x00\x04\xE8\x03\x00\x00", 11));
           i.centralExtra = fixtures::ExtraField(0x5455, std::string("\x01\x00\x00\x00\x00", 5));
         }
       }},
      {"comments",
       [](fixtures::ZipLayout& l) {
         // A signature inside the archive comment must not mislead the backward scan for the end
         // record.
         l.comment = "archive comment PK\x05\x06 with a signature in it";
         for (auto& i : l.items) i.comment = "entry comment";
       }},
      {"64-bit fields with exact 32-bit ones",
       [](fixtures::ZipLayout& l) {
         // The 64-bit records are present, but the 32-bit fields stay exact, so ReadZip's sentinel
         // checks do not fire.
         for (auto& i : l.items) i.zip64Sizes = i.deflate = true;
         l.zip64End = true;
       }},
      {"directory in another order", [](fixtures::ZipLayout& l) { l.reverseDirectory = true; }},
  };
  for (const Case& c : cases) {
    fixtures::ZipLayout layout;
    layout.items = {item("QZSettings.txt", "QZSETTINGS 1\n"), item("General/", ""), item("General/registry.txt", text),
                    item("Customization/files/empty.txt", "")};
    layout.items[0].localExtra = stamp;
    c.shape(layout);
    std::vector<ZipEntry> read;
    ASSERT_EQ(ReadZip(fixtures::ZipBytes(layout), &read), ZipError::kNone) << c.what;
    ASSERT_EQ(read.size(), layout.items.size()) << c.what;
    std::vector<std::string> names, datas;
    for (const ZipEntry& e : read) {
      names.push_back(e.name);
      datas.push_back(e.data);
    }
    // ReadZip hands entries out in directory order, so a reversed directory yields them reversed.
    if (layout.reverseDirectory) {
      std::reverse(names.begin(), names.end());
      std::reverse(datas.begin(), datas.end());
    }
    for (size_t i = 0; i < read.size(); ++i) {
      EXPECT_EQ(names[i], layout.items[i].name) << c.what;
      EXPECT_EQ(datas[i], layout.items[i].data) << c.what;
    }
  }
  // An archive whose 32-bit fields hand over to 64-bit records is refused.
  fixtures::ZipLayout wide;
  wide.items = {item("a.txt", "a")};
  wide.zip64End = true;
  std::string zip = fixtures::ZipBytes(wide);
  // With no archive comment, the end record is the last 22 bytes and its directory offset starts
  // at size - 6. 0xFFFFFFFF there is the 64-bit sentinel that ReadZip refuses.
  for (size_t i = 0; i < 4; ++i) zip[zip.size() - 6 + i] = '\xFF';  // central offset
  std::vector<ZipEntry> read;
  EXPECT_EQ(ReadZip(zip, &read), ZipError::kUnsupported);
}

// Overwrites four bytes in place, little-endian, where Put32 appends.
void Store32(std::string& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
}

// A central record added to a written archive, with its local header offset.
std::string WithRecord(std::string zip, std::string record, uint32_t localOffset) {
  // Sets the record's local header offset at 42 and inserts the record before the end record, then
  // raises both entry counts and the directory size. Only the low 16 bits of the directory offset
  // are read, which is enough for these small archives.
  Store32(record, 42, localOffset);
  zip.insert(zip.size() - 22, record);
  const size_t end = zip.size() - 22;
  const uint32_t central = static_cast<uint8_t>(zip[end + 16]) | static_cast<uint8_t>(zip[end + 17]) << 8;
  zip[end + 8] = zip[end + 10] = static_cast<char>(zip[end + 10] + 1);  // entries (below 128 here)
  Store32(zip, end + 12, static_cast<uint32_t>(end - central));
  return zip;
}

TEST(ZipArchive, EntriesThatShareBytesAreRefused) {
  // One local entry handed out twice, or one that lies inside another's data.
  const std::string inner = WriteZip({{"b", std::string(40, 'b')}});
  // local is the whole 71-byte local part of "b" (30 + 1 + 40), and record is its 47-byte central
  // record.
  const std::string local = inner.substr(0, 30 + 1 + 40), record = inner.substr(local.size(), 46 + 1);
  // Stored as the data of "a", inner's local header lies at offset 31 of outer, but no record
  // points at it yet, so outer reads as one entry.
  const std::string outer = WriteZip({{"a", local}});
  std::vector<ZipEntry> read;
  ASSERT_EQ(ReadZip(outer, &read), ZipError::kNone);
  ASSERT_EQ(read.size(), 1u);
  // outer's own central record starts at 30 + 1 + 71 = 102. Added again with offset 0, it names
  // the same local header twice.
  std::string again = outer.substr(30 + 1 + 71, 46 + 1);
  EXPECT_EQ(ReadZip(WithRecord(outer, again, 0), &read), ZipError::kDamaged);
  // b's record pointing at 31 is valid on its own, with its data ending at 102 before the
  // directory, so only the overlap with a's data can refuse it.
  EXPECT_EQ(ReadZip(WithRecord(outer, record, 30 + 1), &read), ZipError::kDamaged);
  EXPECT_TRUE(read.empty());
}

TEST(ZipArchive, EveryTruncationAndDamageFailsCleanly) {
  const std::string zip = WriteZip({{"QZSettings.txt", "QZSETTINGS 1\n"}, {"General/registry.txt", "QZREG 1\nK\t\n"}});
  std::vector<ZipEntry> read;
  for (size_t length = 0; length < zip.size(); ++length) {
    // A left-over entry goes back in each round, to check that the reader clears its output on
    // every failure.
    read.push_back({"left over", ""});
    EXPECT_NE(ReadZip(zip.substr(0, length), &read), ZipError::kNone) << length;
    EXPECT_TRUE(read.empty());
  }
  // One byte changed anywhere: either a failure or, where the byte does not
  // matter (times, attributes), the same entries.
  for (size_t at = 0; at < zip.size(); ++at) {
    std::string damaged = zip;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
    if (ReadZip(damaged, &read) == ZipError::kNone) {
      ASSERT_EQ(read.size(), 2u) << at;
      EXPECT_EQ(read[1].data, "QZREG 1\nK\t\n") << at;
    }
  }
  // A data byte changed: the checksum tells.
  std::string flipped = zip;
  // Offset 30 + 14 is the first data byte of the first entry, past its header and name.
  flipped[30 + strlen("QZSettings.txt")] ^= 1;
  EXPECT_EQ(ReadZip(flipped, &read), ZipError::kBadChecksum);
  EXPECT_EQ(ReadZip("not an archive at all, not even close", &read), ZipError::kNotAnArchive);
}

TEST(ZipArchive, NamesThatWouldLeaveTheFolderAreRefused) {
  // Covers Windows forms: drive letters, UNC prefixes, stream colons, trailing dots and blanks,
  // control characters, and device names with extensions or trailing blanks. Each must fail
  // IsSafeEntryName, leave EntryPath empty and make ReadZip refuse the archive.
  const char* unsafe[] = {"../evil.txt", "a/../../evil.txt", "/abs.txt", "\\abs.txt", "C:/evil.txt", "C:evil.txt",
                          "a\\..\\..\\evil.txt", "\\\\server\\share\\x", "a//b", "a/./b", "file.txt:stream",
                          "", "a/...", "a/.. ", "con\x01.txt", "a\\"
                          "..",
                          "dir/../", "CON", "nul.txt", "General/aux", "com1.log", "LPT9", "a/Con .x/b"};
  for (const char* name : unsafe) {
    EXPECT_FALSE(IsSafeEntryName(name)) << name;
    std::wstring path = L"left over";
    EXPECT_FALSE(EntryPath(name, &path)) << name;
    EXPECT_EQ(path, L"") << name;
    std::vector<ZipEntry> read;
    // The safe entry comes first, so the refusal happens midway through the directory and must
    // still leave read empty.
    EXPECT_EQ(ReadZip(WriteZip({{"QZSettings.txt", "x"}, {name, "evil"}}), &read), ZipError::kUnsafeName) << name;
    EXPECT_TRUE(read.empty());
  }
  // Dots inside a part, and device-like names that are longer or shorter, stay allowed.
  for (const char* name : {"a.txt", "General/registry.txt", "dir/", "a/b/c.d", "..a", "a..b/c", "x\\y.txt", "console.txt", "com10", "lpt", "nullable"})
    EXPECT_TRUE(IsSafeEntryName(name)) << name;
  // The path an entry is unpacked to.
  const std::pair<const char*, const wchar_t*> paths[] = {
      {"a/b/c.d", L"a\\b\\c.d"}, {"dir/", L"dir\\"}, {"x\\y.txt", L"x\\y.txt"}, {"\xC3\xA9t\xC3\xA9/x", L"\u00E9t\u00E9\\x"}};
  for (const auto& p : paths) {
    std::wstring path;
    EXPECT_TRUE(EntryPath(p.first, &path)) << p.first;
    EXPECT_EQ(path, p.second) << p.first;
  }
  std::wstring path;
  EXPECT_FALSE(EntryPath("a\xC3.txt", &path));  // not UTF-8
}

TEST(ZipArchive, WriterKnowsWhichArchivesTheReaderTakesBack) {
  // Tight limits of 3 entries, 10 bytes and 2 folders, so each case sits at a limit or one past
  // it.
  ZipLimits limits;
  limits.maxEntries = 3;
  limits.maxTotalBytes = 10;
  limits.maxFolders = 2;
  struct Case {
    const char* what;
    std::vector<ZipEntry> entries;
    ZipError read;
  } cases[] = {
      {"at the limits", {{"a", "12345"}, {"b/", ""}, {"b/c", "67890"}}, ZipError::kNone},
      {"one entry too many", {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}}, ZipError::kTooLarge},
      {"one byte too many", {{"a", "12345"}, {"b", "678901"}}, ZipError::kTooLarge},
      {"a name the reader refuses", {{"a", "1"}, {"CON", "2"}}, ZipError::kUnsafeName},
      {"as deep as allowed", {{"a/b/c", "1"}, {"a\\b/", ""}}, ZipError::kNone},
      {"a file one folder too deep", {{"a", "1"}, {"a/b/c/d", "2"}}, ZipError::kTooDeep},
      {"a folder one folder too deep", {{"a/b/c/", ""}}, ZipError::kTooDeep},
      {"nothing", {}, ZipError::kNone},
  };
  for (const Case& c : cases) {
    // IsReadableZip must agree with ReadZip on the archive WriteZip makes. read starts with one
    // entry, so a failure must clear it.
    EXPECT_EQ(IsReadableZip(c.entries, limits), c.read == ZipError::kNone) << c.what;
    std::vector<ZipEntry> read(1);
    EXPECT_EQ(ReadZip(WriteZip(c.entries), &read, limits), c.read) << c.what;
    EXPECT_EQ(read.size(), c.read == ZipError::kNone ? c.entries.size() : 0u) << c.what;
  }
  // The entry count field of the format holds 16 bits.
  ZipLimits roomy;
  roomy.maxEntries = 100000;
  // 0xFFFF entries pass maxEntries but hit the 16-bit count that ReadZip takes as the 64-bit
  // marker.
  EXPECT_FALSE(IsReadableZip(std::vector<ZipEntry>(0xFFFF, ZipEntry{"a", ""}), roomy));
}

TEST(RegistryText, SubtreeRoundTripsWithAwkwardNames) {
  // Names with tabs, line breaks, percent signs, an empty name and characters beyond 16 bits, an
  // empty-path root key and a key without values must all survive formatting and parsing
  // unchanged.
  std::vector<RegistryKeyData> keys(3);
  keys[0].path = L"";
  keys[0].values = {{L"Plain", 4, std::string("\x01\0\0\0", 4)},
                    {L"tab\there%25 and\r\nline", 1, std::string("t\0e\0x\0t\0\0\0", 10)},
                    {L"", 3, std::string()},
                    {L"\u00E9\u4E2D\U0001F600", 11, std::string(8, '\xFF')}};
  keys[1].path = L"Toolbars";
  keys[2].path = L"Toolbars\\Sub key\u00E9";
  keys[2].values = {{L"m", 7, std::string("a\0b\0\0\0\0\0", 8)}};
  std::vector<RegistryKeyData> parsed;
  ASSERT_TRUE(ParseRegistryText(FormatRegistryText(keys), &parsed));
  ASSERT_EQ(parsed.size(), keys.size());
  for (size_t k = 0; k < keys.size(); ++k) {
    EXPECT_EQ(parsed[k].path, keys[k].path);
    ASSERT_EQ(parsed[k].values.size(), keys[k].values.size());
    for (size_t v = 0; v < keys[k].values.size(); ++v) {
      EXPECT_EQ(parsed[k].values[v].name, keys[k].values[v].name);
      EXPECT_EQ(parsed[k].values[v].type, keys[k].values[v].type);
      EXPECT_EQ(parsed[k].values[v].data, keys[k].values[v].data);
    }
  }
}

TEST(RegistryText, LimitsBoundTheSubtree) {
  // The value limit counts across all keys. "at the limits" has three values over two keys, while
  // "a value too many" has four, though no key holds more than two.
  RegistryLimits limits;
  limits.maxKeys = 2;
  limits.maxValues = 3;
  limits.maxValueBytes = 4;
  limits.maxPathUnits = 5;
  const std::string h = "QZREG 1\nK\t\n";
  struct Case {
    const char* what;
    std::string text;
    bool taken;
  } cases[] = {
      {"at the limits", h + "V\t3\ta\t01020304\nV\t3\tb\t\nK\tabcde\nV\t3\tc\t01\n", true},
      {"a key too many", h + "K\ta\nK\tb\n", false},
      {"a value too many", h + "V\t3\ta\t\nV\t3\tb\t\nK\tx\nV\t3\tc\t\nV\t3\td\t\n", false},
      {"a byte too many", h + "V\t3\ta\t0102030405\n", false},
      {"a path unit too many", h + "K\tabcdef\n", false},
      {"a line of tabs", h + std::string(1 << 20, '\t') + "\nK\tz\n", false},
  };
  for (const Case& c : cases) {
    std::vector<RegistryKeyData> parsed;
    EXPECT_EQ(ParseRegistryText(c.text, &parsed, limits), c.taken) << c.what;
  }
  // The limits applying uses: a value of 1 MiB, written as 2 MiB of hex.
  std::vector<RegistryKeyData> parsed;
  EXPECT_TRUE(ParseRegistryText(h + "V\t3\tbig\t" + std::string(2u << 20, 'A') + "\n", &parsed));
  EXPECT_EQ(parsed.at(0).values.at(0).data, std::string(1u << 20, '\xAA'));
  // Two hex digits more, one byte past the size, are refused.
  EXPECT_FALSE(ParseRegistryText(h + "V\t3\tbig\t" + std::string((2u << 20) + 2, 'A') + "\n", &parsed));
}

TEST(RegistryText, TextThatIsNotASubtreeIsRefused) {
  // Each must be refused and leave parsed empty: a bad header or version, a value before any key,
  // key paths that climb or hold an empty part, malformed hex, types or escapes, broken UTF-8 and
  // an unknown line kind.
  const char* bad[] = {
      "",
      "QZREG 2\n",
      "QZREG 1\nV\t4\tx\t01000000\n",  // value before any key
      "QZREG 1\nK\t..\n",
      "QZREG 1\nK\ta\\..\\..\\Other\n",
      "QZREG 1\nK\ta\\\\b\n",
      "QZREG 1\nK\t\nV\t4\tx\t0100000\n",  // odd hex
      "QZREG 1\nK\t\nV\t4\tx\t01zz\n",
      "QZREG 1\nK\t\nV\t-4\tx\t01\n",
      "QZREG 1\nK\t\nV\t99999999999\tx\t01\n",
      "QZREG 1\nK\t\nV\t4\tx%G1\t01\n",
      "QZREG 1\nK\t\nV\t4\tx%4\t01\n",
      "QZREG 1\nK\t\xC3\n",  // broken UTF-8
      "QZREG 1\nX\tsomething\n",
  };
  for (const char* text : bad) {
    std::vector<RegistryKeyData> parsed(1);
    EXPECT_FALSE(ParseRegistryText(text, &parsed)) << text;
    EXPECT_TRUE(parsed.empty()) << text;
  }
}

}  // namespace
