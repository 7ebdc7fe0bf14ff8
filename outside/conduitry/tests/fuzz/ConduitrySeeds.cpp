// Starting inputs for the tables target: each table of the sample database,
// its head cut at every row, and rows whose numbers, texts, field counts and
// lengths take the values the format invites. An input's first byte picks
// the table (see TablesFuzz.cpp).
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "TableList.h"

namespace {

using qzfuzz::SeedFolder;
namespace tsv = conduitry::tsv;

constexpr size_t kMaxLen = 65536;  // the target's largest input

std::string Sample(const char* file) {
  std::ifstream in(std::string(CONDUITRY_SAMPLE_DIR) + "/" + file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Header(const tsv::Schema& schema) {
  std::string line;
  for (size_t i = 0; i < schema.count; ++i) line += (i ? "\t" : "") + std::string(schema.columns[i].name);
  return line + "\n";
}

// A row with every field set to the same text, or to a sound value of its
// column's kind.
std::string Row(const tsv::Schema& schema, const std::string& integer, const std::string& real,
                const std::string& text) {
  std::string line;
  for (size_t i = 0; i < schema.count; ++i) {
    const tsv::Kind kind = schema.columns[i].kind;
    line += (i ? "\t" : "") + (kind == tsv::Kind::Integer ? integer : kind == tsv::Kind::Real ? real : text);
  }
  return line + "\n";
}

// The first lines of a text, up to `rows` lines that are neither empty nor
// comments past the header.
std::string Head(const std::string& text, size_t rows) {
  size_t at = 0, kept = 0;
  while (at < text.size() && kept <= rows) {
    size_t lf = text.find('\n', at);
    size_t end = lf == std::string::npos ? text.size() : lf + 1;
    if (text[at] != '#' && text[at] != '\n') ++kept;
    at = end;
  }
  return text.substr(0, at);
}

std::vector<size_t> LineCuts(const std::string& text) {
  std::vector<size_t> cuts = {0, 1, 2, 3};
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
    cuts.push_back(at - 1);
    cuts.push_back(at);
    cuts.push_back(at + 1);
  }
  return cuts;
}

void Table(const SeedFolder& out, size_t index) {
  const tsv::Schema& schema = *tablefuzz::Schemas()[index];
  const std::string pick(1, static_cast<char>(index)), name = std::string(schema.file);
  auto put = [&](const std::string& label, const std::string& text) { out.Put(name + "." + label, pick + text); };
  const std::string header = Header(schema);
  const std::string sample = Sample(schema.file);
  put("sample", sample);
  // The same file handed out in 7 and 32 byte pieces (the others: 1 byte).
  out.Put(name + ".sample.pieces7", std::string(1, static_cast<char>(index | 6 << 3)) + sample);
  out.Put(name + ".sample.pieces32", std::string(1, static_cast<char>(index | 31 << 3)) + sample);
  const std::string head = Head(sample, 4);
  out.PutCuts(name + ".head", pick + head, LineCuts(pick + head));

  const std::string sound = Row(schema, "1", "2.5", "x");
  put("header-only", header);
  put("bom", "\xEF\xBB\xBF" + header + sound);
  put("bom-only", "\xEF\xBB\xBF");
  put("bom-cut", "\xEF\xBB");
  put("bom-twice", "\xEF\xBB\xBF\xEF\xBB\xBF" + header);
  put("crlf", [&] {
    std::string text = header + sound + sound, crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return crlf;
  }());
  put("cr-only", header.substr(0, header.size() - 1) + "\r" + sound.substr(0, sound.size() - 1) + "\r");
  put("cr-inside", header + "x\r" + sound);
  put("no-last-lf", header + sound.substr(0, sound.size() - 1));
  put("comments", "#\n# a\n\n\r\n" + header + "#" + sound + "\n" + sound + "# end");
  put("header-twice", header + header);
  put("duplicate-rows", header + sound + sound + sound);
  put("no-header", sound);
  put("header-short", header.substr(0, header.rfind('\t')) + "\n");
  put("header-long", header.substr(0, header.size() - 1) + "\tMore\n");
  put("header-case", [&] {
    std::string text = header;
    text[0] = static_cast<char>(text[0] ^ 0x20);
    return text;
  }());

  const std::vector<std::string> integers = {"0",           "-1",         "2147483647", "2147483648",  "-2147483648",
                                             "-2147483649", "4294967295", "4294967296", "0x7FFFFFFF",  "-0",
                                             "00000000001", "-",          "--1",        "+1",          "",
                                             "99999999999999999999"};
  for (size_t i = 0; i < integers.size(); ++i) put("integer." + std::to_string(i), header + Row(schema, integers[i], "1", "x"));
  const std::vector<std::string> reals = {"0",   "-0.0", "123456789012345", "1234567890123456", "0.000000000000001",
                                          "1.",  ".5",   "1e3",             "-",                "",
                                          "1.2.3", "4294967295", "nan"};
  for (size_t i = 0; i < reals.size(); ++i) put("real." + std::to_string(i), header + Row(schema, "1", reals[i], "x"));
  const std::vector<std::string> texts = {"", "\xC2\xB0", "\xE2\x82", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC0\xAF",
                                          "a\x01", std::string(1, '\0'), "\x7F", "#x", "\xEF\xBB\xBF"};
  for (size_t i = 0; i < texts.size(); ++i) put("text." + std::to_string(i), header + Row(schema, "1", "1", texts[i]));

  // Field counts: one short, one over, a line of tabs.
  put("row-short", header + sound.substr(0, sound.rfind('\t')) + "\n");
  put("row-long", header + sound.substr(0, sound.size() - 1) + "\tx\n");
  put("row-tabs", header + std::string(4000, '\t') + "\n");
  // Line lengths about the limit (4096 bytes without the line end).
  const std::string row = sound.substr(0, sound.size() - 1);
  const tsv::Limits limits;
  const size_t pad = limits.maxLineBytes - row.size();
  std::string longest = row;
  const size_t text = row.find('x');  // a text field made long, or blanks after the last field
  if (text == std::string::npos) longest += std::string(pad, ' ');
  else longest.insert(text, pad, 'y');
  put("line-limit", header + longest + "\n");
  put("line-limit-crlf", header + longest + "\r\n");
  put("line-over", header + longest + "y\n");
  put("line-far-over", header + std::string(60000, 'y'));
  put("comment-over", header + "#" + std::string(limits.maxLineBytes, 'c') + "\n");
  // Rows about the limit, for the tables whose rows are short enough.
  std::string rows;
  const std::string small = Row(schema, "1", "1", "");
  for (size_t i = 0; i < limits.maxRows; ++i) rows += small;
  if (rows.size() < kMaxLen - 4096) {
    put("rows-limit", header + rows);
    put("rows-over", header + rows + small);
  }
}

void FittingEnds(const SeedFolder& out) {
  const tsv::Schema& schema = conduitry::tables::kFittings;
  const std::string pick(1, 2);
  const std::string header = Header(schema);
  const std::string fixed = "EN\tButt\tS\t2\t7001\t{G}\tElbow\ta.qzpart\tt.qzpart\t";
  const std::string end = "\t60.3\t2.9\t1\t50", none = "\t\t\t\t";
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"ends-0", "0" + none + none + none + none},
      {"ends-neg", "-1" + none + none + none + none},
      {"ends-1", "1" + end + none + none + none},
      {"ends-1-missing", "1\t60.3\t\t1\t50" + none + none + none},
      {"ends-2-one-given", "2" + end + none + none + none},
      {"ends-4", "4" + end + end + end + end},
      {"ends-5", "5" + end + end + end + end},
      {"ends-big", "4294967295" + end + end + end + end},
      {"ends-int-max", "2147483647" + end + end + end + end},
      {"ends-extra-values", "1" + end + end + end + end},
  };
  for (const auto& row : rows) out.Put("fittings.tsv." + row.first, pick + header + fixed + row.second + "\n");
}

}  // namespace

bool MakeSeeds(const std::string& target, const SeedFolder& folder) {
  if (target != "conduitry_tables") return false;
  for (size_t i = 0; i < tablefuzz::kSchemaCount; ++i) Table(folder, i);
  FittingEnds(folder);
  return true;
}
