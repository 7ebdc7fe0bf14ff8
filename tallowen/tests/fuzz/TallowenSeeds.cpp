// Starting inputs for the generator's fuzz targets, from the fixture
// builders: sound forms, their fields set to boundary values, and cuts.
#include <string>
#include <vector>

#include "CompoundFileBytes.h"
#include "FuzzSeeds.h"
#include "PropertySetBytes.h"

namespace {

using qzfuzz::SeedFolder;

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

const std::vector<fixtures::StoredValue>& Values() {
  static const std::vector<fixtures::StoredValue> values = {
      {2, 3, u"Count"}, {3, 31, u"Title"}, {4, 30, u"Vendor"}, {5, 5, u"Weight"}, {6, 64, u"Due"}, {7, 11, u"Flag"},
      {8, 6, u"Cost", false}};
  return values;
}

std::vector<size_t> EveryNth(size_t size, size_t step) {
  std::vector<size_t> cuts;
  for (size_t at = 0; at < size; at += step) cuts.push_back(at);
  return cuts;
}

void PropertySets(const SeedFolder& out) {
  const std::string unicode = Text(fixtures::DocSummaryStream(Values(), 1200));
  out.Put("unicode", unicode);
  out.Put("western", fixtures::DocSummaryStream(Values(), 1252));
  const std::string single = Text(fixtures::DocSummaryStream(Values(), 1200, fixtures::FirstSection::kNone));
  out.Put("single", single);
  out.Put("utf8", fixtures::DocSummaryStream(Values(), 65001, fixtures::FirstSection::kEmpty));
  out.Put("vectors", fixtures::DocSummaryStream(Values(), 1252, fixtures::FirstSection::kVectors));
  out.PutCuts("unicode", unicode, EveryNth(unicode.size(), 24));
  // Section count (24), section offset (44), section size and property count
  // (at the section), each set to the boundary values.
  const size_t section = 28 + 20;  // header, one format id and offset
  const std::vector<std::pair<const char*, size_t>> fields = {
      {"sections", 24}, {"offset", 44}, {"size", section}, {"count", section + 4}};
  for (const auto& field : fields) {
    for (uint32_t value : qzfuzz::BoundaryValues()) {
      std::string damaged = single;
      qzfuzz::Store32(damaged, field.second, value);
      out.Put(std::string(field.first) + "." + std::to_string(value), damaged);
    }
  }
}

void ExposedStreams(const SeedFolder& out) {
  const std::vector<fixtures::ExposedRecord> records = {
      {0x01000000, 2, 1, 0, 0}, {0, 3, 7, 0, 0}, {0x80000000, 5, 7, 1, 2}};
  const std::string sound = Text(fixtures::ExposedStream(3, 1, records));
  out.Put("records", sound);
  out.PutCuts("records", sound, EveryNth(sound.size(), 4));
  for (uint32_t count : qzfuzz::BoundaryValues()) {
    out.Put("count." + std::to_string(count), fixtures::ExposedStream(count, 1, records));
  }
}

void SeedLines(const SeedFolder& out) {
  const std::string b = "Begin Define Custom\n", e = "End Define Custom\n";
  out.Put("block", b + "define Title;Text;\ndefine Count;Number;\n" + e);
  out.Put("comments", "\\\\ note\n" + b + "  \\\\define Hidden;Text;\ndefine Kept;Text;   \t\n" + e + "noise\n");
  out.Put("nested", b + b + "define A;T;\n" + e + e);
  out.Put("crlf", "Begin Define Custom\r\ndefine A;T;\r\nEnd Define Custom\r\n");
  out.Put("short", b + "define A;B\ndef\ndefine;;\n");
  out.Put("nul", b + "define A;T;" + std::string(1, '\0') + "x\ndefine B;T;\n" + e);
  out.Put("open", b + "define Last;T;");
}

void CompoundFiles(const SeedFolder& out) {
  fixtures::CompoundSpec spec;
  spec.streams = {{u"\u0005DocumentSummaryInformation", fixtures::DocSummaryStream(Values(), 1200)},
                  {u"Geometry", std::vector<uint8_t>(5000, 3)}};
  const std::vector<uint8_t> v3 = fixtures::CompoundFileBytes(spec);
  out.Put("v3", v3);
  spec.majorVersion = 4;
  out.Put("v4", fixtures::CompoundFileBytes(spec));
  out.PutCuts("v3", Text(v3), EveryNth(v3.size(), 512));
  // Header counts and starts (FAT count, directory start, mini FAT start and
  // count, DIFAT start and count) set to the boundary values.
  const size_t fields[] = {44, 48, 60, 64, 68, 72};
  for (size_t field : fields) {
    for (uint32_t value : qzfuzz::BoundaryValues()) {
      fixtures::CompoundEditor edit(v3);
      edit.SetHeader(field, value);
      out.Put("header" + std::to_string(field) + "." + std::to_string(value), edit.bytes());
    }
  }
  // The directory's chain made to loop, and the root's child pointing back.
  fixtures::CompoundEditor loop(v3);
  const std::vector<uint32_t> directory = loop.DirectorySectors();
  loop.SetFat(directory.back(), directory.front());
  out.Put("directory-loop", loop.bytes());
  fixtures::CompoundEditor back(v3);
  back.SetEntry(0, fixtures::CompoundEditor::kChild, 0);
  out.Put("child-loop", back.bytes());
}

std::string Arguments(const std::vector<std::u16string>& arguments) { return qzfuzz::Utf16Texts(arguments); }

void CommandLines(const SeedFolder& out) {
  out.Put("switches", Arguments({u"/b", u"/B", u"/i", u"/r", u"-u", u"/p:seed.txt", u"/o:D:\\out", u"-i:D:\\Schemas"}));
  out.Put("paths", Arguments({u"docs", u"C:\\docs\\a.qzp", u"-", u"/", u"", u"/o:", u"/oX", u"/x:anything"}));
  out.Put("odd", Arguments({u"//", u"-/", u"/:", u"/::", u"/i::x", u"/\u00c9:x", u"/\u4e2d:\u6587", u"/\xd800:\xdc00"}));
  out.Put("empty", Arguments({u"", u"", u""}));
  out.Put("long", Arguments({u"/p:" + std::u16string(20000, u'a'), std::u16string(10000, u'/')}));
  // An argument without its closing zero, and an odd byte at the end.
  out.Put("open", Arguments({u"/i:D:\\x"}).substr(0, 16));
  out.Put("odd-byte", Arguments({u"/b"}) + "/");
}

}  // namespace

bool MakeSeeds(const std::string& target, const SeedFolder& folder) {
  if (target == "property_set") PropertySets(folder);
  else if (target == "exposed_stream") ExposedStreams(folder);
  else if (target == "seed_lines") SeedLines(folder);
  else if (target == "compound_check") CompoundFiles(folder);
  else if (target == "tallowen_command_line") CommandLines(folder);
  else return false;
  return true;
}
