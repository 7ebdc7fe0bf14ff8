// Bounded reader of IGES files in the fixed 80-column ASCII form.
#include <algorithm>
#include <cstring>
#include <new>

#include "ByteSpan.h"
#include "IgesInternal.h"

namespace iges {

using detail::Failure;

namespace {

constexpr size_t kWidth = 80;

// One 80-column record; the columns past len are blanks.
struct Record {
  const char* text = nullptr;
  size_t len = 0;
  size_t line = 0;

  char Column(size_t column) const { return column <= len ? text[column - 1] : ' '; }
  // count columns from `first` (1-based), padded with blanks.
  std::string Columns(size_t first, size_t count) const {
    std::string out(count, ' ');
    for (size_t i = 0; i < count && first - 1 + i < len; ++i) out[i] = text[first - 1 + i];
    return out;
  }
  void AppendColumns(std::string& out, size_t first, size_t count) const {
    size_t have = first - 1 < len ? std::min(count, len - (first - 1)) : 0;
    out.append(text + first - 1, have);
    out.append(count - have, ' ');
  }
};

bool IsBlank(char c) { return c == ' '; }

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// An integer field of fixed columns: blanks around it, empty meaning 0.
bool ParseField(const std::string& field, long long* value) {
  std::string t = Trim(field);
  if (t.empty()) { *value = 0; return true; }
  return detail::ParseInteger(t, value);
}

// A count or sequence number of 7 columns: digits with blanks or zeros around.
bool ParseNumber7(const Record& r, size_t first, long long* value) {
  std::string t = Trim(r.Columns(first, 7));
  if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos) return false;
  return detail::ParseInteger(t, value);
}

// The records of the file; with `headerOnly`, those before the first
// directory, parameter or terminate record.
std::vector<Record> SplitRecords(const char* data, size_t size, const Limits& limits, bool headerOnly) {
  std::vector<Record> records;
  size_t pos = 0;
  if (size >= 3 && data[0] == '\xEF' && data[1] == '\xBB' && data[2] == '\xBF') pos = 3;
  size_t line = 0;
  while (pos < size) {
    size_t start = pos;
    while (pos < size && pos - start < kWidth && data[pos] != '\r' && data[pos] != '\n') ++pos;
    size_t len = pos - start;
    if (pos < size && data[pos] == '\r') {
      ++pos;
      if (pos < size && data[pos] == '\n') ++pos;
    } else if (pos < size && data[pos] == '\n') {
      ++pos;
    }
    if (++line > limits.maxLines) throw Failure(Status::TooLarge, "more than " + std::to_string(limits.maxLines) + " lines", line);
    bool blank = true;
    for (size_t i = start; i < start + len && blank; ++i)
      blank = data[i] == ' ' || data[i] == '\t' || data[i] == '\x1A';
    if (blank) continue;
    Record r;
    r.text = data + start;
    r.len = len;
    r.line = line;
    char letter = r.Column(73);
    if (headerOnly && letter && std::strchr("DPTdpt", letter)) break;
    records.push_back(r);
  }
  return records;
}

struct Sections {
  std::vector<Record> start, global, directory, parameters;
  Record terminate;
};

Sections SplitSections(const std::vector<Record>& records, bool headerOnly) {
  Sections s;
  if (records.empty()) throw Failure(Status::BadRecord, "the file holds no records");
  char first = records[0].Column(73);
  if (first == 'B' || first == 'C' || first == 'b' || first == 'c')
    throw Failure(Status::Unsupported, "binary and compressed files are not read", records[0].line);
  const char kOrder[] = "SGDPT";
  int rank = 0;
  long long expected = 0;
  bool terminated = false;
  for (const Record& r : records) {
    if (terminated) throw Failure(Status::BadRecord, "text after the terminate section", r.line);
    char letter = r.Column(73);
    if (letter >= 'a' && letter <= 'z') letter = char(letter - 32);
    const char* at = std::char_traits<char>::find(kOrder, 5, letter);
    if (!at) throw Failure(Status::BadRecord, std::string("no section letter in column 73"), r.line);
    int k = int(at - kOrder);
    if (k < rank) throw Failure(Status::BadRecord, std::string("section ") + letter + " out of order", r.line);
    if (k != rank) expected = 0;
    rank = k;
    long long seq;
    if (!ParseNumber7(r, 74, &seq) || seq != ++expected)
      throw Failure(Status::BadSequence,
                    std::string("sequence number of ") + letter + " record " + std::to_string(expected) + " is \"" +
                        r.Columns(74, 7) + "\"",
                    r.line);
    switch (k) {
      case 0: s.start.push_back(r); break;
      case 1: s.global.push_back(r); break;
      case 2: s.directory.push_back(r); break;
      case 3: s.parameters.push_back(r); break;
      default: s.terminate = r; terminated = true; break;
    }
  }
  if (s.global.empty()) throw Failure(Status::BadRecord, "no global section", records[0].line);
  if (headerOnly) return s;
  if (!terminated) throw Failure(Status::MissingTerminate, "no terminate section", records.back().line);
  const Record& t = s.terminate;
  const size_t counts[4] = {s.start.size(), s.global.size(), s.directory.size(), s.parameters.size()};
  for (int k = 0; k < 4; ++k) {
    char letter = t.Column(size_t(8 * k + 1));
    if (letter >= 'a' && letter <= 'z') letter = char(letter - 32);
    long long n;
    if (letter != kOrder[k] || !ParseNumber7(t, size_t(8 * k + 2), &n) || uint64_t(n) != counts[k])
      throw Failure(Status::BadTerminate,
                    std::string("the terminate record gives \"") + t.Columns(size_t(8 * k + 1), 8) + "\" for " +
                        std::to_string(counts[k]) + " " + kOrder[k] + " records",
                    t.line);
  }
  if (s.directory.size() % 2) throw Failure(Status::BadDirectory, "odd number of directory records", s.directory.back().line);
  return s;
}

// Parameters of a global section or of one entity: free-format fields
// between delimiters, strings as counted (Hollerith) texts.
class Tokens {
 public:
  // `text` is the columns of consecutive records, `width` of each, the
  // first on line `line`.
  Tokens(const std::string& text, size_t width, Status fault, size_t line)
      : s_(text), fault_(fault), width_(width), line_(line) {}
  void SetDelimiters(char parameter, char record) { p_ = parameter; r_ = record; }
  void SkipBlanks() {
    while (pos_ < s_.size() && IsBlank(s_[pos_])) ++pos_;
  }
  bool Take(char c) {
    if (pos_ < s_.size() && s_[pos_] == c) { ++pos_; return true; }
    return false;
  }
  // A counted string starting here: its characters; false (nothing taken) when none starts here.
  bool Hollerith(std::string* out) {
    size_t at, count;
    if (!Hollerith(&at, &count)) return false;
    out->assign(s_, at, count);
    return true;
  }
  // The next parameter; true when the record delimiter ended it.
  bool Next(Param& out) { return Scan(&out); }
  // Passes over the next parameter as Next reads it, with the same faults.
  bool Skip() { return Scan(nullptr); }
  size_t Position() const { return pos_; }
  void Rewind(size_t position) { pos_ = position; }
  // The line of the record the position lies in.
  size_t Line() const { return line_ + std::min(pos_, s_.empty() ? 0 : s_.size() - 1) / width_; }
  [[noreturn]] void Fail(const std::string& what) const { throw Failure(fault_, what, Line()); }

 private:
  // The counted string starting here: where its characters are and how many.
  bool Hollerith(size_t* at, size_t* count) {
    size_t j = pos_;
    while (j < s_.size() && s_[j] >= '0' && s_[j] <= '9') ++j;
    if (j == pos_ || j >= s_.size() || (s_[j] != 'H' && s_[j] != 'h')) return false;
    size_t left = s_.size() - (j + 1);
    long long n = 0;
    if (j - pos_ > 12 || !detail::ParseInteger(s_.substr(pos_, j - pos_), &n) || uint64_t(n) > left)
      Fail("a string of " + s_.substr(pos_, std::min<size_t>(j - pos_, 20)) + " characters runs past the end");
    *at = j + 1;
    *count = size_t(n);
    pos_ = j + 1 + size_t(n);
    return true;
  }
  // The next parameter, into `out` unless null.
  bool Scan(Param* out) {
    if (out) *out = Param();
    SkipBlanks();
    if (pos_ >= s_.size()) Fail("no record delimiter");
    size_t at, count;
    if (Hollerith(&at, &count)) {
      if (out) {
        // An empty string ("0H") is a defaulted parameter, as an empty field is.
        out->kind = count == 0 ? Param::Kind::Empty : Param::Kind::String;
        out->text.assign(s_, at, count);
      }
      SkipBlanks();
      return Delimit("text after a string");
    }
    size_t start = pos_;
    while (pos_ < s_.size() && s_[pos_] != p_ && s_[pos_] != r_) ++pos_;
    if (pos_ >= s_.size()) Fail("no record delimiter");
    size_t end = pos_;
    while (end > start && IsBlank(s_[end - 1])) --end;
    if (end > start) {
      detail::NumberKind kind = detail::ClassifyNumber(s_.data() + start, end - start);
      if (kind == detail::NumberKind::None)
        Fail("\"" + s_.substr(start, std::min<size_t>(end - start, 24)) + "\" is no number");
      if (out) {
        out->text.assign(s_, start, end - start);
        out->kind = kind == detail::NumberKind::Integer ? Param::Kind::Integer : Param::Kind::Real;
      }
    }
    return Delimit("");
  }

  bool Delimit(const char* what) {
    if (pos_ >= s_.size()) Fail("no record delimiter");
    if (s_[pos_] == p_) { ++pos_; return false; }
    if (s_[pos_] == r_) { ++pos_; return true; }
    Fail(what);
  }

  const std::string& s_;
  Status fault_;
  size_t width_;
  size_t line_;
  size_t pos_ = 0;
  char p_ = ',', r_ = ';';
};

void ReadGlobal(const std::vector<Record>& records, Global& g) {
  std::string text;
  for (const Record& r : records) r.AppendColumns(text, 1, 72);
  Tokens tok(text, 72, Status::BadGlobal, records.front().line);
  char p = ',', r = ';';
  std::string s;
  tok.SkipBlanks();
  if (tok.Hollerith(&s)) {
    if (s.size() != 1 || !detail::IsDelimiter(s[0])) tok.Fail("\"" + s.substr(0, 8) + "\" cannot be the parameter delimiter");
    p = s[0];
  }
  tok.SkipBlanks();
  if (!tok.Take(p)) tok.Fail("field 1 is not followed by the parameter delimiter");
  tok.SkipBlanks();
  if (tok.Hollerith(&s)) {
    if (s.size() != 1 || !detail::IsDelimiter(s[0]) || s[0] == p)
      tok.Fail("\"" + s.substr(0, 8) + "\" cannot be the record delimiter");
    r = s[0];
  }
  if (p == r) tok.Fail("the parameter and record delimiters are the same");
  tok.SkipBlanks();
  bool ended = false;
  if (tok.Take(r)) ended = true;
  else if (!tok.Take(p)) tok.Fail("field 2 is not followed by a delimiter");
  tok.SetDelimiters(p, r);
  std::vector<Param> fields;  // from field 3
  std::vector<size_t> lines;
  while (!ended) {
    Param f;
    tok.SkipBlanks();
    size_t line = tok.Line();
    ended = tok.Next(f);
    if (fields.size() < 64) {
      fields.push_back(std::move(f));
      lines.push_back(line);
    }
  }
  auto fail = [&](size_t number, const char* what) {
    throw Failure(Status::BadGlobal, "field " + std::to_string(number) + what, lines[number - 3]);
  };

  g = Global();
  g.parameterDelimiter = p;
  g.recordDelimiter = r;
  auto field = [&](size_t number) -> const Param* {
    return number - 3 < fields.size() && fields[number - 3].kind != Param::Kind::Empty ? &fields[number - 3] : nullptr;
  };
  auto textField = [&](size_t number, std::string& out) {
    if (const Param* f = field(number)) {
      if (f->kind != Param::Kind::String) fail(number, " is no string");
      out = f->text;
    }
  };
  auto intField = [&](size_t number, int32_t& out) {
    if (const Param* f = field(number)) {
      long long v;
      if (!f->AsInt(&v) || v < INT32_MIN || v > INT32_MAX) fail(number, " is no integer");
      out = int32_t(v);
    }
  };
  auto realField = [&](size_t number, double& out) {
    if (const Param* f = field(number)) {
      if (!f->AsReal(&out)) fail(number, " is no real number");
    }
  };
  textField(3, g.sendingProduct);
  textField(4, g.fileName);
  textField(5, g.nativeSystem);
  textField(6, g.preprocessorVersion);
  intField(7, g.integerBits);
  intField(8, g.singleMaxPower);
  intField(9, g.singleDigits);
  intField(10, g.doubleMaxPower);
  intField(11, g.doubleDigits);
  textField(12, g.receivingProduct);
  realField(13, g.modelScale);
  intField(14, g.unitFlag);
  textField(15, g.unitName);
  intField(16, g.lineWeightGradations);
  realField(17, g.maxLineWeight);
  textField(18, g.date);
  realField(19, g.resolution);
  realField(20, g.maxCoordinate);
  textField(21, g.author);
  textField(22, g.organization);
  intField(23, g.version);
  intField(24, g.draftingStandard);
  textField(25, g.modifiedDate);
  textField(26, g.applicationProtocol);
}

std::string Describe(uint32_t index) { return "entity D" + std::to_string(detail::SequenceOf(index)) + ": "; }

// Directory field that names an entity by a negative value (structure, line
// font, level, colour) or by a positive one (view, matrix, label display).
DirectoryRef Resolve(long long value, bool negativeNames, uint32_t entityCount, uint32_t index, const char* name,
                     size_t line) {
  DirectoryRef ref;
  bool names = negativeNames ? value < 0 : value > 0;
  if (!names) {
    if (!negativeNames && value < 0)
      throw Failure(Status::BadDirectory, Describe(index) + name + " is negative", line);
    ref.number = int32_t(value);
    return ref;
  }
  long long m = value < 0 ? -value : value;
  if (m % 2 == 0 || m >= 2ll * entityCount)
    throw Failure(Status::BadPointer, Describe(index) + name + " points to " + std::to_string(value) +
                                          ", which is no directory entry",
                  line);
  ref.entity = uint32_t((m - 1) / 2 + 1);
  return ref;
}

// The directory entries; the parameter data pointers go to `dataStart`.
void ReadDirectory(const std::vector<Record>& d, std::vector<Entity>& entities, std::vector<long long>& dataStart) {
  uint32_t count = uint32_t(d.size() / 2);
  entities.resize(count);
  dataStart.resize(count);
  static const char* const kNames[20] = {
      "entity type",    "parameter data pointer", "structure",   "line font pattern", "level",
      "view",           "transformation matrix",  "label display", "status number",   "sequence number",
      "entity type",    "line weight",            "colour",      "parameter line count", "form",
      "reserved field", "reserved field",         "entity label", "entity subscript", "sequence number"};
  for (uint32_t i = 0; i < count; ++i) {
    const Record& a = d[2 * i];
    const Record& b = d[2 * i + 1];
    long long v[20] = {};
    for (int f = 0; f < 20; ++f) {
      if (f == 8 || f == 9 || f == 15 || f == 16 || f == 17 || f == 19) continue;
      const Record& r = f < 10 ? a : b;
      if (!ParseField(r.Columns(size_t(8 * (f % 10) + 1), 8), &v[f]) || v[f] < INT32_MIN || v[f] > INT32_MAX)
        throw Failure(Status::BadDirectory, Describe(i) + kNames[f] + " \"" + r.Columns(size_t(8 * (f % 10) + 1), 8) + "\"",
                      r.line);
    }
    if (v[0] != v[10])
      throw Failure(Status::BadDirectory, Describe(i) + "the two lines give the types " + std::to_string(v[0]) + " and " +
                                              std::to_string(v[10]),
                    b.line);
    Entity& e = entities[i];
    e.type = int32_t(v[0]);
    dataStart[i] = v[1];
    e.structure = Resolve(v[2], true, count, i, "the structure", a.line);
    e.lineFont = Resolve(v[3], true, count, i, "the line font", a.line);
    e.level = Resolve(v[4], true, count, i, "the level", a.line);
    e.view = Resolve(v[5], false, count, i, "the view", a.line);
    e.transform = Resolve(v[6], false, count, i, "the transformation matrix", a.line);
    e.labelDisplay = Resolve(v[7], false, count, i, "the label display", a.line);
    std::string status = a.Columns(65, 8);
    for (char& c : status) {
      if (c == ' ') c = '0';
      if (c < '0' || c > '9') throw Failure(Status::BadDirectory, Describe(i) + "status number \"" + a.Columns(65, 8) + "\"", a.line);
    }
    e.status.blank = uint8_t((status[0] - '0') * 10 + status[1] - '0');
    e.status.subordinate = uint8_t((status[2] - '0') * 10 + status[3] - '0');
    e.status.use = uint8_t((status[4] - '0') * 10 + status[5] - '0');
    e.status.hierarchy = uint8_t((status[6] - '0') * 10 + status[7] - '0');
    e.lineWeight = int32_t(v[11]);
    e.color = Resolve(v[12], true, count, i, "the colour", b.line);
    e.form = int32_t(v[14]);
    e.label = Trim(b.Columns(57, 8));
    e.subscript = int32_t(v[18]);
  }
}

// Entities whose defining references (own parameter pointers of known
// layouts, transformation matrices) come back to them, or nest too deep.
void CheckDefinitions(const std::vector<uint32_t>& start, const std::vector<uint32_t>& targets,
                      const std::vector<Record>& directory, const Limits& limits) {
  size_t n = start.size() - 1;
  std::vector<uint8_t> state(n, 0);  // 0 not seen, 1 on the path, 2 done
  std::vector<uint32_t> depth(n, 1);
  struct Frame { uint32_t node; uint32_t edge; };
  std::vector<Frame> path;
  for (uint32_t root = 0; root < n; ++root) {
    if (state[root]) continue;
    state[root] = 1;
    path.push_back({root, start[root]});
    while (!path.empty()) {
      Frame& f = path.back();
      if (f.edge < start[f.node + 1]) {
        uint32_t w = targets[f.edge++];
        uint32_t v = f.node;
        if (state[w] == 1)
          throw Failure(Status::ReferenceCycle, Describe(v) + "names entity D" + std::to_string(detail::SequenceOf(w)) +
                                                    ", which is part of its own definition",
                        directory[2 * v].line);
        if (state[w] == 2) {
          depth[v] = std::max(depth[v], depth[w] + 1);
        } else {
          if (path.size() >= limits.maxDepth)
            throw Failure(Status::TooDeep, Describe(w) + "defining references nest deeper than " +
                                               std::to_string(limits.maxDepth),
                          directory[2 * w].line);
          state[w] = 1;
          path.push_back({w, start[w]});
        }
        continue;
      }
      uint32_t v = f.node;
      path.pop_back();
      state[v] = 2;
      if (depth[v] > limits.maxDepth)
        throw Failure(Status::TooDeep, Describe(v) + "defining references nest deeper than " +
                                           std::to_string(limits.maxDepth),
                      directory[2 * v].line);
      if (!path.empty()) depth[path.back().node] = std::max(depth[path.back().node], depth[v] + 1);
    }
  }
}

void ReadParameters(const std::vector<Record>& p, const std::vector<Record>& d, const Global& global,
                    std::vector<Entity>& entities, const std::vector<long long>& dataStart, const Limits& limits) {
  uint32_t count = uint32_t(entities.size());
  std::vector<long long> back(p.size());
  for (size_t k = 0; k < p.size(); ++k)
    if (!ParseField(p[k].Columns(66, 7), &back[k]))
      throw Failure(Status::BadParameters, "directory pointer \"" + p[k].Columns(66, 7) + "\"", p[k].line);
  std::vector<uint32_t> start(size_t(count) + 1, 0), defining;
  std::string text;
  size_t bytes = 0;  // of Limits::maxParameterBytes
  auto tooMany = [&] {
    return Failure(Status::TooLarge,
                   "the parameters take more than " + std::to_string(limits.maxParameterBytes) + " bytes");
  };
  for (uint32_t i = 0; i < count; ++i) {
    Entity& e = entities[i];
    long long seq = detail::SequenceOf(i);
    long long first = dataStart[i];
    const Record& de = d[2 * i];
    if (first < 1 || uint64_t(first) > p.size())
      throw Failure(Status::BadDirectory, Describe(i) + "parameter data pointer " + std::to_string(first) + " is out of range",
                    de.line);
    size_t k = size_t(first - 1);
    if (back[k] != seq)
      throw Failure(Status::BadParameters, Describe(i) + "parameter record " + std::to_string(first) +
                                               " belongs to directory entry " + std::to_string(back[k]),
                    p[k].line);
    text.clear();
    for (; k < p.size() && back[k] == seq; ++k) p[k].AppendColumns(text, 1, 64);
    size_t line = p[size_t(first - 1)].line;
    Tokens tok(text, 64, Status::BadParameters, line);
    tok.SetDelimiters(global.parameterDelimiter, global.recordDelimiter);
    Param head;
    bool ended;
    try {
      ended = tok.Next(head);
    } catch (Failure& f) {
      f.what = Describe(i) + f.what;
      throw;
    }
    long long type;
    if (!head.AsInt(&type) || head.kind != Param::Kind::Integer || type != e.type)
      throw Failure(Status::BadParameters, Describe(i) + "parameter data begins with \"" + head.text.substr(0, 24) +
                                               "\", not its type " + std::to_string(e.type),
                    line);
    e.params.clear();
    try {
      // Counted first, so that they are allocated once and only within the limits.
      size_t n = 0;
      const size_t first = tok.Position();
      for (bool last = ended; !last; ++n) {
        if (n >= limits.maxParameters)
          throw Failure(Status::TooLarge, "more than " + std::to_string(limits.maxParameters) + " parameters", line);
        last = tok.Skip();
      }
      if (n > (limits.maxParameterBytes - bytes) / sizeof(Param)) throw tooMany();
      bytes += n * sizeof(Param);
      e.params.reserve(n);
      tok.Rewind(first);
      while (!ended) {
        e.params.emplace_back();
        ended = tok.Next(e.params.back());
        bytes += ParamBytes(e.params.back()) - sizeof(Param);
        if (bytes > limits.maxParameterBytes) throw tooMany();
      }
      start[i] = uint32_t(defining.size());
      detail::ApplyLayout(e, count, defining);
    } catch (Failure& f) {
      f.what = Describe(i) + f.what;
      if (!f.line) f.line = line;
      throw;
    }
    if (e.transform.entity) defining.push_back(e.transform.entity - 1);
  }
  start[count] = uint32_t(defining.size());
  CheckDefinitions(start, defining, d, limits);
}

Status Fill(Error* error, Status status, std::string what, size_t line) {
  if (error) {
    error->status = status;
    error->what = std::move(what);
    error->line = line;
  }
  return status;
}

Status Read(const ByteSpan& input, File& file, Error* error, const Limits& limits, bool headerOnly) {
  file = File();
  if (error) *error = Error();
  if (input.size() > limits.maxInputBytes)
    return Fill(error, Status::TooLarge, "the file is larger than " + std::to_string(limits.maxInputBytes) + " bytes", 0);
  try {
    // The records are let go once sorted into their sections, before the entities take memory.
    Sections s = SplitSections(
        SplitRecords(reinterpret_cast<const char*>(input.data()), input.size(), limits, headerOnly), headerOnly);
    for (size_t k = 0; k < s.start.size(); ++k) {
      if (k) file.start += '\n';
      std::string line = s.start[k].Columns(1, 72);
      line.erase(line.find_last_not_of(' ') + 1);
      file.start += line;
    }
    ReadGlobal(s.global, file.global);
    if (headerOnly) return Status::Ok;
    std::vector<long long> dataStart;
    ReadDirectory(s.directory, file.entities, dataStart);
    ReadParameters(s.parameters, s.directory, file.global, file.entities, dataStart, limits);
  } catch (const Failure& f) {
    file = File();
    return Fill(error, f.status, f.what, f.line);
  } catch (const std::bad_alloc&) {
    file = File();
    return Fill(error, Status::TooLarge, "out of memory", 0);
  }
  return Status::Ok;
}

}  // namespace

Status ReadFile(const ByteSpan& input, File& file, Error* error, const Limits& limits) {
  return Read(input, file, error, limits, false);
}

Status ReadHeader(const ByteSpan& input, File& file, Error* error, const Limits& limits) {
  return Read(input, file, error, limits, true);
}

Status ReadFile(const std::string& input, File& file, Error* error, const Limits& limits) {
  return ReadFile(ByteSpan(reinterpret_cast<const uint8_t*>(input.data()), input.size()), file, error, limits);
}

}  // namespace iges
