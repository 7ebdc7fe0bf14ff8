#include "IgesFiles.h"

#include <cctype>
#include <cstdio>

namespace flowtest {

namespace {

std::string Record(const std::string& text, char section, int sequence) {
  char tail[16];
  snprintf(tail, sizeof tail, "%c%7d", section, sequence);
  std::string line = text;
  line.resize(72, ' ');
  return line + tail;
}

std::string Field(long value) {
  char text[16];
  snprintf(text, sizeof text, "%8ld", value);
  return text;
}

std::string Padded(const std::string& text) {
  std::string out = text;
  out.resize(8, ' ');
  return out.substr(0, 8);
}

// Tokens joined with delimiters and cut into lines of at most width
// columns, a token never split.
std::vector<std::string> Wrap(const std::vector<std::string>& tokens, size_t width) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < tokens.size(); ++i) {
    std::string token = tokens[i] + (i + 1 == tokens.size() ? ";" : ",");
    if (!lines.back().empty() && lines.back().size() + token.size() > width) lines.emplace_back();
    lines.back() += token;
  }
  return lines;
}

// A parameter of the global section: a Hollerith string, or the literal.
bool TakeField(const std::string& text, size_t& at, char delimiter, char end, std::string& field, bool& last) {
  field.clear();
  while (at < text.size() && text[at] == ' ') ++at;
  size_t digits = at;
  while (digits < text.size() && isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
  if (digits > at && digits < text.size() && (text[digits] == 'H' || text[digits] == 'h')) {
    size_t n = std::stoul(text.substr(at, digits - at));
    if (digits + 1 + n > text.size()) return false;
    field = text.substr(digits + 1, n);
    at = digits + 1 + n;
  } else {
    while (at < text.size() && text[at] != delimiter && text[at] != end) field += text[at++];
    while (!field.empty() && field.back() == ' ') field.pop_back();
  }
  while (at < text.size() && text[at] == ' ') ++at;
  if (at >= text.size()) return false;
  last = text[at] == end;
  ++at;
  return true;
}

}  // namespace

std::string Hollerith(const std::string& text) { return std::to_string(text.size()) + "H" + text; }

std::vector<std::string> IgesGlobal(const std::string& author, const std::string& organization,
                                    const std::string& system) {
  return {Hollerith("model"), Hollerith("model.igs"), Hollerith(system), Hollerith("writer 7"), "32", "38", "6",
          "308", "15", Hollerith("model"), "1.0", "2", Hollerith("MM"), "1", "0.0", Hollerith("20261216.120000"),
          "1.0E-06", "1000.0", Hollerith(author), Hollerith(organization), "11", "0",
          Hollerith("20261216.120000")};
}

std::string ComposeIges(const std::vector<std::string>& start, const std::vector<std::string>& global,
                        const std::vector<IgesEntity>& entities, const std::string& lineEnd) {
  std::string text;
  int s = 0, g = 0, d = 0, p = 0;
  for (const std::string& line : start) text += Record(line, 'S', ++s) + lineEnd;
  std::vector<std::string> tokens = {"1H,", "1H;"};
  tokens.insert(tokens.end(), global.begin(), global.end());
  for (const std::string& line : Wrap(tokens, 72)) text += Record(line, 'G', ++g) + lineEnd;
  std::string directory, parameters;
  for (size_t k = 0; k < entities.size(); ++k) {
    const IgesEntity& e = entities[k];
    std::vector<std::string> tokens = {std::to_string(e.type)};
    tokens.insert(tokens.end(), e.params.begin(), e.params.end());
    std::vector<std::string> lines = Wrap(tokens, 64);
    int first = p + 1;
    int sequence = int(2 * k + 1);
    for (const std::string& line : lines) {
      std::string body = line;
      body.resize(64, ' ');
      parameters += Record(body + Field(sequence), 'P', ++p) + lineEnd;
    }
    directory += Record(Field(e.type) + Field(first) + Field(0) + Field(0) + Field(0) + Field(0) + Field(0) +
                            Field(0) + e.status,
                        'D', ++d) +
                 lineEnd;
    directory += Record(Field(e.type) + Field(0) + Field(0) + Field(long(lines.size())) + Field(e.form) +
                            Padded("") + Padded("") + Padded("ENT" + std::to_string(k + 1)) + Field(0),
                        'D', ++d) +
                 lineEnd;
  }
  text += directory + parameters;
  char counts[64];
  snprintf(counts, sizeof counts, "S%7dG%7dD%7dP%7d", s, g, d, p);
  text += Record(counts, 'T', 1) + lineEnd;
  return text;
}

namespace {

// A flat B-spline patch: degrees 1, 2 x 2 control points.
const std::vector<std::string>& Patch() {
  static const std::vector<std::string> patch = {
      "1",   "1",   "1",   "1",   "0",   "0",   "1",   "0",   "0",    // degrees, counts, properties
      "0.0", "0.0", "1.0", "1.0", "0.0", "0.0", "1.0", "1.0",          // knots
      "1.0", "1.0", "1.0", "1.0",                                      // weights
      "0.0", "0.0", "0.0", "1.0", "0.0", "0.0", "0.0", "1.0", "0.0",  // control points
      "1.0", "1.0", "0.0",
      "0.0", "1.0", "0.0", "1.0"};                                     // parameter ranges
  return patch;
}

// The group of seven whose first entity has the directory number first.
void AddGroup(std::vector<IgesEntity>& entities, int first) {
  const std::string dependent = "00010000";
  auto at = [first](int offset) { return std::to_string(first + offset); };
  entities.push_back({186, {at(2), "1", "0"}});          // the solid and its shell
  entities.push_back({514, {"1", at(4), "1"}, dependent});  // the shell's face
  entities.push_back({510, {at(6), "0", "0"}, dependent});  // the face's surface
  entities.push_back({128, Patch(), dependent});
  entities.push_back({128, Patch()});                                     // a free surface
  entities.push_back({110, {"0.0", "0.0", "0.0", "5.0", "0.0", "0.0"}});  // a free curve
  entities.push_back({116, {"1.0", "2.0", "3.0", "0"}});                  // a point
}

// A flat patch of the unit square moved along x by dx.
std::vector<std::string> PatchAt(double dx) {
  std::vector<std::string> patch = Patch();
  for (size_t at : {21, 24, 27, 30}) patch[at] = std::to_string(std::stod(patch[at]) + dx);
  return patch;
}

// A solid whose one face lies on a patch of the unit square moved along x
// by dx, bounded by an outer loop of the square's four sides (a vertex list,
// an edge list and four lines): eleven entities, the first with the
// directory number first.
void AddTrimmedSolid(std::vector<IgesEntity>& entities, int first, double dx) {
  const std::string dependent = "00010000";
  auto at = [first](int offset) { return std::to_string(first + offset); };
  auto x = [dx](double v) { return std::to_string(v + dx); };
  entities.push_back({186, {at(2), "1", "0"}});                       // the solid and its shell
  entities.push_back({514, {"1", at(4), "1"}, dependent, 1});         // the shell's face
  entities.push_back({510, {at(6), "1", "1", at(8)}, dependent, 1});  // surface, its outer loop
  entities.push_back({128, PatchAt(dx), dependent});
  std::vector<std::string> loop = {"4"}, edges = {"4"};
  for (int i = 0; i < 4; ++i) {
    loop.insert(loop.end(), {"0", at(10), std::to_string(i + 1), "1", "0"});
    edges.insert(edges.end(), {at(14 + 2 * i), at(12), std::to_string(i + 1), at(12), std::to_string((i + 1) % 4 + 1)});
  }
  entities.push_back({508, loop, dependent, 1});
  entities.push_back({504, edges, dependent, 1});
  const double corners[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
  std::vector<std::string> vertices = {"4"};
  for (int i = 0; i < 4; ++i) vertices.insert(vertices.end(), {x(corners[i][0]), std::to_string(corners[i][1]), "0.0"});
  entities.push_back({502, vertices, dependent, 1});
  for (int i = 0; i < 4; ++i)
    entities.push_back({110, {x(corners[i][0]), std::to_string(corners[i][1]), "0.0", x(corners[i + 1][0]),
                              std::to_string(corners[i + 1][1]), "0.0"},
                        dependent});
}

// The group of fourteen whose first entity has the directory number first:
// the trimmed solid, a free surface, a curve and a point.
void AddTrimmedGroup(std::vector<IgesEntity>& entities, int first) {
  AddTrimmedSolid(entities, first, 0.0);
  entities.push_back({128, Patch()});                                     // a free surface
  entities.push_back({110, {"0.0", "0.0", "0.0", "5.0", "0.0", "0.0"}});  // a free curve
  entities.push_back({116, {"1.0", "2.0", "3.0", "0"}});                  // a point
}

}  // namespace

std::string IgesModelOfSize(int entities) {
  std::vector<IgesEntity> all;
  all.reserve(size_t(entities) + 14);
  while (int(all.size()) < entities) AddTrimmedGroup(all, int(2 * all.size() + 1));
  return ComposeIges({"Many entities."}, IgesGlobal("Ann", "Works", "Source CAD"), all);
}

std::string IgesSolidsFile(int solids) {
  std::vector<IgesEntity> all;
  for (int k = 0; k < solids; ++k) AddTrimmedSolid(all, int(2 * all.size() + 1), 2.0 * k);
  return ComposeIges({"Solids side by side."}, IgesGlobal("Ann", "Works", "Source CAD"), all);
}

std::string IgesModelFile(const std::string& author, const std::string& organization, const std::string& system) {
  std::vector<IgesEntity> entities;
  AddGroup(entities, 1);
  entities.push_back({116, {"4.0", "5.0", "6.0", "0"}, "01000000"});  // a blanked point
  return ComposeIges({"A model of the conversion tests."}, IgesGlobal(author, organization, system), entities);
}

std::string IgesInchLibraryPartFile() {
  std::vector<std::string> global = IgesGlobal("Ann", "Parts Library", "Library CAD");
  global[11] = "1";  // fields 14 and 15
  global[12] = Hollerith("INCH");
  const std::string dependent = "00010000";
  std::vector<IgesEntity> entities = {
      {128, Patch(), dependent},                                        // D1
      {144, {"1", "0", "0", "0"}},                                      // D3 the surface, untrimmed
      {110, {"1.25", "2.5", "-0.75", "3.0", "2.5", "-0.75"}},           // D5
      {100, {"0.0", "0.0", "0.0", "1.0", "0.0", "0.0", "1.0"}},         // D7
      {402, {"3", "3", "5", "7"}, "00000000", 7},                       // D9 the group
      {110, {"0.0", "0.0", "0.0", "0.0", "0.5", "0.0"}, dependent},     // D11
      {308, {"0", Hollerith("SCREW"), "1", "11"}, "00000200"},          // D13
      {408, {"13", "2.0", "0.0", "0.0", "1.0"}},                        // D15
      {5001, {"19", "2"}},                                              // D17
      {116, {"3.0", "3.0", "3.0", "0"}, dependent},                     // D19
      {212, {"1", "4", "0.1", "0.2", "1", "0.0", "0.0", "0", "0", "0.0", "0.0", "0.0", Hollerith("NOTE")},
       "00000100"},                                                     // D21
  };
  return ComposeIges({"A library part."}, global, entities);
}

IgesRecords ReadIgesRecords(const std::string& bytes) {
  IgesRecords r;
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) {
      r.fault = "a record without line end";
      return r;
    }
    std::string ending = end > start && bytes[end - 1] == '\r' ? "\r\n" : "\n";
    if (r.lineEnd.empty()) r.lineEnd = ending;
    if (ending != r.lineEnd) {
      r.fault = "mixed line ends";
      return r;
    }
    lines.push_back(bytes.substr(start, end - start - (ending.size() - 1)));
    start = end + 1;
  }
  const std::string order = "SGDPT";
  int counts[5] = {};
  size_t section = 0;
  std::string global, directory;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.size() != 80) {
      r.fault = "record " + std::to_string(i + 1) + " of " + std::to_string(line.size()) + " columns";
      return r;
    }
    size_t at = order.find(line[72]);
    if (at == std::string::npos || at < section) {
      r.fault = "section letter of record " + std::to_string(i + 1);
      return r;
    }
    section = at;
    if (std::stoi(line.substr(73)) != ++counts[at]) {
      r.fault = "sequence number of record " + std::to_string(i + 1);
      return r;
    }
    std::string body = line.substr(0, 72);
    if (at == 0) {
      while (!body.empty() && body.back() == ' ') body.pop_back();
      r.start.push_back(body);
    } else if (at == 1) {
      global += body;
    } else if (at == 2) {
      directory += body;
    } else if (at == 4) {
      char expected[64];
      snprintf(expected, sizeof expected, "S%7dG%7dD%7dP%7d", counts[0], counts[1], counts[2], counts[3]);
      if (body.compare(0, 32, expected) != 0) r.fault = "terminate counts " + body.substr(0, 32);
    }
  }
  if (counts[4] != 1) {
    r.fault = "no terminate record";
    return r;
  }
  // The delimiters, then the fields up to the record delimiter.
  char delimiter = ',', end = ';';
  size_t at = 0;
  bool last = false;
  std::string field;
  for (int n = 0; !last; ++n) {
    if (!TakeField(global, at, delimiter, end, field, last)) {
      r.fault = "global field " + std::to_string(n + 1);
      return r;
    }
    if (n == 0 && !field.empty()) delimiter = field[0];
    if (n == 1 && !field.empty()) end = field[0];
    r.global.push_back(field);
  }
  for (size_t d = 0; d + 144 <= directory.size(); d += 144) {
    r.types.push_back(std::stoi(directory.substr(d, 8)));
    r.statuses.push_back(directory.substr(d + 64, 8));
  }
  return r;
}

}  // namespace flowtest
