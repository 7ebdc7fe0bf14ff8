#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "RegistryText.h"
#include "Zip.h"

using namespace dovetrail;

namespace {

std::string RawDeflate(const std::string& data) {
  z_stream stream;
  memset(&stream, 0, sizeof stream);
  deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Turns the first entry of a written archive into a deflated one.
std::string DeflateFirstEntry(const std::string& name, const std::string& data) {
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
  size_t central = 30 + name.size() + packed.size();
  for (size_t header : {size_t(0), central}) {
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
  for (int i = 0; i < 600; ++i) binary += static_cast<char>(i * 7);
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
  ASSERT_EQ(ReadZip(WriteZip({}), &read), ZipError::kNone);
  EXPECT_TRUE(read.empty());
}

TEST(ZipArchive, DeflatedEntriesAreInflated) {
  std::string text(5000, 'a');
  for (size_t i = 0; i < text.size(); i += 13) text[i] = 'b';
  std::vector<ZipEntry> read;
  ASSERT_EQ(ReadZip(DeflateFirstEntry("a.txt", text), &read), ZipError::kNone);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].data, text);
}

TEST(ZipArchive, EveryTruncationAndDamageFailsCleanly) {
  const std::string zip = WriteZip({{"QZSettings.txt", "QZSETTINGS 1\n"}, {"General/registry.txt", "QZREG 1\nK\t\n"}});
  std::vector<ZipEntry> read;
  for (size_t length = 0; length < zip.size(); ++length) {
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
  flipped[30 + strlen("QZSettings.txt")] ^= 1;
  EXPECT_EQ(ReadZip(flipped, &read), ZipError::kBadChecksum);
  EXPECT_EQ(ReadZip("not an archive at all, not even close", &read), ZipError::kNotAnArchive);
}

TEST(ZipArchive, NamesThatWouldLeaveTheFolderAreRefused) {
  const char* unsafe[] = {"../evil.txt", "a/../../evil.txt", "/abs.txt", "\\abs.txt", "C:/evil.txt", "C:evil.txt",
                          "a\\..\\..\\evil.txt", "\\\\server\\share\\x", "a//b", "./a", "a/./b", "file.txt:stream",
                          "", "a/...", "a/.. ", "con\x01.txt", "a\\"
                          "..",
                          "dir/../", "CON", "nul.txt", "General/aux", "com1.log", "LPT9", "a/Con .x/b"};
  for (const char* name : unsafe) {
    EXPECT_FALSE(IsSafeEntryName(name)) << name;
    std::vector<ZipEntry> read;
    EXPECT_EQ(ReadZip(WriteZip({{"QZSettings.txt", "x"}, {name, "evil"}}), &read), ZipError::kUnsafeName) << name;
    EXPECT_TRUE(read.empty());
  }
  for (const char* name : {"a.txt", "General/registry.txt", "dir/", "a/b/c.d", "..a", "a..b/c", "x\\y.txt", "console.txt", "com10", "lpt", "nullable"})
    EXPECT_TRUE(IsSafeEntryName(name)) << name;
}

TEST(ZipArchive, WriterKnowsWhichArchivesTheReaderTakesBack) {
  ZipLimits limits;
  limits.maxEntries = 3;
  limits.maxTotalBytes = 10;
  struct Case {
    const char* what;
    std::vector<ZipEntry> entries;
    bool readable;
  } cases[] = {
      {"at the limits", {{"a", "12345"}, {"b/", ""}, {"b/c", "67890"}}, true},
      {"one entry too many", {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}}, false},
      {"one byte too many", {{"a", "12345"}, {"b", "678901"}}, false},
      {"a name the reader refuses", {{"a", "1"}, {"CON", "2"}}, false},
      {"nothing", {}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsReadableZip(c.entries, limits), c.readable) << c.what;
    std::vector<ZipEntry> read;
    EXPECT_EQ(ReadZip(WriteZip(c.entries), &read, limits) == ZipError::kNone, c.readable) << c.what;
  }
  // The entry count field of the format holds 16 bits.
  ZipLimits roomy;
  roomy.maxEntries = 100000;
  EXPECT_FALSE(IsReadableZip(std::vector<ZipEntry>(0xFFFF, ZipEntry{"a", ""}), roomy));
}

TEST(RegistryText, SubtreeRoundTripsWithAwkwardNames) {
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

TEST(RegistryText, TextThatIsNotASubtreeIsRefused) {
  const char* bad[] = {
      "",
      "QZREG 2\n",
      "QZREG 1",                       // line without its end
      "QZREG 1\nK\tGeneral",           // cut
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
