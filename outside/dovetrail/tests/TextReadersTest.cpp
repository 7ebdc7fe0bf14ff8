// The archive's text files as other editors and tools save them: the
// manifest and the registry text mean the same whatever their line ends,
// byte-order mark, final line end and blanks at line ends; the writers keep
// writing LF-ended text without a mark. Also the archive's entry names as
// tar-family tools and re-zipped folders give them.
#include <gtest/gtest.h>

#include <functional>

#include "Manifest.h"
#include "RegistryText.h"
#include "TextLines.h"
#include "Zip.h"

using namespace dovetrail;

namespace {

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// How other editors and tools leave a text that our writer wrote (LF ends).
const struct Variant {
  const char* what;
  std::function<std::string(const std::string&)> change;
} kVariants[] = {
    {"as written", [](const std::string& t) { return t; }},
    {"CR LF", [](const std::string& t) { return Replace(t, "\n", "\r\n"); }},
    {"CR", [](const std::string& t) { return Replace(t, "\n", "\r"); }},
    {"byte-order mark", [](const std::string& t) { return "\xEF\xBB\xBF" + t; }},
    {"mark and CR LF", [](const std::string& t) { return "\xEF\xBB\xBF" + Replace(t, "\n", "\r\n"); }},
    {"no final line end", [](const std::string& t) { return t.substr(0, t.size() - 1); }},
    {"CR LF, no final line end", [](const std::string& t) { return Replace(t.substr(0, t.size() - 1), "\n", "\r\n"); }},
    {"blanks at line ends", [](const std::string& t) { return Replace(t, "\n", " \t \n"); }},
    {"blanks and CR LF", [](const std::string& t) { return Replace(t, "\n", "  \r\n"); }},
    {"empty lines at the end", [](const std::string& t) { return t + "\r\n\n  \n"; }},
    {"mixed line ends", [](const std::string& t) {
       std::string out;
       int n = 0;
       for (char c : t) out += c == '\n' ? (++n % 3 == 0 ? "\n" : n % 3 == 1 ? "\r\n" : "\r") : std::string(1, c);
       return out;
     }},
};

TEST(TextLines, LinesWhateverTheirEnds) {
  const struct Case {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"\xEF\xBB\xBF", {}},
      {"\n\r\n \t\n", {}},
      {"a", {"a"}},
      {"a\nb", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\n\nb\n", {"a", "", "b"}},  // an empty line inside stays
      {"a\r\rb", {"a", "", "b"}},
      {"a\n\r\nb", {"a", "", "b"}},
      {"a \t\nb  ", {"a", "b"}},
      {" a\tb \n", {" a\tb"}},  // blanks at the start and inside stay
      {"\xEF\xBB\xBF" "a\r\n", {"a"}},
      {"a\xEF\xBB\xBF\n", {"a\xEF\xBB\xBF"}},  // a mark elsewhere is text
  };
  for (const Case& c : cases) {
    std::string text = c.text, line;
    TextLines lines(text);
    std::vector<std::string> read;
    while (lines.Next(&line)) read.push_back(line);
    EXPECT_EQ(c.lines, read) << c.text;
  }
}

TEST(TextReaders, TheManifestMeansTheSameWhateverTheEditor) {
  const std::vector<std::string> groups = {"General", "Templates", "Libraries"};
  const std::string written = FormatManifest(groups);
  EXPECT_EQ("QZSETTINGS 1\ngroup=General\ngroup=Templates\ngroup=Libraries\n", written) << "the writer is unchanged";
  for (const Variant& v : kVariants) {
    std::vector<std::string> read;
    EXPECT_TRUE(ParseManifest(v.change(written), &read)) << v.what;
    EXPECT_EQ(groups, read) << v.what;
    EXPECT_TRUE(ParseManifest(v.change(FormatManifest({})), &read)) << v.what;
    EXPECT_TRUE(read.empty()) << v.what;
  }
  // What stays refused, with nothing handed out.
  for (const char* bad : {"", "\xEF\xBB\xBF", "QZSETTINGS 2\n", "\nQZSETTINGS 1\n", " QZSETTINGS 1\n",
                          "QZSETTINGS 1\ngroup=General\n\ngroup=Templates\n", "QZSETTINGS 1\nGroup=General\n",
                          "\xEF\xBB\xBF\xEF\xBB\xBFQZSETTINGS 1\n"}) {
    std::vector<std::string> read = {"left over"};
    EXPECT_FALSE(ParseManifest(bad, &read)) << bad;
    EXPECT_TRUE(read.empty()) << bad;
  }
}

TEST(TextReaders, TheRegistryTextMeansTheSameWhateverTheEditor) {
  std::vector<RegistryKeyData> keys(3);
  keys[0].values = {{L"Probe", 4, std::string("\x09\0\0\0", 4)}, {L"", 1, std::string("a\0\0\0", 4)},
                    {L"empty", 3, std::string()}, {L"", 0, std::string()}};
  keys[1].path = L"Toolbars";
  keys[1].values = {{L"ends in a blank ", 3, std::string()}, {L"line\r\nbreak\tand tab", 3, "\r\n"}};
  keys[2].path = L"Toolbars\\Key ending in blanks  ";
  const std::string written = FormatRegistryText(keys);
  EXPECT_EQ(0u, written.find("QZREG 1\nK\t\nV\t4\tProbe\t09000000\n")) << "the writer is unchanged";
  EXPECT_NE(std::string::npos, written.find("\nK\tToolbars\\Key ending in blanks %20\n")) << "a final blank is kept";
  EXPECT_EQ(std::string::npos, written.find('\r'));
  for (const Variant& v : kVariants) {
    std::vector<RegistryKeyData> read;
    ASSERT_TRUE(ParseRegistryText(v.change(written), &read)) << v.what;
    ASSERT_EQ(keys.size(), read.size()) << v.what;
    for (size_t k = 0; k < keys.size(); ++k) {
      EXPECT_EQ(keys[k].path, read[k].path) << v.what;
      ASSERT_EQ(keys[k].values.size(), read[k].values.size()) << v.what;
      for (size_t n = 0; n < keys[k].values.size(); ++n) {
        EXPECT_EQ(keys[k].values[n].name, read[k].values[n].name) << v.what;
        EXPECT_EQ(keys[k].values[n].type, read[k].values[n].type) << v.what;
        EXPECT_EQ(keys[k].values[n].data, read[k].values[n].data) << v.what;
      }
    }
  }
  // What stays refused.
  for (const char* bad : {"QZREG 1\r\nK\t\r\nV\t4\r\tx\t01000000\r\n", "QZREG 1\nK\t\nV\n",
                          "QZREG 1\nK\t\nV\t\tx\t01\n", "QZREG 1\nK\t\nV\t4\tx\t01 00\n",
                          "QZREG 1\nK\t\nV\t4\tx\t01\t\t00\n",
                          "\xEF\xBB\xBF QZREG 1\n", "QZREG 1\nK\ta\tb\n"}) {
    std::vector<RegistryKeyData> read(1);
    EXPECT_FALSE(ParseRegistryText(bad, &read)) << bad;
    EXPECT_TRUE(read.empty()) << bad;
  }
}

TEST(ZipArchive, NamesBeginningWithDotSlashReadWithoutIt) {
  std::vector<ZipEntry> read;
  ASSERT_EQ(ZipError::kNone, ReadZip(WriteZip({{"./", ""},
                                               {"./QZSettings.txt", "m"},
                                               {"./General/", ""},
                                               {"././General/registry.txt", "r"}}),
                                     &read));
  ASSERT_EQ(3u, read.size()) << "the root's own entry is not handed out";
  EXPECT_EQ("QZSettings.txt", read[0].name);
  EXPECT_EQ("General/", read[1].name);
  EXPECT_EQ("General/registry.txt", read[2].name);
  EXPECT_EQ("r", read[2].data);
  // The rest of the name is checked as any name.
  EXPECT_FALSE(IsSafeEntryName("./a")) << "only the reader drops it";
  for (const char* name : {"./../evil.txt", "./a/../../b", "./.", ".//a", "./C:x", ".\\a"}) {
    EXPECT_EQ(ZipError::kUnsafeName, ReadZip(WriteZip({{"QZSettings.txt", "m"}, {name, "x"}}), &read)) << name;
    EXPECT_TRUE(read.empty()) << name;
  }
}

TEST(ZipArchive, AFolderOfSettingsZippedAgainIsReadFromThatFolder) {
  const struct Case {
    const char* what;
    std::vector<std::string> names;
    std::vector<std::string> read;  // empty: left as it is
  } cases[] = {
      {"one top folder with the manifest", {"Saved/", "Saved/QZSettings.txt", "Saved/General/registry.txt"},
       {"QZSettings.txt", "General/registry.txt"}},
      {"without the folder's own entry", {"Saved/QZSettings.txt", "Saved/General/"}, {"QZSettings.txt", "General/"}},
      {"the manifest at the root", {"QZSettings.txt", "General/registry.txt"}, {}},
      {"the manifest deeper down", {"Saved/Inner/QZSettings.txt"}, {}},
      {"an entry beside the folder", {"Saved/QZSettings.txt", "other.txt"}, {}},
      {"two top folders", {"Saved/QZSettings.txt", "Other/QZSettings.txt"}, {}},
      {"a file named like the folder", {"Saved", "Saved/QZSettings.txt"}, {}},
  };
  for (const Case& c : cases) {
    std::vector<ZipEntry> entries;
    for (const std::string& name : c.names) entries.push_back({name, "bytes of " + name});
    const bool moved = ReadFromSingleTopFolder(&entries, "QZSettings.txt");
    EXPECT_EQ(!c.read.empty(), moved) << c.what;
    std::vector<std::string> names;
    for (const ZipEntry& entry : entries) names.push_back(entry.name);
    EXPECT_EQ(c.read.empty() ? c.names : c.read, names) << c.what;
    if (moved) {
      EXPECT_EQ("bytes of " + c.names[c.names.size() - c.read.size()], entries[0].data) << c.what;
    }
  }
}

}  // namespace
