// Reading, writing and the reference graph of the IGES core.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ByteSpan.h"
#include "IgesModel.h"
#include "IgesPayload.h"
#include "IgesSamples.h"

using namespace iges;
using igestest::Compose;
using igestest::Dump;
using igestest::H;
using igestest::RawFile;
using igestest::Style;

namespace {

File Read(const std::string& text) {
  File f;
  Error e;
  EXPECT_EQ(Status::Ok, ReadFile(text, f, &e)) << StatusName(e.status) << ": " << e.what << " at line " << e.line;
  return f;
}

std::string Write(const File& f, LineEnd lineEnd = LineEnd::LF) {
  std::string out;
  Error e;
  EXPECT_EQ(Status::Ok, WriteFile(f, lineEnd, out, &e)) << StatusName(e.status) << ": " << e.what;
  return out;
}

std::vector<std::string> Lines(const std::string& text, const std::string& eol) {
  std::vector<std::string> lines;
  size_t from = 0;
  while (from < text.size()) {
    size_t to = text.find(eol, from);
    if (to == std::string::npos) {
      lines.push_back(text.substr(from));
      break;
    }
    lines.push_back(text.substr(from, to - from));
    from = to + eol.size();
  }
  return lines;
}

std::vector<uint32_t> V(std::initializer_list<uint32_t> list) { return list; }

}  // namespace

TEST(IgesRead, FilesOfOtherSystemsReadAlike) {
  const RawFile raw = igestest::Sample();
  File base = Read(Compose(raw, Style()));

  // What the sample says, read from the plainest layout.
  EXPECT_EQ("A sample written by the tests, in the manner of another system.\nSecond line.", base.start);
  const Global& g = base.global;
  EXPECT_EQ(',', g.parameterDelimiter);
  EXPECT_EQ("Sender CAD 7.1", g.nativeSystem);
  EXPECT_EQ("Receiver", g.receivingProduct);
  EXPECT_EQ(7, g.singleDigits);
  EXPECT_EQ(2, g.unitFlag);
  EXPECT_EQ("MM", g.unitName);
  EXPECT_DOUBLE_EQ(0.5, g.maxLineWeight);
  EXPECT_DOUBLE_EQ(1e-6, g.resolution);
  EXPECT_EQ("20240131.101112", g.date);
  EXPECT_EQ("Ann O'Hara, Dept. 5;6", g.author);
  EXPECT_EQ("Works, Ltd; Unit 4/5!", g.organization);
  EXPECT_EQ(11, g.version);
  EXPECT_EQ("AP214", g.applicationProtocol);
  ASSERT_EQ(8u, base.entities.size());
  const Entity& line = base.entities[2];
  EXPECT_EQ(110, line.type);
  EXPECT_EQ(1u, line.color.entity);      // -1: the colour definition D1
  EXPECT_EQ(2u, line.transform.entity);  // 3: the matrix D3
  EXPECT_EQ(7, line.level.number);
  EXPECT_EQ(0u, line.level.entity);
  EXPECT_EQ(2, line.lineFont.number);
  EXPECT_EQ("EDGE", line.label);
  EXPECT_EQ(12, line.subscript);
  EXPECT_EQ(2, line.status.subordinate);
  double v = 0;
  ASSERT_TRUE(line.params.at(3).AsReal(&v));
  EXPECT_DOUBLE_EQ(1.5e-3, v);
  EXPECT_EQ("Sea green", base.entities[0].params.at(3).text);
  // The unknown type keeps its parameters as written; only its directory
  // view names an entity.
  const Entity& unknown = base.entities[4];
  ASSERT_EQ(5u, unknown.params.size());
  EXPECT_EQ(Param::Kind::Integer, unknown.params[1].kind);
  EXPECT_EQ("7", unknown.params[1].text);
  EXPECT_EQ("x,y;z", unknown.params[2].text);
  EXPECT_EQ(Param::Kind::Empty, unknown.params[4].kind);
  EXPECT_EQ(4u, unknown.view.entity);
  // Known layouts name their members.
  const Entity& composite = base.entities[5];
  ASSERT_EQ(3u, composite.params.size());
  EXPECT_EQ(Param::Kind::Pointer, composite.params[1].kind);
  EXPECT_EQ(3u, composite.params[1].entity);
  EXPECT_EQ(7u, composite.params[2].entity);
  EXPECT_EQ(1, base.entities[7].status.blank);

  struct Case { const char* name; Style style; } cases[] = {
      {"CR LF", [] { Style s; s.lineEnd = "\r\n"; return s; }()},
      {"CR", [] { Style s; s.lineEnd = "\r"; return s; }()},
      {"no line ends", [] { Style s; s.lineEnd = ""; return s; }()},
      {"own delimiters", [] { Style s; s.parameter = '/'; s.record = '!'; return s; }()},
      {"other delimiters", [] { Style s; s.parameter = '|'; s.record = '#'; s.lineEnd = "\r\n"; return s; }()},
      {"empty delimiter fields", [] { Style s; s.emptyDelimiterFields = true; return s; }()},
      {"zero-padded numbers", [] { Style s; s.zeroPadded = true; return s; }()},
      {"trimmed records", [] { Style s; s.leftSequence = true; return s; }()},
      {"lower case", [] { Style s; s.lowerCase = true; return s; }()},
      {"blanks after delimiters", [] { Style s; s.blankAfterDelimiter = true; return s; }()},
      {"strings split over lines", [] { Style s; s.splitStrings = true; s.parameter = ';'; s.record = ','; return s; }()},
  };
  const std::string expected = Dump(base);
  for (const Case& c : cases) {
    File f = Read(Compose(raw, c.style));
    EXPECT_EQ(c.style.parameter, f.global.parameterDelimiter) << c.name;
    EXPECT_EQ(c.style.record, f.global.recordDelimiter) << c.name;
    EXPECT_EQ(expected, Dump(f)) << c.name;
  }
}

TEST(IgesRead, KnownLayoutsNameTheirPointers) {
  // Four points (D1 to D7) to point at, then the entity of the case (D9):
  // which of its parameters are pointers, with the associativity and
  // property lists after its own.
  std::vector<std::string> bspline = {"1", "1", "0", "0", "1", "0", "0.", "0.", "1.", "1.", "1.", "1."};
  for (int i = 0; i < 11; ++i) bspline.push_back("0.");
  std::vector<std::string> bsurface = {"1", "1", "1", "1", "0", "0", "1", "0", "0"};
  for (int i = 0; i < 28; ++i) bsurface.push_back("0.");
  std::vector<std::string> spline = {"3", "1", "3", "1"}, spSurface = {"3", "1", "1", "1"};
  spline.resize(4 + 2 + 12 + 12, "0.");
  spSurface.resize(4 + 2 + 2 + 48 * 4, "0.");  // one patch, written as (M+1)(N+1) patches
  auto plus = [](std::vector<std::string> v, std::initializer_list<const char*> more) {
    v.insert(v.end(), more.begin(), more.end());
    return v;
  };
  struct Case { int type, form; std::vector<std::string> params; std::vector<size_t> pointers; } cases[] = {
      {100, 0, {"0.", "0.", "0.", "1.", "0.", "0.", "1."}, {}},
      {102, 0, {"2", "1", "-3"}, {1, 2}},
      {104, 1, {"1.", "0.", "1.", "0.", "0.", "-1.", "0.", "1.", "0.", "0.", "1.", "1", "5"}, {12}},
      {106, 1, {"1", "2", "0.", "1.", "2.", "3.", "4.", "1", "3"}, {8}},
      {106, 2, {"2", "1", "0.", "0.", "0.", "0", "1", "5"}, {7}},
      {108, 1, {"0.", "0.", "1.", "0.", "3", "0.", "0.", "0.", "1."}, {4}},
      {110, 0, {"0.", "0.", "0.", "1.", "1.", "1.", "0", "1", "7"}, {8}},
      {112, 0, plus(spline, {"1", "3"}), {31}},
      {114, 0, plus(spSurface, {"1", "3"}), {201}},
      {116, 0, {"1.", "2.", "3.", "5"}, {3}},
      {118, 0, {"1", "3", "0", "0"}, {0, 1}},
      {120, 0, {"1", "3", "0.", "1."}, {0, 1}},
      {122, 0, {"1", "0.", "0.", "1."}, {0}},
      {123, 0, {"0.", "0.", "1.", "1", "1"}, {4}},
      {124, 0, {"1.", "0.", "0.", "0.", "0.", "1.", "0.", "0.", "0.", "0.", "1.", "0.", "1", "3"}, {13}},
      {126, 0, plus(bspline, {"1", "3"}), {24}},
      {128, 0, plus(bsurface, {"1", "3"}), {38}},
      {140, 0, {"0.", "0.", "1.", "2.", "5"}, {4}},
      {141, 0, {"0", "1", "1", "2", "3", "1", "1", "5", "7", "1", "0"}, {2, 4, 7, 8}},
      {142, 0, {"0", "1", "3", "5", "1"}, {1, 2, 3}},
      {143, 0, {"0", "1", "2", "3", "5"}, {1, 3, 4}},
      {144, 0, {"1", "1", "2", "3", "5", "7"}, {0, 3, 4, 5}},
      {186, 0, {"1", "1", "1", "3", "0"}, {0, 3}},
      {190, 0, {"1", "3"}, {0, 1}},
      {190, 1, {"1", "3", "5"}, {0, 1, 2}},
      {192, 0, {"1", "3", "2.", "1", "5"}, {0, 1, 4}},
      {192, 1, {"1", "3", "2.", "5"}, {0, 1, 3}},
      {194, 1, {"1", "3", "2.", "0.5", "5"}, {0, 1, 4}},
      {196, 0, {"1", "2."}, {0}},
      {196, 1, {"1", "2.", "3", "5"}, {0, 2, 3}},
      {198, 1, {"1", "3", "2.", "1.", "5"}, {0, 1, 4}},
      {212, 0, {"1", "2", "1.", "1.", "-3", "0.", "0.", "0", "0", "0.", "0.", "0.", H("ab"), "1", "5"}, {4, 14}},
      {212, 0, {"2", "1", "1.", "1.", "1", "0.", "0.", "0", "0", "0.", "0.", "0.", H("a"),  // a font code
                "1", "1.", "1.", "-5", "0.", "0.", "0", "0", "0.", "0.", "0.", H("b")}, {16}},
      {308, 0, {"0", H("SUB, 1"), "2", "1", "3"}, {3, 4}},
      {314, 0, {"1.", "2.", "3.", H("red"), "1", "3"}, {5}},
      {402, 1, {"2", "1", "3"}, {1, 2}},
      {408, 0, {"1", "10.", "0.", "0.", "2."}, {0}},
      {402, 7, {"1", "3", "0", "1", "5"}, {1, 4}},
      {402, 14, {"1", "3"}, {1}},
      {402, 15, {"1", "3"}, {1}},
      {402, 5, {"1", "1", "0.", "0.", "0.", "3", "2", "5"}, {1, 5, 7}},
      {402, 9, {"1", "2", "1", "3", "5"}, {2, 3, 4}},
      {402, 3, {"1", "1", "3", "5"}, {}},  // a form whose layout is not known
      {406, 15, {"1", H("name"), "0", "1", "3"}, {4}},
      {502, 1, {"1", "0.", "0.", "0.", "1", "3"}, {5}},
      {504, 1, {"1", "1", "3", "1", "3", "2"}, {1, 2, 4}},
      {508, 1, {"1", "0", "1", "1", "1", "1", "0", "3"}, {2, 7}},
      {510, 1, {"1", "2", "1", "3", "5"}, {0, 3, 4}},
      {514, 1, {"2", "1", "1", "3", "0"}, {1, 3}},
      {5001, 0, {"1", "3"}, {}},
  };
  for (const Case& c : cases) {
    RawFile raw;
    raw.start = {"layout"};
    raw.global = {H("x")};
    for (int k = 0; k < 4; ++k) {
      igestest::RawEntity point;
      point.type = 116;
      point.params = {"0.", "0.", "0."};
      raw.entities.push_back(point);
    }
    igestest::RawEntity e;
    e.type = c.type;
    e.form = c.form;
    e.params = c.params;
    raw.entities.push_back(e);
    File f = Read(Compose(raw, Style()));
    if (f.entities.size() != 5) {
      ADD_FAILURE() << c.type << "/" << c.form;
      continue;
    }
    const Entity& read = f.entities[4];
    ASSERT_EQ(c.params.size(), read.params.size()) << c.type << "/" << c.form;
    std::vector<size_t> pointers;
    for (size_t k = 0; k < read.params.size(); ++k)
      if (read.params[k].kind == Param::Kind::Pointer) pointers.push_back(k);
    EXPECT_EQ(c.pointers, pointers) << c.type << "/" << c.form;
    for (size_t k : pointers) {
      long long v = std::stoll(c.params[k]);
      EXPECT_EQ(uint32_t((std::llabs(v) - 1) / 2 + 1), read.params[k].entity) << c.type << "/" << c.form << " " << k;
      EXPECT_EQ(v < 0, read.params[k].negated) << c.type << "/" << c.form << " " << k;
    }
  }
}

TEST(IgesRead, LongStringsAndManyParametersSpanRecords) {
  RawFile raw = igestest::Sample();
  std::string longText;
  for (int i = 0; i < 30; ++i) longText += "part " + std::to_string(i) + ", ";
  raw.global[18] = H(longText);  // author, over several global records
  igestest::RawEntity& composite = raw.entities[5];
  composite.params = {"40"};
  for (int i = 0; i < 40; ++i) composite.params.push_back(i % 2 ? "13" : "5");
  raw.entities[4].params.push_back(H(longText + longText));
  for (bool split : {false, true}) {
    Style style;
    style.splitStrings = split;
    File f = Read(Compose(raw, style));
    EXPECT_EQ(longText, f.global.author);
    ASSERT_EQ(41u, f.entities[5].params.size());
    EXPECT_EQ(7u, f.entities[5].params[40].entity);
    EXPECT_EQ(longText + longText, f.entities[4].params.back().text);
  }
}

TEST(IgesWrite, WrittenFilesReadBackAlike) {
  File f = Read(Compose(igestest::Sample(), Style()));
  // Every directory field and kind of parameter, with texts that hold the
  // delimiters and wrap.
  Entity& e = f.entities[6];
  e.structure = DirectoryRef::To(0);
  e.labelDisplay = DirectoryRef::To(7);
  e.lineWeight = 4;
  e.status = {1, 3, 4, 5};
  e.label = "ARC 1";
  e.subscript = -7;
  f.entities[3].params[3] = Param::Ref(0);
  f.entities[3].params[3].negated = true;
  std::string wide(150, 'w');
  wide[70] = ',';
  wide[71] = ';';
  f.entities[4].params.push_back(Param::Str(wide));
  f.entities[4].params.push_back(Param::Real(-1.25e-300));
  f.global.preprocessorVersion = std::string(100, 'v') + ";,";

  for (LineEnd lineEnd : {LineEnd::LF, LineEnd::CRLF}) {
    for (char delimiter : {',', '/'}) {
      File model = f;
      model.global.parameterDelimiter = delimiter;
      model.global.recordDelimiter = delimiter == ',' ? ';' : '!';
      std::string text = Write(model, lineEnd);
      const std::string eol = lineEnd == LineEnd::LF ? "\n" : "\r\n";
      ASSERT_EQ(eol, text.substr(text.size() - eol.size()));
      if (lineEnd == LineEnd::LF) {
        EXPECT_EQ(std::string::npos, text.find('\r'));
      }
      File back = Read(text);
      EXPECT_EQ(Dump(model), Dump(back));
      EXPECT_EQ(text, Write(back, lineEnd));  // written again, byte for byte the same

      // The records: 80 columns, letters and counts, parameter lines wrapped
      // at 64 with the directory pointer in 66-72.
      std::vector<std::string> lines = Lines(text, eol);
      long counts[5] = {};
      for (const std::string& r : lines) {
        ASSERT_EQ(80u, r.size()) << r;
        size_t k = std::string("SGDPT").find(r[72]);
        ASSERT_NE(std::string::npos, k) << r;
        EXPECT_EQ(++counts[k], std::stol(r.substr(73))) << r;
        if (r[72] == 'P') {
          EXPECT_EQ(' ', r[64]) << r;
          long back = std::stol(r.substr(65, 7));
          EXPECT_EQ(1, back % 2) << r;
        }
      }
      char expectedT[40];
      std::snprintf(expectedT, sizeof expectedT, "S%7ldG%7ldD%7ldP%7ld", counts[0], counts[1], counts[2], counts[3]);
      EXPECT_EQ(expectedT, lines.back().substr(0, 32));
      EXPECT_EQ(1, counts[4]);
      EXPECT_EQ(2 * long(model.entities.size()), counts[2]);
      // Directory field 2 and 14 place each entity's parameter lines.
      for (size_t i = 0; i < model.entities.size(); ++i) {
        const std::string& d1 = lines[size_t(counts[0] + counts[1]) + 2 * i];
        const std::string& d2 = lines[size_t(counts[0] + counts[1]) + 2 * i + 1];
        long first = std::stol(d1.substr(8, 8)), n = std::stol(d2.substr(24, 8));
        for (long k = first; k < first + n; ++k) {
          const std::string& p = lines[size_t(counts[0] + counts[1] + counts[2] + k - 1)];
          EXPECT_EQ(long(2 * i + 1), std::stol(p.substr(65, 7))) << p;
        }
      }
    }
  }
}

TEST(IgesWrite, GlobalFieldsAndStartSection) {
  File f;
  f.start = "first line\n\n" + std::string(72, 's');
  Global& g = f.global;
  g.sendingProduct = "part 7";
  g.fileName = "C:\\out\\part 7.igs";
  g.nativeSystem = "Quarlin";
  g.preprocessorVersion = "2.1";
  g.integerBits = 64;
  g.singleMaxPower = 37;
  g.singleDigits = 5;
  g.doubleMaxPower = 307;
  g.doubleDigits = 14;
  g.receivingProduct = "Unknown";
  g.modelScale = 2.5;
  g.unitFlag = 11;
  g.unitName = "UIN";
  g.lineWeightGradations = 8;
  g.maxLineWeight = 0.02;
  g.date = "20260102.030405";
  g.resolution = 1e-7;
  g.maxCoordinate = 1234.5;
  g.author = "Author";
  g.organization = "Title";
  g.version = 11;
  g.draftingStandard = 3;
  g.modifiedDate = "20260101.000000";
  g.applicationProtocol = "";
  std::string text = Write(f, LineEnd::CRLF);
  File back = Read(text);
  EXPECT_EQ(Dump(f), Dump(back));
  EXPECT_EQ(f.start, back.start);
  EXPECT_EQ(0u, back.entities.size());
  // The first global record as a reader of the format expects it: no
  // parameter split between records.
  std::vector<std::string> lines = Lines(text, "\r\n");
  ASSERT_EQ('G', lines.at(3)[72]);
  EXPECT_EQ("1H,,1H;,6Hpart 7,17HC:\\out\\part 7.igs,7HQuarlin,3H2.1,64,37,5,307,14," + std::string(3, ' ') + "G      1",
            lines[3]);
  EXPECT_EQ("7HUnknown,", lines[4].substr(0, 10));
}

TEST(IgesWrite, RefusesWhatTheFormatCannotHold) {
  const File sample = Read(Compose(igestest::Sample(), Style()));
  struct Case { const char* name; void (*change)(File&); Status status; } cases[] = {
      {"digit delimiter", [](File& f) { f.global.parameterDelimiter = '1'; }, Status::BadGlobal},
      {"blank delimiter", [](File& f) { f.global.recordDelimiter = ' '; }, Status::BadGlobal},
      {"one delimiter twice", [](File& f) { f.global.recordDelimiter = ','; }, Status::BadGlobal},
      {"line break in a global text", [](File& f) { f.global.author = "a\nb"; }, Status::BadGlobal},
      {"endless real", [](File& f) { f.global.modelScale = 1.0 / 0.0; }, Status::BadGlobal},
      {"line break in a string", [](File& f) { f.entities[0].params[3] = Param::Str("a\r"); }, Status::BadParameters},
      {"no integer", [](File& f) { f.entities[4].params[0].text = "3.5"; }, Status::BadParameters},
      {"no number", [](File& f) { f.entities[4].params[3].text = "1,5"; }, Status::BadParameters},
      {"pointer past the end", [](File& f) { f.entities[5].params[1] = Param::Ref(8); }, Status::BadPointer},
      {"directory pointer past the end", [](File& f) { f.entities[2].view = DirectoryRef::To(99); }, Status::BadPointer},
      {"number where a pointer goes", [](File& f) { f.entities[2].transform = DirectoryRef::Number(3); }, Status::BadDirectory},
      {"negative level number", [](File& f) { f.entities[2].level = DirectoryRef::Number(-3); }, Status::BadDirectory},
      {"long label", [](File& f) { f.entities[2].label = "NINECHARS"; }, Status::BadDirectory},
      {"status part above 99", [](File& f) { f.entities[2].status.use = 100; }, Status::BadDirectory},
      {"wide form number", [](File& f) { f.entities[2].form = 123456789; }, Status::BadDirectory},
  };
  for (const Case& c : cases) {
    File f = sample;
    c.change(f);
    std::string out = "x";
    Error e;
    EXPECT_EQ(c.status, WriteFile(f, LineEnd::LF, out, &e)) << c.name;
    EXPECT_TRUE(out.empty()) << c.name;
    EXPECT_FALSE(e.what.empty()) << c.name;
  }
}

TEST(IgesText, RealsAndUnits) {
  struct Real { double value; const char* text; } reals[] = {
      {1.0, "1."}, {0.001, "0.001"}, {1e-6, "1.E-06"}, {-2.5, "-2.5"}, {1e300, "1.E+300"}, {0.1 + 0.2, "0.30000000000000004"},
  };
  for (const Real& r : reals) {
    EXPECT_EQ(r.text, FormatReal(r.value));
    double back = 0;
    EXPECT_TRUE(Param::Real(r.value).AsReal(&back));
    EXPECT_EQ(r.value, back) << r.text;
  }
  for (const char* text : {"1.5D3", "1.5d3", "+2.E-1", ".5", "7E2"}) {
    Param p;
    p.kind = Param::Kind::Real;
    p.text = text;
    double v = 0;
    EXPECT_TRUE(p.AsReal(&v)) << text;
  }
  struct Unit { const char* name; int32_t flag; const char* standard; } units[] = {
      {"INCH", 1, "INCH"}, {"in", 1, "INCH"}, {"MM", 2, "MM"}, {"FT", 4, "FT"}, {"MI", 5, "MI"}, {"m", 6, "M"},
      {"KM", 7, "KM"},     {"MIL", 8, "MIL"}, {"UM", 9, "UM"}, {"CM", 10, "CM"}, {"Uin", 11, "UIN"}, {"yard", 0, ""},
  };
  for (const Unit& u : units) {
    EXPECT_EQ(u.flag, UnitFlagForName(u.name)) << u.name;
    EXPECT_STREQ(u.standard, UnitNameForFlag(u.flag)) << u.name;
  }
}

TEST(IgesGraph, RootsAndWhatTheyReach) {
  File f = Read(Compose(igestest::SolidSample(), Style()));
  ASSERT_EQ(19u, f.entities.size());
  // Physically dependent entities (01) are never roots; a logically
  // dependent one (02) is.
  EXPECT_EQ(V({9, 10, 11, 12, 13, 14, 15, 16, 17}), Roots(f));
  // An entity nothing references is a root whatever its switch: the solid
  // marked dependent too; the point an unknown type's integer could name
  // is not one.
  igestest::RawFile dependent = igestest::SolidSample();
  dependent.entities[9].status = "00010000";
  dependent.entities[13].status = "00010000";
  dependent.entities[15].params = {"29", "3"};
  dependent.entities[14].status = "01010000";
  EXPECT_EQ(V({9, 10, 11, 12, 15, 16, 17}), Roots(Read(Compose(dependent, Style()))));
  // The solid: shell, face, surface with its location and normal, loop,
  // edges, their curve and the vertex list both edge ends share, and the
  // colour of its directory entry; each once.
  EXPECT_EQ(V({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), Closure(f, 9));
  // An unknown entity reaches its matrix, not the point its integer 27
  // happens to name.
  EXPECT_EQ(V({15, 17}), Closure(f, 15));
  // The group's members point back to it; the line names its property.
  EXPECT_EQ(V({12, 13, 16, 18}), Closure(f, 16));
  EXPECT_EQ(V({12, 13, 16, 18}), Closure(f, 12));
  EXPECT_EQ(V({4, 5, 6, 11}), Closure(f, 11));
  std::vector<uint32_t> refs;
  References(f.entities[9], refs);
  EXPECT_EQ(V({10, 8}), refs);  // the colour, then the shell

  std::vector<RootClosure> split = SplitClosures(f, {9, 11, 16, 12, 4});
  ASSERT_EQ(5u, split.size());
  EXPECT_EQ(V({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), split[0].entities);
  EXPECT_TRUE(split[0].shared.empty());
  EXPECT_EQ(V({11}), split[1].entities);  // the surface is the solid's
  EXPECT_EQ(V({6}), split[1].shared);
  EXPECT_EQ(V({12, 13, 16, 18}), split[2].entities);
  EXPECT_TRUE(split[3].entities.empty());  // reached by the group before
  EXPECT_EQ(V({12}), split[3].shared);
  EXPECT_EQ(V({4}), split[4].shared);
}

TEST(IgesGraph, ASubsetStandsAlone) {
  File f = Read(Compose(igestest::SolidSample(), Style()));
  File part;
  std::vector<uint32_t> solid = Closure(f, 9);
  std::reverse(solid.begin(), solid.end());
  ASSERT_TRUE(Subset(f, solid, part));
  File back = Read(Write(part));
  ASSERT_EQ(11u, back.entities.size());
  EXPECT_EQ(186, back.entities[1].type);
  EXPECT_EQ(1u, back.entities[1].color.entity);      // the colour, now first
  EXPECT_EQ(3u, back.entities[1].params[0].entity);  // the shell, now third
  EXPECT_EQ(V({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), Closure(back, 1));
  EXPECT_EQ(f.global.author, back.global.author);

  File none;
  EXPECT_FALSE(Subset(f, {9, 8}, none));    // the shell names its face, left out
  EXPECT_FALSE(Subset(f, {10, 10}, none));  // twice
  EXPECT_FALSE(Subset(f, {19}, none));      // no such entity
  EXPECT_TRUE(Subset(f, {10, 17}, none));
}

namespace {

// The sample with one change, composed plainly.
std::string Changed(void (*change)(RawFile&)) {
  RawFile raw = igestest::Sample();
  change(raw);
  return Compose(raw, Style());
}

std::string ReplaceLine(std::string text, size_t index, const std::string& line) {
  size_t from = 0;
  for (size_t k = 0; k < index; ++k) from = text.find('\n', from) + 1;
  return text.replace(from, text.find('\n', from) - from, line);
}

}  // namespace

TEST(IgesRead, DamagedFilesGiveAClearError) {
  const std::string good = Compose(igestest::Sample(), Style());
  const std::vector<std::string> lines = Lines(good, "\n");
  auto first = [&](char letter) {
    size_t k = 0;
    while (lines[k][72] != letter) ++k;
    return k;
  };
  const size_t d0 = first('D'), p0 = first('P');
  auto recordOf = [&](size_t entity) {  // first parameter record of an entity
    size_t k = p0;
    while (std::stol(lines[k].substr(65, 7)) != long(2 * entity + 1)) ++k;
    return k;
  };
  auto line = [&](size_t k) { return lines[k]; };
  auto edit = [&](size_t k, size_t column, const std::string& with) {
    std::string r = lines[k];
    r.replace(column - 1, with.size(), with);
    return ReplaceLine(good, k, r);
  };
  struct Case { const char* name; std::string text; Status status; size_t line; } cases[] = {
      {"empty", "", Status::BadRecord, 0},
      {"blank lines only", "\n   \n\n", Status::BadRecord, 0},
      {"not the format", "ISO-10303-21;\nHEADER;\n", Status::BadRecord, 1},
      {"cut before the end", good.substr(0, good.rfind('\n', good.size() - 2) + 1), Status::MissingTerminate, 0},
      {"cut inside a record", good.substr(0, good.find('\n', good.size() / 2) + 31), Status::BadRecord, 0},
      {"compressed", edit(0, 73, "C"), Status::Unsupported, 1},
      {"no section letter", edit(3, 73, " "), Status::BadRecord, 4},
      {"section out of order", ReplaceLine(good, 1, line(d0)), Status::BadRecord, 3},
      {"text after the end", good + line(0) + "\n", Status::BadRecord, lines.size() + 1},
      {"sequence number skips", edit(d0 + 2, 74, "      4"), Status::BadSequence, d0 + 3},
      {"sequence number not a number", edit(1, 74, "     x2"), Status::BadSequence, 2},
      {"terminate counts", edit(lines.size() - 1, 17, "D     15"), Status::BadTerminate, lines.size()},
      {"terminate letters", edit(lines.size() - 1, 9, "X"), Status::BadTerminate, lines.size()},
      {"global delimiter is a digit", edit(2, 1, "1H5"), Status::BadGlobal, 3},
      {"global string runs past the end", Changed([](RawFile& r) { r.global[20] = "999999999999H"; }), Status::BadGlobal, 5},
      {"global number field holds text", Changed([](RawFile& r) { r.global[11] = H("MM"); }), Status::BadGlobal, 4},
      {"global not a number", Changed([](RawFile& r) { r.global[4] = "3 2"; }), Status::BadGlobal, 3},
      {"directory field not a number", edit(d0 + 4, 17, "   x"), Status::BadDirectory, d0 + 5},
      {"status number with a letter", edit(d0, 65, "0000A000"), Status::BadDirectory, d0 + 1},
      {"directory lines disagree on the type", edit(d0 + 1, 1, "     111"), Status::BadDirectory, d0 + 2},
      {"directory pointer even", Changed([](RawFile& r) { r.entities[2].transform = 4; }), Status::BadPointer, d0 + 5},
      {"directory pointer out of range", Changed([](RawFile& r) { r.entities[2].color = -17; }), Status::BadPointer, d0 + 6},
      {"negative view", Changed([](RawFile& r) { r.entities[3].view = -5; }), Status::BadDirectory, d0 + 7},
      {"parameter data pointer out of range", edit(d0 + 2, 9, "     999"), Status::BadDirectory, d0 + 3},
      {"parameter record of another entity", edit(d0 + 2, 9, "       1"), Status::BadParameters, 0},
      {"parameter pointer even", Changed([](RawFile& r) { r.entities[5].params[2] = "12"; }), Status::BadPointer, 0},
      {"parameter pointer out of range", Changed([](RawFile& r) { r.entities[5].params[2] = "-99"; }), Status::BadPointer, 0},
      {"pointer that is no integer", Changed([](RawFile& r) { r.entities[5].params[2] = "13."; }), Status::BadParameters, 0},
      {"count past the parameters", Changed([](RawFile& r) { r.entities[5].params[0] = "5"; }), Status::BadParameters, 0},
      {"parameters after the lists", Changed([](RawFile& r) { r.entities[3].params.insert(r.entities[3].params.end(), {"0", "0", "1"}); }), Status::BadParameters, 0},
      {"no record delimiter", ReplaceLine(good, recordOf(1), [&] { std::string r = lines[recordOf(1)]; r[r.find(';')] = ' '; return r; }()), Status::BadParameters, recordOf(1) + 1},
      {"not a number", Changed([](RawFile& r) { r.entities[1].params[2] = "1.2.3"; }), Status::BadParameters, 0},
      {"string runs past the end", Changed([](RawFile& r) { r.entities[0].params[3] = "99HSea green"; }), Status::BadParameters, 0},
      {"fault on a second parameter record", Changed([](RawFile& r) { r.entities[4].params.push_back(H(std::string(70, 'x'))); r.entities[4].params.push_back("1..2"); }), Status::BadParameters, recordOf(4) + 2},
      {"enormous string count", Changed([](RawFile& r) { r.entities[0].params[3] = "99999999999999999999H"; }), Status::BadParameters, 0},
      {"parameter data of another type", edit(p0, 1, "315"), Status::BadParameters, p0 + 1},
      {"copious data flag", Changed([](RawFile& r) { r.entities[3].type = 106; r.entities[3].params = {"4", "1", "0.", "0.", "0."}; }), Status::BadParameters, 0},
      {"composite curve of itself", Changed([](RawFile& r) { r.entities[5].params[2] = "11"; }), Status::ReferenceCycle, 0},
      {"matrix placed by itself", Changed([](RawFile& r) { r.entities[1].transform = 3; }), Status::ReferenceCycle, 0},
  };
  for (const Case& c : cases) {
    File f;
    Error e;
    EXPECT_EQ(c.status, ReadFile(c.text, f, &e)) << c.name << ": " << e.what;
    EXPECT_EQ(c.status, e.status) << c.name;
    if (c.status != Status::Ok) {
      EXPECT_FALSE(e.what.empty()) << c.name;
      EXPECT_TRUE(f.entities.empty()) << c.name;
    }
    if (c.line) {
      EXPECT_EQ(c.line, e.line) << c.name << ": " << e.what;
    }
  }
}

TEST(IgesRead, HeaderAloneLeavesTheEntitiesUnread) {
  RawFile raw = igestest::Sample();
  raw.entities[1].params[2] = "1.2.3";
  const std::string damaged = Compose(raw, Style());
  File f;
  Error e;
  ASSERT_EQ(Status::BadParameters, ReadFile(damaged, f, &e));
  ByteSpan span(reinterpret_cast<const uint8_t*>(damaged.data()), damaged.size());
  ASSERT_EQ(Status::Ok, ReadHeader(span, f, &e)) << e.what;
  EXPECT_EQ("Sender CAD 7.1", f.global.nativeSystem);
  EXPECT_EQ("Ann O'Hara, Dept. 5;6", f.global.author);
  EXPECT_EQ("Works, Ltd; Unit 4/5!", f.global.organization);
  EXPECT_EQ("Second line.", f.start.substr(f.start.find('\n') + 1));
  EXPECT_TRUE(f.entities.empty());
  // Only the header need be there; it must still be sound.
  std::string header = damaged.substr(0, damaged.find("D      1"));
  header.erase(header.rfind('\n') + 1);
  struct Case { std::string text; Status status; } cases[] = {
      {header, Status::Ok},
      {header.substr(0, header.find('G')) , Status::BadRecord},
      {std::string(header).replace(header.find("H,,"), 3, "H, "), Status::BadGlobal},
      {header.substr(0, header.size() - 30), Status::BadRecord},
  };
  for (const Case& c : cases) {
    ByteSpan s(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size());
    EXPECT_EQ(c.status, ReadHeader(s, f, &e)) << e.what;
  }
}

TEST(IgesRead, LimitsBoundTheInput) {
  // The solid and, last, a text too long to be held in its parameter.
  RawFile solid = igestest::SolidSample();
  igestest::RawEntity note;
  note.type = 5001;
  note.params = {H(std::string(40, 'x')), "1.25"};
  solid.entities.push_back(note);
  const std::string text = Compose(solid, Style());
  size_t need = 0;  // what the parameters of all entities take
  for (const Entity& entity : Read(text).entities)
    for (const Param& p : entity.params) need += ParamBytes(p);
  struct Case { const char* name; Limits limits; Status status; } cases[] = {
      {"bytes", [] { Limits l; l.maxInputBytes = 1000; return l; }(), Status::TooLarge},
      {"lines", [] { Limits l; l.maxLines = 20; return l; }(), Status::TooLarge},
      {"parameters", [] { Limits l; l.maxParameters = 6; return l; }(), Status::TooLarge},
      {"parameter bytes", [&] { Limits l; l.maxParameterBytes = need - 1; return l; }(), Status::TooLarge},
      {"parameter bytes that fit", [&] { Limits l; l.maxParameterBytes = need; return l; }(), Status::Ok},
      {"depth", [] { Limits l; l.maxDepth = 5; return l; }(), Status::TooDeep},
      {"depth that fits", [] { Limits l; l.maxDepth = 8; return l; }(), Status::Ok},
  };
  for (const Case& c : cases) {
    File f;
    Error e;
    EXPECT_EQ(c.status, ReadFile(text, f, &e, c.limits)) << c.name << ": " << e.what;
  }
  {
    File f;
    Error e;
    ASSERT_EQ(Status::TooLarge, ReadFile(text, f, &e, cases[3].limits));
    EXPECT_EQ("entity D" + std::to_string(2 * solid.entities.size() - 1) + ": the parameters take more than " +
                  std::to_string(need - 1) + " bytes",
              e.what);
  }
  // A chain of matrices deeper than the default bound, with nothing
  // recursive to overrun on the way.
  RawFile chain = igestest::Sample();
  chain.entities.clear();
  for (int k = 0; k < 5000; ++k) {
    igestest::RawEntity m;
    m.type = 124;
    m.params = {"1.", "0.", "0.", "0.", "0.", "1.", "0.", "0.", "0.", "0.", "1.", "0."};
    m.transform = k + 1 < 5000 ? 2 * (k + 1) + 1 : 0;
    chain.entities.push_back(m);
  }
  File f;
  Error e;
  EXPECT_EQ(Status::TooDeep, ReadFile(Compose(chain, Style()), f, &e)) << e.what;
  chain.entities.back().transform = 1;
  EXPECT_EQ(Status::ReferenceCycle, ReadFile(Compose(chain, Style()), f, &e, [] { Limits l; l.maxDepth = 100000; return l; }())) << e.what;
}

TEST(IgesRead, PartRecordsAreBounded) {
  File model = Read(Compose(igestest::SolidSample(), Style()));
  std::string records;
  for (uint32_t k = 0; k < model.entities.size(); ++k) kqiges::AppendEntity(model, k, records);
  const std::vector<char> bytes(records.begin(), records.end());
  std::vector<kqiges::StoredEntity> read;
  ASSERT_TRUE(kqiges::ParseEntities(bytes, 0, read));
  ASSERT_EQ(model.entities.size(), read.size());
  EXPECT_EQ(model.entities[1].params, read[1].entity.params);
  read.clear();
  EXPECT_FALSE(kqiges::ParseEntities(bytes, 0, read, 1000));
  // One entity of 100000 empty parameters: a bound below what they take
  // refuses them.
  std::string many = "1 5001 0 0 0 0 0 0 n0 n0 n0 n0 n0 n0 n0 0 0: 100000";
  for (int k = 0; k < 100000; ++k) many += " E";
  many += '\n';
  read.clear();
  EXPECT_TRUE(kqiges::ParseEntities(std::vector<char>(many.begin(), many.end()), 0, read, 100000 * sizeof(Param) + 4096));
  read.clear();
  EXPECT_FALSE(kqiges::ParseEntities(std::vector<char>(many.begin(), many.end()), 0, read, 100000 * sizeof(Param) - 1));
}

TEST(IgesRead, PayloadHeadsReadBackAndOldOnesStillRead) {
  kqiges::Unit unit;
  unit.flag = 3;
  unit.name = "SHORT FT";
  unit.scale = 0.125;
  kqiges::Precision precision{3.9370078740157481e-09, 118.11};
  std::string text;
  kqiges::AppendPartHead(42, unit, precision, text);
  text += "records";
  std::vector<char> bytes(text.begin(), text.end());
  kqiges::PartHead head;
  size_t at = 0;
  ASSERT_TRUE(kqiges::ParsePartHead(bytes, head, at));
  EXPECT_EQ(42u, head.root);
  EXPECT_TRUE(head.hasUnit);
  EXPECT_EQ(3, head.unit.flag);
  EXPECT_EQ("SHORT FT", head.unit.name);
  EXPECT_EQ(0.125, head.unit.scale);
  EXPECT_TRUE(head.hasPrecision);
  EXPECT_EQ(precision.resolution, head.precision.resolution);
  EXPECT_EQ(precision.maxCoordinate, head.precision.maxCoordinate);
  EXPECT_EQ("records", text.substr(at));
  text.clear();
  kqiges::AppendSharedHead({3, 7, 4000000000u}, text);
  bytes.assign(text.begin(), text.end());
  std::vector<uint32_t> free;
  ASSERT_TRUE(kqiges::ParseSharedHead(bytes, free, at));
  EXPECT_EQ(V({3, 7, 4000000000u}), free);
  EXPECT_EQ(text.size(), at);

  // Heads written before units, free roots and precision were kept, and
  // damaged ones.
  struct Case {
    const char* text;
    bool part, ok;
    bool unit = false;
  } cases[] = {
      {"KQIGES-PART 1 5\n", true, true},
      {"KQIGES-PART 2 5\nunit 1 4:INCH 2:1.\n", true, true, true},
      {"KQIGES-PART 3 5\nunit 1 4:INCH 2:1.\n", true, false},  // no precision
      {"KQIGES-PART 3 5\nunit 1 4:INCH 2:1.\nmodel 6:1.E-06\n", true, false},
      {"KQIGES-PART 3 5\nunit 1 4:INCH 2:1.\nmodel 6:1.E-06 0:\n", true, false},
      {"KQIGES-PART 3 5\nunit 1 4:INCH 2:1.\nmodel 6:1.E999 2:0.\n", true, false},
      {"KQIGES-SHARED 1\n", false, true},
      {"KQIGES-SHARED 2\nfree 0\n", false, true},
      {"KQIGES-PART 3 5\n", true, false},
      {"KQIGES-PART 2 5\n", true, false},  // no unit
      {"KQIGES-PART 2 5\nunit 1 4:INCH 0:\n", true, false},
      {"KQIGES-PART 2 5\nunit 1 4:INCH 3:1.X\n", true, false},
      {"KQIGES-PART 2 5\nunit 1 9:INCH 2:1.\n", true, false},
      {"KQIGES-PART 2 5\nunit 99999999999 4:INCH 2:1.\n", true, false},
      {"KQIGES-PART 2 0\nunit 1 4:INCH 2:1.\n", true, false},
      {"KQIGES-SHARED 2\nfree 2 3\n", false, false},
      {"KQIGES-SHARED 2\nfree 1 0\n", false, false},
      {"KQIGES-SHARED 2\nfree 99999999 1\n", false, false},
      {"KQIGES-SHARED 2\n", false, false},
  };
  for (const Case& c : cases) {
    std::string t = c.text;
    bytes.assign(t.begin(), t.end());
    bool ok = c.part ? kqiges::ParsePartHead(bytes, head, at) : kqiges::ParseSharedHead(bytes, free, at);
    EXPECT_EQ(c.ok, ok) << c.text;
    if (!ok) continue;
    EXPECT_EQ(t.size(), at) << c.text;
    if (!c.part) continue;
    EXPECT_EQ(c.unit, head.hasUnit) << c.text;
    EXPECT_FALSE(head.hasPrecision) << c.text;
  }
}

TEST(IgesRead, EveryCutOrDamagedFileIsRefusedCleanly) {
  const std::string whole = Compose(igestest::Sample(), Style());
  for (size_t n = 0; n + 1 < whole.size(); ++n) {
    File f;
    EXPECT_NE(Status::Ok, ReadFile(whole.substr(0, n), f, nullptr)) << n;
  }
  // Single damaged bytes: any outcome but a crash; what reads, writes and
  // reads back the same.
  const char damage[] = {'\0', ',', ';', 'H', '1', '-', ' ', '\n', 'D', '\xFF'};
  for (size_t at = 0; at < whole.size(); at += 5) {
    for (char d : damage) {
      std::string bad = whole;
      bad[at] = d;
      File f;
      if (ReadFile(bad, f, nullptr) != Status::Ok) continue;
      std::string written;
      ASSERT_EQ(Status::Ok, WriteFile(f, LineEnd::LF, written, nullptr)) << at;
      File g;
      ASSERT_EQ(Status::Ok, ReadFile(written, g, nullptr)) << at;
      EXPECT_EQ(Dump(f), Dump(g)) << at;
    }
  }
}

TEST(IgesRead, ManyEntitiesRoundTrip) {
  File model = igestest::LargeModel(2003);
  std::string text = Write(model, LineEnd::CRLF);
  File back = Read(text);
  ASSERT_EQ(2003u, back.entities.size());
  EXPECT_EQ(Dump(model), Dump(back));
  ByteSpan span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  File again;
  EXPECT_EQ(Status::Ok, ReadFile(span, again, nullptr));
  EXPECT_EQ(1201u, Roots(back).size());  // three of every five, and the last edge list
}
