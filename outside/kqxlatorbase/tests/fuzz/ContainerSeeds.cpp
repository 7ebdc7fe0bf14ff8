// Starting inputs for the container targets: sound containers written with
// the translators' layouts, each cut at every line, and lines whose sizes,
// layers, block numbers, flags and names take the values the layout invites.
#include <string>
#include <vector>

#include "CatiaFormat.h"
#include "FuzzSeeds.h"
#include "KqContainer.h"
#include "ProeFormat.h"

namespace {

using qzfuzz::SeedFolder;

// Every payload byte, LFs and "end" lines inside included.
std::string AllBytes() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  return bytes + "\nend\n";
}

kqbox::Container Model(const char* const* kinds, const std::string& flags) {
  kqbox::Container c;
  c.fields = {{"author", "Ann Example"}, {"model", "BRACKET 2"}, {"version", "4.19"}, {"empty", ""}};
  c.blocks = {"curve data", "", AllBytes()};
  int layer = 0;
  for (const char* const* k = kinds; *k; ++k, layer += 1111) {
    kqbox::Part p;
    p.kind = *k;
    p.layer = layer > 9999 ? 9999 : layer;
    p.flags = layer % 2 ? flags : "";
    p.blocks = layer % 3 ? std::vector<uint32_t>{0, 2} : std::vector<uint32_t>{};
    p.data = std::string(*k) + " body\npayload";
    c.parts.push_back(p);
  }
  kqbox::Part last;
  last.kind = kinds[0];
  last.layer = 9999;
  last.flags = flags;
  last.blocks = {1, 1, 0};  // the same block twice
  c.parts.push_back(last);
  return c;
}

// Cuts at each line start, one byte before it and one after.
std::vector<size_t> LineCuts(const std::string& text) {
  std::vector<size_t> cuts = {0, 1};
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
    cuts.push_back(at);
    cuts.push_back(at + 1);
    cuts.push_back(at + 2);
  }
  return cuts;
}

// The values a size, layer or block number is tried with.
const std::vector<std::string>& Numbers() {
  static const std::vector<std::string> values = {
      "0",         "1",  "-1", "2147483647", "2147483648", "4294967295", "4294967296", "268435456", "268435457",
      "01",        "+1", "",   "18446744073709551615",     "99999999999999999999",     "1e3",       "9999",
      "10000"};
  return values;
}

// Lines of a part container, each a seed of its own between the mark and
// "end"; `kind` is a kind word of the layout, `flag` a flag letter.
void PartLines(const SeedFolder& out, const std::string& mark, const std::string& kind, const std::string& flag) {
  const std::string head = mark + "\n", end = "end\n";
  auto put = [&](const std::string& name, const std::string& body) { out.Put(name, head + body + end); };
  put("empty", "");
  put("fields-only", "field a 1\nfield a 2\nfield b \n");  // a name twice, an empty value
  for (size_t i = 0; i < Numbers().size(); ++i) {
    const std::string& n = Numbers()[i];
    const std::string tag = std::to_string(i);
    put("shared-size." + tag, "shared " + n + "\nabc\n");
    put("part-size." + tag, "part " + kind + " 0 - - " + n + "\nabc\n");
    put("layer." + tag, "part " + kind + " " + n + " - - 1\na\n");
    put("block." + tag, "shared 1\nx\nshared 1\ny\npart " + kind + " 0 - " + n + " 1\na\n");
  }
  put("size-past-data", "shared 100\nabc\n");
  put("size-past-end", "part " + kind + " 0 - - 65536\nabc\n");
  put("block-before-its-part", "part " + kind + " 0 - 0 1\na\nshared 1\nx\n");
  put("block-list-commas", "shared 1\nx\npart " + kind + " 0 - 0,,0 1\na\npart " + kind + " 0 - 0, 1\nb\n");
  put("block-list-long", "shared 1\nx\npart " + kind + " 0 - 0" + [] {
        std::string list;
        for (int i = 0; i < 5000; ++i) list += ",0";
        return list;
      }() + " 1\na\n");
  put("interleaved", "shared 1\nx\npart " + kind + " 1 - 0 1\na\nshared 2\nyy\npart " + kind + " 2 - 1,0 0\n\n");
  put("flags", "part " + kind + " 0 " + flag + flag + " - 1\na\npart " + kind + " 0 x - 1\nb\npart " + kind +
                   " 0  - 1\nc\n");
  put("no-such-kind", "part solid 0 - - 1\na\npart  0 - - 1\nb\n");
  put("words", "part " + kind + " 0 - - 1 more\na\npart " + kind + " 0 -\nshared\nshared 1 2\nx\n");
  put("blanks", "part  " + kind + "  0 - - 1\na\n");
  put("field-after-part", "part " + kind + " 0 - - 1\na\nfield late v\n");
  put("field-names", "field " + std::string(32, 'n') + " v\nfield " + std::string(33, 'n') +
                         " v\nfield  v\nfield\nfield n\nfield n-1 v\n");
  put("field-value-limit", "field v " + std::string(kqbox::kMaxFieldValue, 'v') + "\n");
  put("field-value-over", "field v " + std::string(kqbox::kMaxFieldValue + 1, 'v') + "\n");
  put("field-cr", "field v a\rb\n");
  put("component-in-parts", "component - x.prt\n");
  put("long-blank-line", std::string(60000, ' ') + "\n");
  put("long-word-line", [] {
        std::string words;
        while (words.size() < 60000) words += "part x ";
        return words + "\n";
      }());
  std::string many;
  for (int i = 0; i < 3000; ++i) many += "part " + kind + " 0 - - 0\n\n";
  put("many-parts", many);
  std::string blocks;
  for (int i = 0; i < 3000; ++i) blocks += "shared 0\n\n";
  put("many-blocks", blocks + "part " + kind + " 0 - 2999 0\n\n");

  out.Put("no-end", head + "field a b\n");
  out.Put("end-without-lf", head + "end");
  out.Put("bytes-after-end", head + end + "x");
  out.Put("crlf", mark + "\r\nend\r\n");
  out.Put("mark-only", mark);
  out.Put("mark-lf", head);
  out.Put("other-version", mark.substr(0, mark.size() - 1) + "2\nend\n");
  out.Put("nul-in-mark", std::string(mark.data(), 3) + std::string(1, '\0') + mark.substr(4) + "\nend\n");
}

void Catia(const SeedFolder& out) {
  static const char* const kinds[] = {"SOLIDE", "VOLUME", "FACE", "WIRE", "POINT", "BODY", nullptr};
  const std::string model = kqbox::Write(kqcatia::kFormat, Model(kinds, "hp"));
  out.Put("model", model);
  out.PutCuts("model", model, LineCuts(model));
  kqbox::Container written;  // as the translator's writer makes it
  written.fields = {{"author", ""}, {"model", "GENCATIA OUTPUT"}, {"version", "4.19"}};
  written.blocks = {"shared"};
  written.parts = {{"SOLIDE", 0, "", {0}, "a"}, {"FACE", 0, "", {0}, "b"}, {"POINT", 0, "", {}, ""}};
  out.Put("writer", kqbox::Write(kqcatia::kFormat, written));
  out.Put("proe-part", kqbox::Write(kqproe::kPartFormat, written));
  PartLines(out, kqcatia::kFormat.mark, "SOLIDE", "h");
}

void Proe(const SeedFolder& out) {
  static const char* const kinds[] = {"SOLID", "SHEET", "WIRE", "POINT", "BODY", nullptr};
  const std::string part = kqbox::Write(kqproe::kPartFormat, Model(kinds, "bn"));
  out.Put("part", part);
  out.PutCuts("part", part, LineCuts(part));
  PartLines(out, kqproe::kPartFormat.mark, "SOLID", "b");

  kqbox::Container assembly;
  assembly.fields = {{"name", "top"}, {"units", "mm"}};
  assembly.components = {{"", "a.prt"},
                         {"i", "B.PRT"},
                         {"", "a.prt"},           // twice
                         {"", "A.prt"},           // again in other case
                         {"", "d e.prt"},         // a blank inside
                         {"", "top.asm"},         // itself
                         {"", "inner.asm"},
                         {"ii", "\xC3\xA9t\xC3\xA9.prt"},
                         {"", ".."},
                         {"", "."},
                         {"", "a\\b.prt"},
                         {"", "c:x.prt"},
                         {"", "/etc/x"},
                         {"", " "},
                         {"", "\xFF\xFE.prt"},    // not UTF-8
                         {"", "a\rb.prt"},
                         {"", std::string(kqbox::kMaxComponentName, 'n')},
                         {"", std::string(kqbox::kMaxComponentName + 1, 'n')}};
  const std::string text = kqbox::Write(kqproe::kAssemblyFormat, assembly);
  out.Put("assembly", text);
  out.PutCuts("assembly", text, LineCuts(text));
  const std::string head = std::string(kqproe::kAssemblyFormat.mark) + "\n", end = "end\n";
  out.Put("assembly-empty", head + end);
  out.Put("assembly-empty-name", head + "component - \ncomponent i \n" + end);
  out.Put("assembly-no-flags", head + "component x.prt\ncomponent\ncomponent  x.prt\n" + end);
  out.Put("assembly-bad-flags", head + "component b x.prt\ncomponent I x.prt\ncomponent -i x.prt\n" + end);
  out.Put("assembly-parts", head + "shared 1\nx\npart SOLID 0 - 0 1\na\n" + end);
  out.Put("assembly-field-late", head + "component - a.prt\nfield late v\n" + end);
  out.Put("assembly-words", head + "component - a b c d e f g h i j k l\n" + end);
  std::string many;
  for (int i = 0; i < 3000; ++i) many += "component - p" + std::to_string(i) + ".prt\n";
  out.Put("assembly-many", head + many + end);
  out.Put("assembly-long-name", head + "component - " + std::string(60000, 'n') + "\n" + end);
  out.Put("assembly-as-part", std::string(kqproe::kPartFormat.mark) + "\ncomponent - a.prt\n" + end);
  out.Put("catia-model", std::string(kqcatia::kFormat.mark) + "\n" + end);
}

}  // namespace

bool MakeSeeds(const std::string& target, const SeedFolder& folder) {
  if (target == "catia_container") Catia(folder);
  else if (target == "proe_container") Proe(folder);
  else return false;
  return true;
}
