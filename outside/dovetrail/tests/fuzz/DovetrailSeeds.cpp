// Starting inputs for the settings archive's fuzz targets: archives from the
// library's own writer and from the fixture writer that lays them out as
// other writers do, registry texts and manifests from the formatters, each
// also with fields set to boundary values and cut at every record.
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "Manifest.h"
#include "RegistryText.h"
#include "Zip.h"
#include "ZipBytes.h"

namespace {

using qzfuzz::SeedFolder;
using qzfuzz::Store16;
using qzfuzz::Store32;

uint32_t Load32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
  return v;
}
uint16_t Load16(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

std::vector<dovetrail::RegistryKeyData> SampleKeys() {
  std::vector<dovetrail::RegistryKeyData> keys(3);
  keys[0].values = {{L"Units", 4, std::string("\x02\0\0\0", 4)},
                    {L"Last file", 1, std::string("C\0:\0\\\0x\0\0\0", 10)},
                    {L"tab\tand%\r\n", 3, std::string("\x00\xFF\x10", 3)},
                    {L"", 1, std::string("\0\0", 2)}};
  keys[1].path = L"Toolbars";
  keys[2].path = L"Toolbars\\Main \u00E9\u4E2D";
  keys[2].values = {{L"List", 7, std::string("a\0b\0\0\0\0\0", 8)}, {L"Big", 11, std::string(8, '\x7F')}};
  return keys;
}

std::vector<dovetrail::ZipEntry> SettingsEntries() {
  return {{"QZSettings.txt", dovetrail::FormatManifest({"General", "Customization", "Templates"})},
          {"General/registry.txt", dovetrail::FormatRegistryText(SampleKeys())},
          {"Customization/registry.txt", dovetrail::FormatRegistryText({{}})},
          {"Customization/files/", ""},
          {"Customization/files/\xC3\xA9t\xC3\xA9.txt", "user text"},
          {"Templates/files/sub/part.qzt", std::string(300, 't')}};
}

// Offsets of the records of an archive: local headers, central records, end.
struct Records {
  std::vector<size_t> local, central;
  size_t end = 0;
};

Records Find(const std::string& zip, size_t commentLength = 0) {
  Records r;
  r.end = zip.size() - 22 - commentLength;
  size_t at = Load32(zip, r.end + 16);
  for (size_t i = 0; i < Load16(zip, r.end + 10); ++i) {
    r.central.push_back(at);
    r.local.push_back(Load32(zip, at + 42));
    at += 46 + Load16(zip, at + 28) + Load16(zip, at + 30) + Load16(zip, at + 32);
  }
  return r;
}

// Cuts at every record's start, one byte either side, and inside the end
// record.
std::vector<size_t> RecordCuts(const Records& r) {
  std::vector<size_t> at;
  auto near = [&](size_t x) {
    if (x > 0) at.push_back(x - 1);
    at.push_back(x);
    at.push_back(x + 1);
  };
  for (size_t x : r.local) near(x), near(x + 30);
  for (size_t x : r.central) near(x), near(x + 46);
  near(r.end);
  at.push_back(r.end + 10);
  at.push_back(r.end + 21);
  return at;
}

fixtures::ZipItem Item(const std::string& name, const std::string& data, bool deflate = false) {
  fixtures::ZipItem it;
  it.name = name;
  it.data = data;
  it.deflate = deflate;
  return it;
}

fixtures::ZipLayout SettingsLayout() {
  fixtures::ZipLayout layout;
  for (const dovetrail::ZipEntry& e : SettingsEntries()) layout.items.push_back(Item(e.name, e.data, true));
  return layout;
}

void Archives(const SeedFolder& out) {
  const std::string sound = dovetrail::WriteZip(SettingsEntries());
  out.Put("settings", sound);
  out.Put("empty", dovetrail::WriteZip({}));
  const Records r = Find(sound);
  out.PutCuts("settings", sound, RecordCuts(r));

  // As other writers lay them out.
  struct Shape {
    const char* name;
    void (*change)(fixtures::ZipLayout&);
  } shapes[] = {
      {"deflated", [](fixtures::ZipLayout&) {}},
      {"descriptor",
       [](fixtures::ZipLayout& l) {
         for (auto& i : l.items) i.descriptor = true;
         l.items[1].descriptorSignature = false;
       }},
      {"extras",
       [](fixtures::ZipLayout& l) {
         for (auto& i : l.items) {
           i.localExtra = fixtures::ExtraField(0x5455, std::string("\x03\x00\x00\x00\x00\x00\x00\x00\x00", 9));
           i.centralExtra = fixtures::ExtraField(0x7875, std::string("\x01\x04\xE8\x03\x00\x00\x04\xE8\x03\x00\x00", 11));
         }
       }},
      {"comments",
       [](fixtures::ZipLayout& l) {
         l.comment = "settings PK\x05\x06 comment";
         for (auto& i : l.items) i.comment = "entry";
       }},
      {"zip64",
       [](fixtures::ZipLayout& l) {
         for (auto& i : l.items) i.zip64Sizes = true;
         l.zip64End = true;
       }},
      {"reversed", [](fixtures::ZipLayout& l) { l.reverseDirectory = true; }},
      {"oem-names",
       [](fixtures::ZipLayout& l) {
         for (auto& i : l.items) i.utf8 = false;
         l.items.push_back(Item("Customization/files/\x82t\x82.txt", "cp437"));
       }},
      {"stored-empty-deflated",
       [](fixtures::ZipLayout& l) {
         l.items.push_back(Item("Templates/files/empty.qzt", "", true));
         l.items.push_back(Item("Templates/files/raw.qzt", "raw", false));
       }},
  };
  for (const Shape& shape : shapes) {
    fixtures::ZipLayout layout = SettingsLayout();
    shape.change(layout);
    const std::string zip = fixtures::ZipBytes(layout);
    out.Put(shape.name, zip);
    if (std::string(shape.name) == "descriptor") out.PutCuts(shape.name, zip, RecordCuts(Find(zip)));
  }

  // End record fields, the first central record's and the first local
  // header's, each at the boundary values.
  struct Field {
    const char* name;
    size_t at;
    int width;
  } fields[] = {
      {"end-disk", r.end + 4, 2},          {"end-count", r.end + 10, 2},
      {"end-size", r.end + 12, 4},         {"end-offset", r.end + 16, 4},
      {"end-comment", r.end + 20, 2},      {"central-packed", r.central[1] + 20, 4},
      {"central-size", r.central[1] + 24, 4}, {"central-name", r.central[1] + 28, 2},
      {"central-extra", r.central[1] + 30, 2}, {"central-comment", r.central[1] + 32, 2},
      {"central-offset", r.central[1] + 42, 4}, {"central-method", r.central[1] + 10, 2},
      {"local-packed", r.local[1] + 18, 4},  {"local-name", r.local[1] + 26, 2},
      {"local-extra", r.local[1] + 28, 2},
  };
  for (const Field& f : fields) {
    for (uint32_t value : qzfuzz::BoundaryValues()) {
      std::string damaged = sound;
      if (f.width == 2)
        Store16(damaged, f.at, static_cast<uint16_t>(value));
      else
        Store32(damaged, f.at, value);
      out.Put(std::string(f.name) + "." + std::to_string(value), damaged);
    }
  }
  {
    std::string both = sound;  // entries on the disk and in all
    Store16(both, r.end + 8, 0xFFFF);
    Store16(both, r.end + 10, 0xFFFF);
    out.Put("end-count-both.65535", both);
    std::string past = sound;  // more entries than the directory holds
    Store16(past, r.end + 8, static_cast<uint16_t>(r.central.size() + 1));
    Store16(past, r.end + 10, static_cast<uint16_t>(r.central.size() + 1));
    out.Put("end-count-past", past);
  }

  // Sizes that disagree: stored sizes, and deflated ones larger and smaller
  // than the data.
  {
    fixtures::ZipLayout layout = SettingsLayout();
    const std::string zip = fixtures::ZipBytes(layout);
    const Records d = Find(zip);
    const uint32_t size = Load32(zip, d.central[1] + 24);
    for (uint32_t claim : {size - 1, size + 1, size * 2, 0u}) {
      std::string damaged = zip;
      Store32(damaged, d.central[1] + 24, claim);
      out.Put("deflated-size." + std::to_string(claim), damaged);
    }
    std::string stored = sound;
    Store32(stored, r.central[1] + 20, Load32(sound, r.central[1] + 24) - 1);
    out.Put("stored-sizes-disagree", stored);
  }

  // Zip bombs: a large, well-formed ratio; a claim beyond any deflate ratio;
  // claims beyond the total the reader hands out.
  {
    fixtures::ZipLayout layout;
    layout.items = {Item("QZSettings.txt", dovetrail::FormatManifest({"Libraries"})),
                    Item("Libraries/files/zeros.bin", std::string(8u << 20, '\0'), true)};
    const std::string bomb = fixtures::ZipBytes(layout);
    out.Put("bomb-8MiB", bomb);
    const Records b = Find(bomb);
    for (uint32_t claim : {200u << 20, 0x7FFFFFFFu}) {  // beyond the ratio; beyond the total
      std::string damaged = bomb;
      Store32(damaged, b.central[1] + 24, claim);
      out.Put("bomb-claim." + std::to_string(claim), damaged);
    }
    fixtures::ZipLayout many;
    many.items.push_back(layout.items[0]);
    for (int i = 0; i < 6; ++i)
      many.items.push_back(Item("Libraries/files/z" + std::to_string(i), std::string(8u << 20, '\0'), true));
    out.Put("bomb-many", fixtures::ZipBytes(many));
  }

  // Entries that share bytes: one local entry named twice, and one inside
  // another's data.
  {
    const std::string inner = dovetrail::WriteZip({{"b", std::string(40, 'b')}});
    const std::string outer = dovetrail::WriteZip({{"a", inner.substr(0, 71)}});
    const Records o = Find(outer);
    auto withRecord = [&](std::string record, uint32_t localOffset) {
      std::string zip = outer;
      Store32(record, 42, localOffset);
      zip.insert(o.end, record);
      const size_t end = o.end + record.size();
      Store16(zip, end + 8, 2);
      Store16(zip, end + 10, 2);
      Store32(zip, end + 12, static_cast<uint32_t>(end - o.central[0]));
      return zip;
    };
    out.Put("overlap-same", withRecord(outer.substr(o.central[0], 47), 0));
    out.Put("overlap-inside", withRecord(inner.substr(71, 47), 31));
  }

  // Names that would leave the folder.
  const char* unsafe[] = {"../evil.txt", "..\\evil.txt", "General/../../evil.txt", "/abs.txt", "\\abs.txt",
                          "C:/evil.txt", "C:evil.txt", "\\\\server\\share\\x", "a/...", "a/.. ", "nul.txt",
                          "file.txt:stream", "a//b", "./a", ("a\x01" "b"), "COM1", "a\\"};
  int n = 0;
  for (const char* name : unsafe)
    out.Put("unsafe-" + std::to_string(n++), dovetrail::WriteZip({{"QZSettings.txt", "QZSETTINGS 1\n"}, {name, "x"}}));
}

void RegistryTexts(const SeedFolder& out) {
  const std::string sample = dovetrail::FormatRegistryText(SampleKeys());
  out.Put("sample", sample);
  out.Put("empty", "QZREG 1\n");
  out.Put("root", "QZREG 1\nK\t\n");
  std::vector<size_t> lines;
  for (size_t at = 0; at < sample.size(); ++at)
    if (sample[at] == '\n' || sample[at] == '\t') lines.push_back(at), lines.push_back(at + 1);
  out.PutCuts("sample", sample, lines);
  out.Put("no-header", sample.substr(8));
  out.Put("other-header", "QZREG 2\n" + sample.substr(8));
  std::string crlf;
  for (char c : sample) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  out.Put("crlf", crlf);
  out.Put("utf8-bom", "\xEF\xBB\xBF" + sample);
  std::string le, be;
  for (char c : sample) le += c, le += '\0', be += '\0', be += c;
  out.Put("utf16le", le);
  out.Put("utf16le-bom", "\xFF\xFE" + le);
  out.Put("utf16be-bom", "\xFE\xFF" + be);
  out.Put("unterminated-escape", "QZREG 1\nK\tab%4\n");
  out.Put("unterminated-quote", "QZREG 1\nK\t\"Toolbars\nV\t1\t\"name\t41\n");
  for (const char* type : {"0", "4294967295", "4294967296", "2147483647", "-1", "99999999999", ""})
    out.Put(std::string("type.") + type, std::string("QZREG 1\nK\t\nV\t") + type + "\tx\t01\n");

  // Lines of 1 MiB: hex, a name, tabs, escapes.
  out.Put("hex-1MiB", "QZREG 1\nK\t\nV\t3\tbig\t" + std::string(1u << 20, 'A') + "\n");
  out.Put("hex-odd", "QZREG 1\nK\t\nV\t3\tbig\t" + std::string((1u << 20) + 1, 'A') + "\n");
  out.Put("name-1MiB", "QZREG 1\nK\t\nV\t3\t" + std::string(1u << 20, 'n') + "\t00\n");
  out.Put("tabs-1MiB", "QZREG 1\nK\t\n" + std::string(1u << 20, '\t') + "\n");
  out.Put("escapes-1MiB", "QZREG 1\nK\t" + [] {
    std::string s;
    for (int i = 0; i < (1 << 20) / 3; ++i) s += "%41";
    return s;
  }() + "\n");

  // Deep key paths: at the limit of 512 units and one over, and many levels.
  std::string deep = "a";
  while (deep.size() + 2 <= 512) deep += "\\a";
  out.Put("path-512", "QZREG 1\nK\t" + deep + "\n");
  out.Put("path-513", "QZREG 1\nK\t" + deep + "ab\n");
  std::string levels = "QZREG 1\nK\t\n", path;
  for (int i = 0; i < 200; ++i) {
    path += (i ? "\\" : "") + std::string(1, 'a' + i % 26);
    levels += "K\t" + path + "\nV\t4\tv\t01000000\n";
  }
  out.Put("levels", levels);
  std::string many = "QZREG 1\nK\t\n";
  for (int i = 0; i < 20000; ++i) many += "V\t1\t\t\n";
  out.Put("many-values", many);
  out.Put("parent", "QZREG 1\nK\ta\\..\\..\\Software\n");
}

void Manifests(const SeedFolder& out) {
  const std::string sound = dovetrail::FormatManifest({"General", "Customization", "Templates", "Libraries"});
  out.Put("groups", sound);
  out.Put("none", dovetrail::FormatManifest({}));
  std::vector<size_t> cuts;
  for (size_t at = 0; at < sound.size(); ++at)
    if (sound[at] == '\n') cuts.push_back(at), cuts.push_back(at + 1);
  out.PutCuts("groups", sound, cuts);
  out.Put("crlf", "QZSETTINGS 1\r\ngroup=General\r\n");
  out.Put("no-header", "group=General\n");
  out.Put("bom", "\xEF\xBB\xBF" + sound);
  out.Put("unknown-line", "QZSETTINGS 1\nversion=2\ngroup=General\n");
  out.Put("empty-group", "QZSETTINGS 1\ngroup=\n");
  out.Put("long-group", "QZSETTINGS 1\ngroup=" + std::string(65000, 'g') + "\n");
  std::string lines = "QZSETTINGS 1\n";
  while (lines.size() + 7 < 65536) lines += "group=\n";
  out.Put("many", lines);
}

}  // namespace

bool MakeSeeds(const std::string& target, const SeedFolder& folder) {
  if (target == "settings_zip")
    Archives(folder);
  else if (target == "settings_registry_text")
    RegistryTexts(folder);
  else if (target == "settings_manifest")
    Manifests(folder);
  else
    return false;
  return true;
}
