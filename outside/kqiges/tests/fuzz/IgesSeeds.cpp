// Starting inputs for the IGES reader's fuzz target, from the tests' sample
// files: the samples in the layouts of several writers, files of our own
// writer, and the samples damaged where the format invites it (counts,
// pointers, string lengths, section letters, sequence numbers, line ends,
// nesting and cycles, cuts at every section).
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "IgesModel.h"
#include "IgesPayload.h"
#include "IgesSamples.h"

namespace {

using igestest::H;
using igestest::RawEntity;
using igestest::RawFile;
using qzfuzz::SeedFolder;

const char kSections[] = "SGDPT";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

std::string Join(const std::vector<std::string>& lines, const std::string& eol = "\n") {
  std::string text;
  for (const std::string& line : lines) text += line + eol;
  return text;
}

// Index of the first record of section `letter`, or lines.size().
size_t First(const std::vector<std::string>& lines, char letter) {
  for (size_t k = 0; k < lines.size(); ++k)
    if (lines[k].size() > 72 && lines[k][72] == letter) return k;
  return lines.size();
}

// `value` right-justified over columns [first, first + width) (1-based); a
// longer value runs on into the next columns.
void SetColumns(std::string& line, size_t first, size_t width, const std::string& value) {
  std::string field = value.size() >= width ? value : std::string(width - value.size(), ' ') + value;
  line.replace(first - 1, std::min(field.size(), line.size() - (first - 1)), field);
}

std::string Plain(const RawFile& raw) { return igestest::Compose(raw, igestest::Style()); }

void Writers(const SeedFolder& out) {
  std::vector<std::pair<std::string, igestest::Style>> styles(9);
  styles[0].first = "plain";
  styles[1].first = "crlf";
  styles[1].second.lineEnd = "\r\n";
  styles[2].first = "cr";
  styles[2].second.lineEnd = "\r";
  styles[3].first = "own-delimiters";
  styles[3].second.parameter = '/';
  styles[3].second.record = '!';
  styles[3].second.lowerCase = true;
  styles[4].first = "packed";
  styles[4].second.lineEnd = "";
  styles[4].second.splitStrings = true;
  styles[5].first = "zero-padded";
  styles[5].second.zeroPadded = true;
  styles[6].first = "left-sequence";
  styles[6].second.leftSequence = true;
  styles[7].first = "blank-after-delimiter";
  styles[7].second.blankAfterDelimiter = true;
  styles[8].first = "default-delimiters";
  styles[8].second.emptyDelimiterFields = true;
  for (const auto& style : styles) {
    out.Put("sample." + style.first, igestest::Compose(igestest::Sample(), style.second));
    out.Put("solid." + style.first, igestest::Compose(igestest::SolidSample(), style.second));
  }
  std::string text;
  if (iges::WriteFile(igestest::LargeModel(60), iges::LineEnd::LF, text, nullptr) == iges::Status::Ok)
    out.Put("written.lf", text);
  if (iges::WriteFile(igestest::LargeModel(25), iges::LineEnd::CRLF, text, nullptr) == iges::Status::Ok)
    out.Put("written.crlf", text);
  const std::string plain = Plain(igestest::Sample());
  out.Put("bom", "\xEF\xBB\xBF" + plain);
  out.Put("eof-mark", plain + "\x1A");
  out.Put("no-last-line-end", plain.substr(0, plain.size() - 1));
  std::string mixed = plain;
  for (size_t at = mixed.find('\n'), k = 0; at != std::string::npos; at = mixed.find('\n', at + 2), ++k)
    if (k % 2) mixed.insert(at, "\r");
  out.Put("mixed-line-ends", mixed);
  std::vector<std::string> lines = Lines(plain);
  lines.insert(lines.begin() + 1, "");
  lines.insert(lines.begin() + 3, "\t   ");
  out.Put("blank-records", Join(lines));
}

// The sample's terminate record giving other counts.
void Terminate(const SeedFolder& out) {
  const std::vector<std::string> lines = Lines(Plain(igestest::Sample()));
  const std::vector<std::string> values = {"0", "-1", "", "9999999", "2147483647", "x"};
  for (int k = 0; k < 4; ++k) {
    const long count = long(First(lines, kSections[k + 1]) - First(lines, kSections[k]));
    std::vector<std::string> all = values;
    all.push_back(std::to_string(count + 1));
    all.push_back(std::to_string(count - 1));
    for (size_t v = 0; v < all.size(); ++v) {
      std::vector<std::string> damaged = lines;
      SetColumns(damaged.back(), size_t(8 * k + 2), 7, all[v]);
      out.Put(std::string("terminate.") + kSections[k] + "." + std::to_string(v), Join(damaged));
    }
    std::vector<std::string> wrong = lines;
    wrong.back()[size_t(8 * k)] = 'X';
    out.Put(std::string("terminate.letter.") + kSections[k], Join(wrong));
  }
  std::vector<std::string> twice = lines;
  twice.push_back(lines.back());
  out.Put("terminate.twice", Join(twice));
  std::vector<std::string> none = lines;
  none.pop_back();
  out.Put("terminate.none", Join(none));
}

// Column 73 and the sequence numbers of one record of each section.
void Records(const SeedFolder& out) {
  const std::vector<std::string> lines = Lines(Plain(igestest::Sample()));
  for (int k = 0; k < 5; ++k) {
    const size_t at = First(lines, kSections[k]);
    for (char letter : {'X', ' ', 'B', 'C', char(kSections[k] + 32), kSections[(k + 1) % 5], kSections[(k + 4) % 5]}) {
      std::vector<std::string> damaged = lines;
      damaged[at][72] = letter;
      out.Put(std::string("letter.") + kSections[k] + "." + (letter == ' ' ? std::string("blank") : std::string(1, letter)),
              Join(damaged));
    }
    for (const char* sequence : {"0", "", "2", "9999999", "-1", "1x"}) {
      std::vector<std::string> damaged = lines;
      SetColumns(damaged[at], 74, 7, sequence);
      out.Put(std::string("sequence.") + kSections[k] + "." + sequence, Join(damaged));
    }
    std::vector<std::string> cut = lines;
    cut[at].resize(72);
    out.Put(std::string("short-record.") + kSections[k], Join(cut));
  }
  // The global section before the start section; the directory after the parameters.
  std::vector<std::string> swapped = lines;
  std::swap(swapped[0], swapped[First(lines, 'G')]);
  out.Put("order.global-first", Join(swapped));
  std::vector<std::string> late = lines;
  std::swap(late[First(lines, 'D')], late[First(lines, 'P')]);
  out.Put("order.directory-late", Join(late));
  // An odd number of directory records, the terminate count following it.
  std::vector<std::string> odd = lines;
  const size_t lastD = First(lines, 'P') - 1;
  odd.erase(odd.begin() + long(lastD));
  SetColumns(odd.back(), 18, 7, std::to_string(lastD - First(lines, 'D')));
  out.Put("directory.odd", Join(odd));
}

// Every cut of the sample at the start, middle and end of each section.
void Cuts(const SeedFolder& out) {
  for (const char* eol : {"\n", "\r\n"}) {
    igestest::Style style;
    style.lineEnd = eol;
    const std::string text = igestest::Compose(igestest::Sample(), style);
    const size_t width = 80 + std::string(eol).size();
    const std::vector<std::string> lines = Lines(Plain(igestest::Sample()));
    std::vector<size_t> cuts;
    for (int k = 0; k < 5; ++k) {
      const size_t first = First(lines, kSections[k]) * width;
      for (size_t extra : {size_t(0), size_t(1), size_t(40), size_t(72), size_t(73), size_t(79), size_t(81)})
        cuts.push_back(first + extra);
    }
    cuts.push_back(text.size() - 1);
    out.PutCuts(std::string("sample") + (eol[0] == '\r' ? ".crlf" : ""), text, cuts);
  }
}

// Directory fields of the sample's line (D5) and its parameter data pointer.
void Directory(const SeedFolder& out) {
  const RawFile sample = igestest::Sample();
  const long past = long(2 * sample.entities.size() + 1);
  const std::vector<long> values = {0, -1, 1, 2, 4, -4, 5, -5, past, -past, 99999999, -9999999};
  for (size_t v = 0; v < values.size(); ++v) {
    const long value = values[v];
    const std::string tag = "." + std::to_string(value);
    auto put = [&](const char* field, long RawEntity::*member) {
      RawFile damaged = sample;
      damaged.entities[2].*member = value;
      out.Put(std::string("directory.") + field + tag, Plain(damaged));
    };
    put("structure", &RawEntity::structure);
    put("line-font", &RawEntity::lineFont);
    put("level", &RawEntity::level);
    put("view", &RawEntity::view);
    put("transform", &RawEntity::transform);
    put("label-display", &RawEntity::labelDisplay);
    put("colour", &RawEntity::color);
    put("line-weight", &RawEntity::lineWeight);
    put("subscript", &RawEntity::subscript);
    std::vector<std::string> lines = Lines(Plain(sample));
    const size_t at = First(lines, 'D') + 4;  // first record of D5
    SetColumns(lines[at], 9, 8, std::to_string(value));
    out.Put("directory.data-pointer" + tag, Join(lines));
    lines = Lines(Plain(sample));
    SetColumns(lines[at + 1], 25, 8, std::to_string(value));
    out.Put("directory.line-count" + tag, Join(lines));
  }
  // Values wider than a field run on into the next one.
  for (size_t column : {size_t(9), size_t(17), size_t(49)}) {
    std::vector<std::string> lines = Lines(Plain(sample));
    SetColumns(lines[First(lines, 'D') + 4], column, 8, "2147483647");
    out.Put("directory.wide." + std::to_string(column), Join(lines));
  }
  const std::vector<std::string> statuses = {"00000099", "9999999x", "-0000001", "        ", "01030303"};
  for (size_t v = 0; v < statuses.size(); ++v) {
    RawFile damaged = sample;
    damaged.entities[2].status = statuses[v];
    out.Put("directory.status." + std::to_string(v), Plain(damaged));
  }
  std::vector<std::string> lines = Lines(Plain(sample));
  SetColumns(lines[First(lines, 'D') + 5], 1, 8, "116");
  out.Put("directory.types-differ", Join(lines));
  // A parameter record that names another entity's directory entry.
  lines = Lines(Plain(sample));
  SetColumns(lines[First(lines, 'P')], 66, 7, "3");
  out.Put("parameters.back-pointer", Join(lines));
}

// Counts and pointers in the parameters of the sample's composite curve
// (D11: a count and two pointers), of its unknown entity (strings) and of
// the global section.
void Parameters(const SeedFolder& out) {
  const RawFile sample = igestest::Sample();
  const std::vector<std::string> numbers = {"0",  "-1", "3", "2147483647", "-2147483648", "4294967297", "9223372036854775807",
                                            "99999999999999999999", "11", "4", "99999999", "-13", "1.5", H("x")};
  for (size_t v = 0; v < numbers.size(); ++v) {
    for (size_t place = 0; place < 3; ++place) {
      RawFile damaged = sample;
      damaged.entities[5].params[place] = numbers[v];
      out.Put("curve." + std::to_string(place) + "." + std::to_string(v), Plain(damaged));
    }
  }
  RawFile longer = sample;
  longer.entities[5].params.insert(longer.entities[5].params.end(), {"1", "9", "1", "1"});
  out.Put("curve.lists", Plain(longer));
  longer.entities[5].params.push_back("7");
  out.Put("curve.after-lists", Plain(longer));

  const std::vector<std::string> strings = {"0H", "-1Hx", "1H", "2147483647Hx", "99999999999999999999Hx",
                                            "4294967297Hx", "80Hshort", "3Hab", "1Hxy", "H", "0h"};
  for (size_t v = 0; v < strings.size(); ++v) {
    RawFile global = sample;
    global.global[18] = strings[v];  // the author
    out.Put("global.string." + std::to_string(v), Plain(global));
    RawFile entity = sample;
    entity.entities[4].params[2] = strings[v];
    out.Put("parameter.string." + std::to_string(v), Plain(entity));
  }
  // The string that runs to the end of the parameters, and one longer than a record.
  RawFile runs = sample;
  runs.global.back() = "200H" + std::string(150, 'a');
  out.Put("global.string.past-end", Plain(runs));
  runs = sample;
  runs.global.back() = H(std::string(300, 'b'));
  out.Put("global.string.long", Plain(runs));
  const std::vector<std::string> values = {"", "2147483648", "1.5", "-", "1E400", "1D", H("12")};
  for (size_t v = 0; v < values.size(); ++v) {
    RawFile global = sample;
    global.global[4] = values[v];   // bits of an integer
    global.global[10] = values[v];  // model scale
    out.Put("global.number." + std::to_string(v), Plain(global));
  }
  const std::string text = Plain(sample);
  const std::vector<std::string> delimiters = {"1H;,1H;", "1H1,1H;", "1HH,1H;", "1H ,1H;",
                                                "0H,0H; ", "1H,,1H,", ",1H;   "};
  for (size_t v = 0; v < delimiters.size(); ++v) {
    std::string damaged = text;
    damaged.replace(damaged.find("1H,,1H;"), 7, delimiters[v]);  // as wide as what it replaces
    out.Put("global.delimiters." + std::to_string(v), damaged);
  }
}

// Chains of composite curves naming the next one (a line at the end), groups
// naming each other, matrices naming themselves.
RawFile Chain(size_t depth) {
  RawFile f;
  f.start = {"Chain."};
  f.global = {H("fuzz"), H("chain.igs")};
  for (size_t k = 0; k < depth; ++k) {
    RawEntity e;
    e.type = 102;
    e.params = {"1", std::to_string(2 * (k + 1) + 1)};
    if (k) e.status = "00010000";
    f.entities.push_back(e);
  }
  RawEntity line;
  line.type = 110;
  line.params = {"0.", "0.", "0.", "1.", "1.", "1."};
  line.status = "00010000";
  f.entities.push_back(line);
  return f;
}

void Graphs(const SeedFolder& out) {
  for (size_t depth : {1, 254, 255, 256, 300}) out.Put("chain." + std::to_string(depth), Plain(Chain(depth)));
  RawFile loop = Chain(3);
  loop.entities[2].params[1] = "1";
  out.Put("cycle.three", Plain(loop));
  RawFile self = Chain(1);
  self.entities[0].params[1] = "1";
  out.Put("cycle.self", Plain(self));
  RawFile matrix = igestest::Sample();
  matrix.entities[1].transform = 3;
  out.Put("cycle.matrix-self", Plain(matrix));
  RawFile groups = igestest::Sample();
  groups.entities[7].params = {"2", "15", "5"};  // the group names itself
  out.Put("cycle.group", Plain(groups));
  // Back pointers (the lists after the own parameters) that go round are no cycle.
  RawFile back = igestest::SolidSample();
  back.entities[16].params.insert(back.entities[16].params.end(), {"1", "33"});
  out.Put("back-pointers.self", Plain(back));
  // A wide group: many members on one entity.
  RawFile wide = Chain(0);
  RawEntity group;
  group.type = 402;
  group.form = 7;
  group.params = {"400"};
  for (int k = 0; k < 400; ++k) group.params.push_back("3");
  wide.entities.insert(wide.entities.begin(), group);
  out.Put("group.wide", Plain(wide));
}

// Counts in the layouts of the sizeable types: a B-spline curve and surface.
void SplineCounts(const SeedFolder& out) {
  RawFile f;
  f.start = {"Splines."};
  f.global = {H("fuzz"), H("splines.igs")};
  RawEntity curve;
  curve.type = 126;
  curve.params = {"1", "1", "0", "0", "1", "0", "0.", "0.", "1.", "1.", "1.", "1.",
                  "0.", "0.", "0.", "1.", "0.", "0.", "0.", "1.", "0.", "0.", "1."};
  RawEntity surface;
  surface.type = 128;
  surface.params = {"1", "1", "1", "1", "0", "0", "1", "0", "0", "0.", "0.", "1.", "1.", "0.", "0.", "1.", "1.",
                    "1.", "1.", "1.", "1.", "0.", "0.", "0.", "1.", "0.", "0.", "0.", "1.", "0.", "1.", "1.",
                    "0.", "0.", "1.", "0.", "1."};
  RawEntity copious;
  copious.type = 106;
  copious.form = 1;
  copious.params = {"1", "2", "0.", "0.", "0.", "1.", "1."};
  f.entities = {curve, surface, copious};
  out.Put("splines", Plain(f));
  for (const char* count : {"-1", "2147483647", "4294967295", "99999"}) {
    for (size_t e = 0; e < 3; ++e) {
      RawFile damaged = f;
      damaged.entities[e].params[e == 2 ? 1 : 0] = count;
      out.Put("layout." + std::to_string(e) + "." + count, Plain(damaged));
    }
  }
}

// The records of every entity of a file, as a part's payload holds them.
std::string PartRecords(const iges::File& file) {
  std::string text;
  for (uint32_t k = 0; k < file.entities.size(); ++k) kqiges::AppendEntity(file, k, text);
  return text;
}

iges::File Read(const RawFile& raw) {
  iges::File file;
  iges::ReadFile(Plain(raw), file, nullptr);
  return file;
}

std::vector<std::string> Split(const std::string& record) {
  std::vector<std::string> tokens;
  size_t at = 0;
  for (size_t end; (end = record.find(' ', at)) != std::string::npos; at = end + 1) tokens.push_back(record.substr(at, end - at));
  tokens.push_back(record.substr(at));
  return tokens;
}

// Records of the sample's entities, alone and after the heads of payloads
// and blocks, and one record (the line, D5: id,
// type, form, weight, four status numbers, seven references, subscript,
// label, count, parameters) with each field set to boundary values.
void Payloads(const SeedFolder& out) {
  const iges::File sample = Read(igestest::Sample());
  const std::string all = PartRecords(sample);
  out.Put("sample", all);
  out.Put("solid", PartRecords(Read(igestest::SolidSample())));
  out.Put("large", PartRecords(igestest::LargeModel(20)));
  out.Put("no-last-line-end", all.substr(0, all.size() - 1));
  // With the heads of parts and blocks, as made now and as made before
  // units and free roots were kept, and heads damaged.
  kqiges::Unit inch;
  inch.flag = 1;
  inch.name = "INCH";
  std::string head;
  kqiges::Precision precision{3.9e-9, 12.5};
  kqiges::AppendPartHead(5, inch, precision, head);
  out.Put("head.part", head + all);
  out.Put("head.part-v2", "KQIGES-PART 2 5\nunit 1 4:INCH 2:1.\n" + all);
  out.Put("head.part-v1", "KQIGES-PART 1 5\n" + all);
  head.clear();
  kqiges::AppendSharedHead({9, 15}, head);
  out.Put("head.shared", head + all);
  out.Put("head.shared-none", "KQIGES-SHARED 2\nfree 0\n" + all);
  out.Put("head.shared-v1", "KQIGES-SHARED 1\n" + all);
  const char* const damaged[] = {
      "KQIGES-PART 2 5\n",
      "KQIGES-PART 2 5\nunit 1 4:INCH 0:\n",
      "KQIGES-PART 2 5\nunit 1 4:INCH 3:1.X\n",
      "KQIGES-PART 2 5\nunit 1 99:INCH 2:1.\n",
      "KQIGES-PART 2 5\nunit -2147483649 4:INCH 2:1.\n",
      "KQIGES-PART 2 5\nunit 1 4:INCH 6:1.E999\n",
      "KQIGES-PART 2 4294967296\nunit 1 4:INCH 2:1.\n",
      "KQIGES-PART 3 5\nunit 1 4:INCH 2:1.\n",
      "KQIGES-PART 3 5\nunit 1 4:INCH 2:1.\nmodel 6:1.E-06 0:\n",
      "KQIGES-PART 3 5\nunit 1 4:INCH 2:1.\nmodel 6:1.E999 2:0.\n",
      "KQIGES-SHARED 2\nfree 3 1 2\n",
      "KQIGES-SHARED 2\nfree 1 4294967296\n",
      "KQIGES-SHARED 2\nfree 99999999999 1\n",
      "KQIGES-SHARED 2\nfree -1\n",
  };
  for (size_t k = 0; k < sizeof damaged / sizeof damaged[0]; ++k)
    out.Put("head.damaged" + std::to_string(k), damaged[k] + all);
  std::vector<size_t> cuts;
  for (size_t at = 0; at < all.size(); at += 5) cuts.push_back(at);
  out.PutCuts("sample", all, cuts);

  std::string line;
  kqiges::AppendEntity(sample, 2, line);
  line.pop_back();
  const std::vector<std::string> tokens = Split(line);
  const std::vector<std::string> values = {"0", "-1", "", "100", "2147483647", "4294967296", "99999999999",
                                           "99999999999999999999", "-9223372036854775808"};
  auto put = [&](const std::string& name, std::vector<std::string> damaged) {
    std::string record;
    for (size_t k = 0; k < damaged.size(); ++k) record += (k ? " " : "") + damaged[k];
    out.Put(name, record + "\n");
  };
  for (size_t field = 0; field < tokens.size(); ++field) {
    for (size_t v = 0; v < values.size(); ++v) {
      std::vector<std::string> damaged = tokens;
      const std::string& t = tokens[field];
      if (field >= 8 && field < 15) damaged[field] = t.substr(0, 1) + values[v];                 // a reference
      else if (t.find(':') != std::string::npos)  // a length: the label's, or a parameter's after its kind
        damaged[field] = (field == 16 ? std::string() : t.substr(0, 1)) + values[v] + t.substr(t.find(':'));
      else damaged[field] = values[v];
      put("field" + std::to_string(field) + "." + std::to_string(v), damaged);
    }
  }
  std::vector<std::string> kinds = tokens;
  kinds[18] = "X";
  put("kind.unknown", kinds);
  kinds[18] = "P";
  put("kind.pointer-empty", kinds);
  kinds[18] = "Q4294967296";
  put("kind.pointer-wide", kinds);
  kinds = tokens;
  kinds[8] = "x0";
  put("reference.kind", kinds);
  // A count of 0 ends in LF; with parameters after it the record is broken.
  kinds = tokens;
  kinds.resize(18);
  kinds[17] = "0";
  out.Put("count.none", std::string());
  std::string none;
  for (size_t k = 0; k < kinds.size(); ++k) none += (k ? " " : "") + kinds[k];
  out.Put("count.zero", none + "\n");
  out.Put("count.zero-blank", none + " \n");
}

}  // namespace

bool MakeSeeds(const std::string& target, const SeedFolder& folder) {
  if (target == "iges_payload") {
    Payloads(folder);
    return true;
  }
  if (target != "iges_read") return false;
  Writers(folder);
  Terminate(folder);
  Records(folder);
  Cuts(folder);
  Directory(folder);
  Parameters(folder);
  Graphs(folder);
  SplineCounts(folder);
  return true;
}
