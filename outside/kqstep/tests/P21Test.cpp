// Reading and writing of exchange structures by the STEP stand-in's core.
#include "P21Model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string_view>

#include "MallocSeam.h"

using namespace p21;

namespace {

const char kSample[] =
    "ISO-10303-21;\n"
    "HEADER;\n"
    "/* a comment */\n"
    "FILE_DESCRIPTION(('two blocks'),'2;1');\n"
    "FILE_NAME('blocks.stp','2026-01-02T03:04:05',('Ann O''Hara'),('Works \\X\\E9t\\X2\\4E2D\\X0\\'),\n"
    "  'pre 1','Source CAD 9','');\n"
    "FILE_SCHEMA(('AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }'));\n"
    "ENDSEC;\n"
    "DATA;\n"
    "#10=(GEOMETRIC_REPRESENTATION_CONTEXT(3)GLOBAL_UNIT_ASSIGNED_CONTEXT((#11))REPRESENTATION_CONTEXT('ctx','3D'));\n"
    "#11=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));\n"
    "#20=CARTESIAN_POINT('',(0.,0.,0.));\n"
    "#21=CARTESIAN_POINT('',(1.5E-3,-2.,3.));\n"
    "#30=MANIFOLD_SOLID_BREP('block a',#31);\n"
    "#31=CLOSED_SHELL('',(#20,#21));\n"
    "#32=MANIFOLD_SOLID_BREP('block b',#33);\n"
    "#33=CLOSED_SHELL('',(#21));\n"
    "#40=ADVANCED_BREP_SHAPE_REPRESENTATION('part a',(#30),#10);\n"
    "#41=advanced_brep_shape_representation('part b',(#32,#52),#10);\n"
    "#50=SHAPE_REPRESENTATION('inner',(#20),#10);\n"
    "#51=REPRESENTATION_MAP(#20,#50);\n"
    "#52=MAPPED_ITEM('',#51,#20);\n"
    "#60=PROPERTY_DEFINITION('',$,LENGTH_MEASURE(2.5));\n"
    "#61=DESCRIPTIVE_REPRESENTATION_ITEM('bits',\"0F3\");\n"
    "ENDSEC;\n"
    "END-ISO-10303-21;\n";

// Hands out one byte per call, to cross every buffer boundary.
class TrickleSource : public Source {
 public:
  // Keeps its own copy of the text, so the source stays valid whatever happens to the caller's
  // string.
  explicit TrickleSource(const std::string& text) : text_(text) {}
  size_t Read(char* buffer, size_t size) override {
    // Returning 0 tells the reader the text is finished; a zero-size request also gets 0 rather
    // than writing into a buffer with no room.
    if (pos_ >= text_.size() || size == 0) return 0;
    buffer[0] = text_[pos_++];
    return 1;
  }
 private:
  std::string text_;
  size_t pos_ = 0;
};

// Gives no bytes and reports failure, so the reader sees a failed source instead of an empty file;
// the limits test expects Status::ReadError from it.
class BrokenSource : public Source {
 public:
  size_t Read(char*, size_t) override { return 0; }
  bool Failed() const override { return true; }
};

// A failed read is recorded as a non-fatal failure with its message and line, and the partly
// filled File is still returned so the calling test can carry on and report more.
File Parse(const std::string& text) {
  MemorySource src(text);
  File f;
  Error e;
  EXPECT_EQ(Status::Ok, ReadFile(src, f, &e)) << e.what << " at line " << e.line;
  return f;
}

}  // namespace

TEST(P21Read, HeaderAndDataOfASampleFile) {
  File f = Parse(kSample);
  EXPECT_EQ("blocks.stp", f.header.name);
  ASSERT_EQ(1u, f.header.author.size());
  EXPECT_EQ("Ann O'Hara", f.header.author[0]);
  ASSERT_EQ(1u, f.header.organization.size());
  EXPECT_EQ("Works \xC3\xA9t\xE4\xB8\xAD", f.header.organization[0]);
  EXPECT_EQ("Source CAD 9", f.header.originatingSystem);
  EXPECT_EQ("2;1", f.header.implementationLevel);
  ASSERT_EQ(1u, f.header.schemas.size());
  // One instance per "#n=" entry: a complex instance such as #10 counts once however many records
  // it has.
  ASSERT_EQ(15u, f.instances.size());
  // Position 0 is #10, whose three partial records are kept as separate records of a single
  // instance.
  EXPECT_TRUE(f.instances[0].complex);
  EXPECT_EQ(3u, f.instances[0].records.size());
  EXPECT_EQ("ADVANCED_BREP_SHAPE_REPRESENTATION", f.instances[9].type());  // keywords folded to upper case
  // Position 13 is #60; its third parameter is the typed value, kept as Kind::Typed with the type
  // in text and the inner value as its one item.
  const Value& measure = f.instances[13].records[0].params[2];
  EXPECT_EQ(Value::Kind::Typed, measure.kind);
  EXPECT_EQ("LENGTH_MEASURE", measure.text);
  EXPECT_EQ("2.5", measure.items.at(0).text);
}

// Comparing written text rather than structures checks every field at once: a byte split at any
// boundary must not change what is read.
TEST(P21Read, ByteAtATimeReadsTheSame) {
  File whole = Parse(kSample);
  TrickleSource src(kSample);
  File f;
  ASSERT_EQ(Status::Ok, ReadFile(src, f, nullptr));
  EXPECT_EQ(WriteFileText(whole), WriteFileText(f));
}

// A written file must be a fixed point: reading it and writing again gives the same bytes, and the
// encoded organization decodes to the same UTF-8.
TEST(P21Write, WrittenFileReadsBackUnchanged) {
  File f = Parse(kSample);
  std::string once = WriteFileText(f);
  File again = Parse(once);
  EXPECT_EQ(once, WriteFileText(again));
  EXPECT_EQ(f.header.organization, again.header.organization);
  // Complex instances keep their record order and empty parameter list, and the binary value keeps
  // its quotes.
  EXPECT_NE(std::string::npos, once.find("#11=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));"));
  EXPECT_NE(std::string::npos, once.find("#61=DESCRIPTIVE_REPRESENTATION_ITEM('bits',\"0F3\");"));
}

TEST(P21Text, EncodingOfHeaderTexts) {
  struct Case { const char* utf8; const char* encoded; } cases[] = {
      {"Unknown", "'Unknown'"},
      {"O'Brien", "'O''Brien'"},
      {"C:\\temp\\a", "'C:\\\\temp\\\\a'"},
      {"caf\xC3\xA9", "'caf\\X\\E9'"},
      {"\xE4\xB8\xAD\xE6\x96\x87 x", "'\\X2\\4E2D6587\\X0\\ x'"},
      {"a\xF0\x9F\x98\x80", "'a\\X4\\0001F600\\X0\\'"},
      {"\xE4\xB8\xAD\xF0\x9F\x98\x80\xE4\xB8\xAD", "'\\X2\\4E2D\\X0\\\\X4\\0001F600\\X0\\\\X2\\4E2D\\X0\\'"},
      {"tab\there", "'tab\\X\\09here'"},
      {"\xE9t\xE9", "'\\X\\E9t\\X\\E9'"},  // bytes that are no UTF-8 go as Latin-1
      {"", "''"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.encoded, EncodeString(c.utf8)) << c.utf8;
    // Drops the surrounding apostrophes: starting one character in and taking two fewer, so "''"
    // leaves an empty body for DecodeString.
    std::string body(c.encoded + 1, std::char_traits<char>::length(c.encoded) - 2);
    std::string back;
    ASSERT_TRUE(DecodeString(body, back)) << c.encoded;
    // The Latin-1 case cannot round-trip byte for byte because its input is not UTF-8; decoding
    // yields the UTF-8 form of the same characters.
    if (std::string(c.utf8) != "\xE9t\xE9") EXPECT_EQ(c.utf8, back) << c.encoded;
    else EXPECT_EQ("\xC3\xA9t\xC3\xA9", back);
  }
}

TEST(P21Text, DecodingOfControlDirectives) {
  struct Case { const char* body; bool ok; const char* utf8; } cases[] = {
      {"\\S\\)", true, "\xC2\xA9"},             // upper half of Latin-1
      {"\\PA\\\\S\\)", true, "\xC2\xA9"},
      {"\\X2\\D83DDE00\\X0\\", true, "\xF0\x9F\x98\x80"},  // surrogate pair
      {"\\X2\\D83D\\X0\\", false, ""},
      {"\\X2\\12\\X0\\", false, ""},
      {"\\X2\\00E9", false, ""},              // a run that is never closed
      {"a'b", false, ""},
      // A backslash that opens no directive is the character itself.
      {"a\\b", true, "a\\b"},
      {"D:\\models\\part.step", true, "D:\\models\\part.step"},
      {"\\X\\G1", true, "\\X\\G1"},
      {"\\X\\E", true, "\\X\\E"},
      {"C:\\X0\\a", true, "C:\\X0\\a"},
      {"\\PZ\\x", true, "\\PZ\\x"},
      {"end\\", true, "end\\"},
      {"\\S\\", true, "\\S\\"},
      {"\\\\\\", true, "\\\\"},               // an escaped backslash, then a lone one
      {"C:\\temp\\X\\E9", true, "C:\\temp\xC3\xA9"},  // a directive keeps its meaning in a path
      {"\\X4\\00110000\\X0\\", false, ""},
  };
  for (const Case& c : cases) {
    std::string out;
    // Only successful decodes have their output checked; what a failed decode leaves in out is not
    // part of the contract.
    EXPECT_EQ(c.ok, DecodeString(c.body, out)) << c.body;
    if (c.ok) {
      EXPECT_EQ(c.utf8, out) << c.body;
    }
  }
}

// Backslashes that start no directive must survive both in header fields and in data strings, and
// must be written back escaped so that a second read gives the same text.
TEST(P21Read, ALoneBackslashIsTheCharacterInHeaderAndData) {
  // A header as some writers leave a Windows path, and a name in the data.
  const std::string text =
      "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('D:\\models'),'2;1');\n"
      "FILE_NAME('D:\\models\\part.step','',('C:\\Users\\ann'),(''),'','','');\n"
      "FILE_SCHEMA(('CONFIG_CONTROL_DESIGN'));\nENDSEC;\nDATA;\n"
      "#1=PRODUCT('C:\\parts\\bolt','bolt \\X\\E9\\','',());\nENDSEC;\nEND-ISO-10303-21;\n";
  File f = Parse(text);
  EXPECT_EQ("D:\\models\\part.step", f.header.name);
  EXPECT_EQ(std::vector<std::string>{"D:\\models"}, f.header.description);
  EXPECT_EQ(std::vector<std::string>{"C:\\Users\\ann"}, f.header.author);
  ASSERT_EQ(1u, f.instances.size());
  EXPECT_EQ("C:\\parts\\bolt", f.instances[0].records[0].params[0].text);
  // \X\E9 is decoded, and the backslash just before the closing apostrophe stays a literal
  // character.
  EXPECT_EQ("bolt \xC3\xA9\\", f.instances[0].records[0].params[1].text);  // the directive before it still counts
  // Written back, the backslash is escaped and reads as itself again.
  std::string written = WriteFileText(f);
  // The writer doubles each literal backslash; the directive is re-encoded as \X\E9.
  EXPECT_NE(std::string::npos, written.find("#1=PRODUCT('C:\\\\parts\\\\bolt','bolt \\X\\E9\\\\',"));
  EXPECT_EQ(written, WriteFileText(Parse(written)));
  MemorySource src(text);
  Header header;
  InstanceTable table;
  // The header-plus-table form of ReadFile must agree with the File form on the header.
  ASSERT_EQ(Status::Ok, ReadFile(src, header, table, nullptr));
  EXPECT_EQ(f.header.name, header.name);
  // The table holds each instance in written form, with its backslashes escaped, not the raw bytes
  // of the input.
  EXPECT_EQ("#1=PRODUCT('C:\\\\parts\\\\bolt','bolt \\X\\E9\\\\','',());\n", std::string(table.Text(0)));
}

// LabelSchema rewrites the text in place and returns the schema it chose; entity names are mapped
// and complex records reordered, while strings are left alone, as the PRODUCT name containing
// CC_DESIGN_APPROVAL(x) shows.
TEST(P21Schema, TheSchemaHoldsTheTypesAndTheProtocolDefinitionNamesIt) {
  const std::string firstEdition =
      "#1=CC_DESIGN_APPROVAL(#2,(#3));\n"
      "#2=PRODUCT('CC_DESIGN_APPROVAL(x)','a,b','',());\n"
      "#3=(DESIGN_CONTEXT('',#5,'design')LIFE_CYCLE());\n"
      "#4=APPLICATION_PROTOCOL_DEFINITION('draft','config_control_design',1994,#5);\n"
      "#5=APPLICATION_CONTEXT('');\n"
      "#6=APPLICATION_PROTOCOL_DEFINITION('three',$,#5);\n";
  // Expected AP214 form of firstEdition: approval and context types renamed, the complex record's
  // parts reordered, and the draft protocol status replaced; the three-parameter definition #6 is
  // untouched.
  const std::string automotive =
      "#1=APPLIED_APPROVAL_ASSIGNMENT(#2,(#3));\n"
      "#2=PRODUCT('CC_DESIGN_APPROVAL(x)','a,b','',());\n"
      "#3=(LIFE_CYCLE()PRODUCT_DEFINITION_CONTEXT('',#5,'design'));\n"
      "#4=APPLICATION_PROTOCOL_DEFINITION('international standard','automotive_design',2000,#5);\n"
      "#5=APPLICATION_CONTEXT('');\n"
      "#6=APPLICATION_PROTOCOL_DEFINITION('three',$,#5);\n";
  // A STYLED_ITEM forces the AP214 labelling even when ap214 is false.
  const std::string styled = "#7=STYLED_ITEM('',(),#2);\n";
  // Under either schema PRODUCT_TYPE is renamed to PRODUCT_RELATED_PRODUCT_CATEGORY.
  const std::string draft = "#1=PRODUCT('p','p','',());\n#2=PRODUCT_TYPE('part',$,(#1));\n";
  const std::string category = "#1=PRODUCT('p','p','',());\n#2=PRODUCT_RELATED_PRODUCT_CATEGORY('part',$,(#1));\n";
  struct Case {
    const char* what;
    std::string in;
    bool ap214;
    const char* schema;
    std::string out;
  } cases[] = {
      {"first edition types alone", firstEdition, false, "CONFIG_CONTROL_DESIGN",
       "#1=CC_DESIGN_APPROVAL(#2,(#3));\n#2=PRODUCT('CC_DESIGN_APPROVAL(x)','a,b','',());\n"
       "#3=(DESIGN_CONTEXT('',#5,'design')LIFE_CYCLE());\n"
       "#4=APPLICATION_PROTOCOL_DEFINITION('international standard','config_control_design',1994,#5);\n"
       "#5=APPLICATION_CONTEXT('');\n#6=APPLICATION_PROTOCOL_DEFINITION('three',$,#5);\n"},
      {"asked for AP214", firstEdition, true, "AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }", automotive},
      {"with a styled item", firstEdition + styled, false, "AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }",
       automotive + styled},
      {"nothing to label", "", false, "CONFIG_CONTROL_DESIGN", ""},
      {"a draft's type under the first edition", draft, false, "CONFIG_CONTROL_DESIGN", category},
      {"a draft's type under AP214", draft, true, "AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }", category},
  };
  for (const Case& c : cases) {
    std::string text = c.in;
    EXPECT_STREQ(c.schema, LabelSchema(text, c.ap214).fileSchema) << c.what;
    EXPECT_EQ(c.out, text) << c.what;
    std::vector<Instance> read;
    MemorySource src(text);
    // Whatever LabelSchema writes must still read as a valid data section.
    EXPECT_EQ(Status::Ok, ReadInstances(src, read, nullptr)) << c.what;
  }
}

TEST(P21Read, AByteOrderMarkMayStartTheFile) {
  const std::string mark = "\xEF\xBB\xBF";
  const std::string plain = WriteFileText(Parse(kSample));
  // The mark may sit directly before the text or before a blank line; either way the result must
  // equal the read without it.
  for (const std::string& text : {mark + kSample, mark + "\n" + kSample}) {
    EXPECT_EQ(plain, WriteFileText(Parse(text)));
    TrickleSource bytes(text);
    Header header;
    InstanceTable table;
    EXPECT_EQ(Status::Ok, ReadFile(bytes, header, table, nullptr));
    // The byte-at-a-time table read must see all 15 instances too.
    EXPECT_EQ(Parse(kSample).instances.size(), table.size());
  }
  // Only a whole mark, and only before the text.
  for (const std::string& text : {mark.substr(0, 2) + kSample, mark.substr(0, 1) + kSample, " " + mark + kSample,
                                  mark + mark + kSample}) {
    // A partial mark, a mark after a space, or two marks are all refused as syntax faults.
    MemorySource src(text);
    File f;
    EXPECT_EQ(Status::Syntax, ReadFile(src, f, nullptr)) << text.substr(0, 8);
  }
}

TEST(P21Read, FaultsAreReportedWithTheirLine) {
  const std::string head = "ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\n";
  const std::string tail = "ENDSEC;\nEND-ISO-10303-21;\n";
  struct Case { std::string text; Status status; size_t line; } cases[] = {
      {"", Status::Syntax, 1},
      {"ISO-10303-21;\nHEADER;\nENDSEC;\n", Status::Syntax, 4},  // no DATA section
      {head + "#1=A('x);\n" + tail, Status::Syntax, 5},            // unterminated string
      {head + "#1=A(#2);\n" + tail, Status::DanglingReference, 0},
      {head + "#1=A();\n#1=B();\n" + tail, Status::DuplicateName, 0},
      {head + "#1=A(1,,2);\n" + tail, Status::Syntax, 5},
      {head + "#1=A(.T);\n" + tail, Status::Syntax, 5},
      {head + "#1=A(\"4F\");\n" + tail, Status::Syntax, 5},
      {head + "#1=A(1.E);\n" + tail, Status::Syntax, 5},
      {head + "#1=A(/x);\n" + tail, Status::Syntax, 5},
      {head + "#0=A();\n" + tail, Status::Syntax, 5},
      {head + "#1=A(B(1,2));\n" + tail, Status::Syntax, 5},
      {head + "#1=A();\n" + tail + "#2=B();", Status::Syntax, 8},
      {head + "#1=A(" + std::string(100, '(') + std::string(100, ')') + ");\n" + tail, Status::TooLarge, 5},
      {head + "#99999999999999999999=A();\n" + tail, Status::TooLarge, 5},
  };
  for (const Case& c : cases) {
    MemorySource src(c.text);
    File f;
    Error e;
    EXPECT_EQ(c.status, ReadFile(src, f, &e)) << c.text;
    // Only cases that give a line have it compared.
    if (c.line) {
      EXPECT_EQ(c.line, e.line) << c.text;
    }
    // Every failure must come with a message, whatever its status.
    EXPECT_FALSE(e.what.empty());
  }
}

// Each limit is set below what kSample needs: its keywords are longer than 8 bytes, it has 15
// instances rather than 3, and its text is far longer than 100 bytes.
TEST(P21Read, LimitsBoundTheInput) {
  std::string text = kSample;
  Limits small;
  small.maxTokenBytes = 8;
  MemorySource a(text);
  File f;
  EXPECT_EQ(Status::TooLarge, ReadFile(a, f, nullptr, small));
  Limits few;
  few.maxInstances = 3;
  MemorySource b(text);
  EXPECT_EQ(Status::TooLarge, ReadFile(b, f, nullptr, few));
  Limits tiny;
  tiny.maxInputBytes = 100;
  MemorySource c(text);
  EXPECT_EQ(Status::TooLarge, ReadFile(c, f, nullptr, tiny));
  BrokenSource broken;
  EXPECT_EQ(Status::ReadError, ReadFile(broken, f, nullptr));
}

// #50 is reached from #41 through #52 and #51, so it is not top-level; only #40 and #41 become
// shapes.
TEST(P21Shapes, OnePerTopLevelRepresentation) {
  File f = Parse(kSample);
  std::vector<Shape> shapes = SplitShapes(f);
  ASSERT_EQ(2u, shapes.size());  // "inner" is reached through a mapped item
  EXPECT_EQ("part a", shapes[0].name);
  EXPECT_EQ("part b", shapes[1].name);
  EXPECT_EQ("ADVANCED_BREP_SHAPE_REPRESENTATION", shapes[0].representationType);
  // part a: the representation, its context with unit, solid, shell, two points.
  EXPECT_EQ(7u, shapes[0].instances.size());
  // part b: adds the inner representation, map and mapped item, no block a.
  EXPECT_EQ(10u, shapes[1].instances.size());
  for (const Shape& s : shapes) {
    // Each shape is renumbered from 1 with its representation first.
    EXPECT_EQ(1u, s.instances[0].id);
    EXPECT_EQ(s.representationType, s.instances[0].type());
    // A shape stands alone: written and read back, every reference resolves.
    std::string text;
    // Reading the written instances without external names proves the shape holds every instance
    // its references need.
    for (const Instance& i : s.instances) WriteInstance(i, text);
    MemorySource src(text);
    std::vector<Instance> back;
    Error e;
    EXPECT_EQ(Status::Ok, ReadInstances(src, back, &e)) << e.what;
    EXPECT_EQ(s.instances.size(), back.size());
  }
}

// AppendRenumbered must give the appended copies names that do not clash with those already in
// out: 7 + 10 + 7 = 24 instances, and a duplicate name would make the Parse below fail.
TEST(P21Shapes, AppendedShapesKeepDistinctNames) {
  File f = Parse(kSample);
  std::vector<Shape> shapes = SplitShapes(f);
  File out;
  AppendRenumbered(shapes[0].instances, out.instances);
  AppendRenumbered(shapes[1].instances, out.instances);
  AppendRenumbered(shapes[0].instances, out.instances);
  EXPECT_EQ(24u, out.instances.size());
  File back = Parse(WriteFileText(out));
  // The same shape appended twice still gives two separate top-level representations.
  EXPECT_EQ(3u, SplitShapes(back).size());
}

// Every proper prefix must be refused, and single damaged bytes must never crash the reader.
TEST(P21Read, EveryCutOrDamagedFileIsRefusedCleanly) {
  const std::string whole = kSample;
  // Every proper prefix is an unfinished exchange structure.
  for (size_t n = 0; n + 1 < whole.size(); ++n) {
    std::string cut = whole.substr(0, n);
    if (cut.size() >= 18 && cut.compare(cut.size() - 18, 18, "END-ISO-10303-21;\n") == 0) continue;
    MemorySource src(cut);
    File f;
    EXPECT_NE(Status::Ok, ReadFile(src, f, nullptr)) << n;
  }
  // Single damaged bytes: any outcome but a crash, and what is read writes out again.
  const char damage[] = {'\0', '\'', '(', ')', '#', ';', '\\', '"', '.', '\xFF'};
  // Every third position gets each damaging byte in turn, to keep the run short while still
  // hitting strings, lists, names and keywords.
  for (size_t at = 0; at < whole.size(); at += 3) {
    for (char d : damage) {
      std::string bad = whole;
      bad[at] = d;
      MemorySource src(bad);
      File f;
      // A damaged file may happen to read; then what was read must write out as a file that reads
      // again.
      if (ReadFile(src, f, nullptr) == Status::Ok) {
        std::string written = WriteFileText(f);
        MemorySource again(written);
        File g;
        EXPECT_EQ(Status::Ok, ReadFile(again, g, nullptr)) << at;
      }
    }
  }
}

namespace {

// A data section of "#n=T(refs);" lines: each case gives the instances as
// (name, type, references).
struct Line {
  // Name of the instance, written as "#id".
  uint64_t id;
  const char* type;
  // Names this instance refers to; they are written as a list in the second parameter.
  std::vector<uint64_t> refs;
};

// `external`: the lines may refer to names they do not define.
InstanceTable TableOf(const std::vector<Line>& lines, bool external = false) {
  // Builds "#id=TYPE('id',(#a,#b));" per line, so {2,"SHAPE_REPRESENTATION",{1,3}} becomes
  // "#2=SHAPE_REPRESENTATION('2',(#1,#3));".
  std::string text;
  for (const Line& l : lines) {
    text += "#" + std::to_string(l.id) + "=" + l.type + "('" + std::to_string(l.id) + "',(";
    // The comma goes only before the second and later references, so an empty list writes "()".
    for (size_t k = 0; k < l.refs.size(); ++k) text += (k ? ",#" : "#") + std::to_string(l.refs[k]);
    text += "));\n";
  }
  MemorySource src(text);
  InstanceTable table;
  Error e;
  // With external set, references to names not defined in the lines are accepted instead of being
  // reported as dangling.
  EXPECT_EQ(Status::Ok, ReadInstances(src, table, &e, Limits(), external)) << e.what;
  return table;
}

// Whether the instance has a record of one of the types.
std::function<bool(size_t)> OfTypes(const InstanceTable& table, std::vector<std::string> types) {
  // Captures the table by reference and copies the type list, so the returned function must not
  // outlive the table.
  return [&table, types](size_t k) {
    // Checks the instance's stored text, so complex instances are matched through AnyRecordType
    // rather than by a single type.
    return AnyRecordType(table.Text(k), [&](std::string_view type) {
      return std::find(types.begin(), types.end(), type) != types.end();
    });
  };
}

// Turns table positions back into instance names so expectations can be written with the names
// used in the cases.
std::vector<uint64_t> Names(const InstanceTable& table, const std::vector<size_t>& positions) {
  std::vector<uint64_t> names;
  for (size_t k : positions) names.push_back(table.Id(k));
  return names;
}

}  // namespace

// The table form must match the instance form: same names in order, the same references in the
// same order, and the same written text.
TEST(P21Table, TheFileReadAsATableMatchesTheInstances) {
  const std::string sample = kSample;
  MemorySource src(sample);
  Header header;
  InstanceTable table;
  ASSERT_EQ(Status::Ok, ReadFile(src, header, table, nullptr));
  File f = Parse(kSample);
  EXPECT_EQ(f.header.organization, header.organization);
  ASSERT_EQ(f.instances.size(), table.size());
  std::string written;
  for (size_t k = 0; k < table.size(); ++k) {
    EXPECT_EQ(f.instances[k].id, table.Id(k));
    written.append(table.Text(k));
    std::vector<uint64_t> refs;
    CollectReferences(f.instances[k], refs);
    EXPECT_EQ(refs, std::vector<uint64_t>(table.RefsBegin(k), table.RefsEnd(k))) << k;
    // Find is the inverse of Id for every position.
    EXPECT_EQ(table.Find(table.Id(k)), k);
  }
  EXPECT_EQ(WriteFileText(f), WriteFileText(header, written));
  // Position 9 is #41, whose first parameter is the representation name.
  EXPECT_EQ("part b", table.RepresentationName(9));
  EXPECT_FALSE(table.IsShapeRepresentation(0));
  // #12 is not defined in kSample, so Find gives npos, as it does for a name far above any in the
  // table.
  EXPECT_EQ(InstanceTable::npos, table.Find(12));
  EXPECT_EQ(InstanceTable::npos, table.Find(1000000));

  // Names far apart are found as well as dense ones; faults as the instance form reports them.
  const std::string sparse = "#900000000000=A('',(#7));#7=B('',());";
  MemorySource s1(sparse);
  // A second read into the same table replaces what it held: #7 is now at position 1, after the
  // sparse name.
  ASSERT_EQ(Status::Ok, ReadInstances(s1, table, nullptr));
  EXPECT_EQ(1u, table.Find(7));
  EXPECT_EQ(0u, table.Find(900000000000ull));
  struct Fault {
    const char* text;
    bool external;
    Status status;
  } faults[] = {{"#1=A('',(#2));", false, Status::DanglingReference},
                {"#1=A('',(#2));", true, Status::Ok},
                {"#1=A('',());#1=B('',());", true, Status::DuplicateName},
                {"#5=A('',());#900000000000=B('',());#5=C('',());", false, Status::DuplicateName},
                {"#1=A(", false, Status::Syntax}};
  for (const Fault& c : faults) {
    const std::string text = c.text;
    MemorySource s(text);
    EXPECT_EQ(c.status, ReadInstances(s, table, nullptr, Limits(), c.external)) << c.text;
    if (c.status != Status::Ok) {
      // A failed read leaves the table empty rather than half filled.
      EXPECT_EQ(0u, table.size()) << c.text;
    }
  }
}

// One instance with a list of 2 MiB is read as a table with no more heap
// than a few times its text; a longer header is refused within a bound that
// its length does not change.
TEST(P21Table, LongListsAreReadWithinAFewTimesTheirSize) {
  // 2 MiB of list text per data case.
  const size_t size = size_t(2) << 20;
  // Repeats the item, comma-separated, until the text reaches at least bytes: list("1.5", 10)
  // gives "1.5,1.5,1.5", 11 bytes.
  auto list = [](const std::string& item, size_t bytes) {
    std::string text = item;
    while (text.size() < bytes) text += "," + item;
    return text;
  };
  const std::string head = "ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\n";
  const std::string tail = "ENDSEC;\nEND-ISO-10303-21;\n";
  struct Case {
    std::string instance;  // the data section
    std::string text;
    long long heap;
    Status status;
    const char* what;
  } cases[] = {
      {"#1=A((" + list("1.5", size) + "),.T.);\n", "", 8 * size, Status::Ok, ""},
      {"#1=A('',(" + list("#1", size) + "));\n", "", 8 * size, Status::Ok, ""},
      {"",
       "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((" + list("'a'", 4 * size) + "),'2;1');\nENDSEC;\nDATA;\n" + tail,
       32 << 20, Status::TooLarge, "the header is too large"},
  };
  for (Case& c : cases) {
    // Data cases give only the instance; the full file is wrapped around it here.
    if (c.text.empty()) c.text = head + c.instance + tail;
    MemorySource src(c.text);
    Header header;
    InstanceTable table;
    Error e;
    // The peak heap is measured from here to the check below, so it covers the read alone.
    qztest::HeapPeak peak;
    EXPECT_EQ(c.status, ReadFile(src, header, table, &e)) << e.what;
    EXPECT_LT(peak.bytes(), c.heap) << c.text.substr(0, 60);
    EXPECT_EQ(c.what, e.what);
    if (c.status != Status::Ok) {
      EXPECT_EQ(3u, e.line);
      continue;
    }
    ASSERT_EQ(1u, table.size());
    EXPECT_TRUE(table.Text(0) == c.instance);
    // Every '#' but the one naming #1 is a reference, so the real-list case expects 0 and the
    // reference-list case one per item.
    size_t refs = std::count(c.instance.begin(), c.instance.end(), '#') - 1;
    EXPECT_EQ(refs, size_t(table.RefsEnd(0) - table.RefsBegin(0)));
  }
}

// Each case gives the expected top-level representations, the instances each owns alone, those
// reached by more than one, and whether each part reaches any shared instance.
TEST(P21Shapes, SharedInstancesAreLabelledOnceWhateverTheGraph) {
  struct Case {
    const char* what;
    std::vector<Line> lines;
    std::vector<uint64_t> top;             // top-level representations
    std::vector<std::vector<uint64_t>> own;  // per top-level representation
    std::vector<uint64_t> shared;
    std::vector<bool> shares;
  } cases[] = {
      {"two shapes share a point",
       {{1, "POINT", {}}, {2, "SHAPE_REPRESENTATION", {1, 3}}, {3, "POINT", {}}, {4, "SHAPE_REPRESENTATION", {1}}},
       {2, 4}, {{2, 3}, {4}}, {1}, {true, true}},
      {"below a shared instance everything is shared",
       {{1, "POINT", {}}, {2, "LINE", {1}}, {3, "SHAPE_REPRESENTATION", {2}}, {4, "SHAPE_REPRESENTATION", {1}},
        {5, "SHAPE_REPRESENTATION", {2}}},
       {3, 4, 5}, {{3}, {4}, {5}}, {1, 2}, {true, true, true}},
      {"a representation another reaches is part of that shape",
       {{1, "POINT", {}}, {2, "SHAPE_REPRESENTATION", {1}}, {3, "MAPPED_ITEM", {2}},
        {4, "ADVANCED_BREP_SHAPE_REPRESENTATION", {3, 6}}, {5, "SHAPE_REPRESENTATION", {1}}, {6, "LINE", {}}},
       {4, 5}, {{2, 3, 4, 6}, {5}}, {1}, {true, true}},
      {"a representation that only places others makes no body: the ones it places do",
       {{1, "POINT", {}}, {2, "SHAPE_REPRESENTATION", {1}}, {3, "MAPPED_ITEM", {2, 7}},
        {4, "ADVANCED_BREP_SHAPE_REPRESENTATION", {3, 7, 8}}, {5, "SHAPE_REPRESENTATION", {}},
        {7, "AXIS2_PLACEMENT_3D", {}}, {8, "GEOMETRIC_REPRESENTATION_CONTEXT", {}}},
       {2}, {{1, 2}}, {}, {false}},
      {"representations in a cycle reach each other: neither is top-level",
       {{1, "SHAPE_REPRESENTATION", {2}}, {2, "SHAPE_REPRESENTATION", {1}}, {3, "SHAPE_REPRESENTATION", {3}}},
       {3}, {{3}}, {}, {false}},
      {"a later shape reaching an earlier one's private part",
       {{1, "POINT", {}}, {2, "SHELL", {1}}, {3, "SHAPE_REPRESENTATION", {2}}, {4, "SHELL", {1}},
        {5, "SHAPE_REPRESENTATION", {4, 2}}, {6, "POINT", {}}},
       {3, 5}, {{3}, {4, 5}}, {1, 2}, {true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InstanceTable table = TableOf(c.lines);
    // Top-level means no other representation reaches it; in the fourth case #4 only places #2
    // through a mapped item and #5 holds nothing, so only #2 counts, and in the fifth a
    // self-reference does not stop #3.
    std::vector<size_t> top = TopLevelRepresentations(table);
    EXPECT_EQ(c.top, Names(table, top));
    // In the last case #5 reaches #2 and #1, which #3 also reaches, so both move to shared and #3
    // is left owning only itself.
    ShapePartition partition = PartitionShapes(table, top);
    ASSERT_EQ(c.own.size(), partition.parts.size());
    for (size_t r = 0; r < partition.parts.size(); ++r) {
      EXPECT_EQ(top[r], partition.parts[r].representation);
      // Own instances come out in table order, which the expected names follow.
      EXPECT_EQ(c.own[r], Names(table, partition.parts[r].own)) << r;
      EXPECT_EQ(c.shares[r], partition.parts[r].shares) << r;
    }
    EXPECT_EQ(c.shared, Names(table, partition.shared));
  }
}

// Two shapes with colours on their solids (one style for both), a
// presentation over both, an assembly that places both, application data
// that refers to no shape, and a cycle that nothing else refers to.
const std::vector<Line> kAttachedLines = {
    {1, "POINT", {}},
    {2, "SHAPE_REPRESENTATION", {5}},
    {4, "SHAPE_REPRESENTATION", {6}},
    {5, "MANIFOLD_SOLID_BREP", {1}},
    {6, "MANIFOLD_SOLID_BREP", {1}},
    {10, "COLOUR_RGB", {}},
    {11, "PRESENTATION_STYLE_ASSIGNMENT", {10}},
    {12, "STYLED_ITEM", {11, 5}},
    {13, "STYLED_ITEM", {11, 6}},
    {14, "MECHANICAL_DESIGN_GEOMETRIC_PRESENTATION_REPRESENTATION", {12, 13}},
    {15, "SHAPE_REPRESENTATION", {16, 18, 22}},
    {16, "MAPPED_ITEM", {17, 22}},
    {17, "REPRESENTATION_MAP", {2}},
    {18, "MAPPED_ITEM", {19, 22}},
    {19, "REPRESENTATION_MAP", {4}},
    {20, "APPLICATION_PROTOCOL_DEFINITION", {21}},
    {21, "APPLICATION_CONTEXT", {}},
    {22, "AXIS2_PLACEMENT_3D", {}},
    {30, "GROUP", {31}},
    {31, "GROUP", {30}},
};

TEST(P21Shapes, DataThatMakesNoBodyIsCarriedByWhatItRefersTo) {
  InstanceTable table = TableOf(kAttachedLines);
  std::vector<size_t> top = TopLevelRepresentations(table);
  // #15 reaches #2 and #4 only through mapped items, so it is not top-level.
  ASSERT_EQ((std::vector<uint64_t>{2, 4}), Names(table, top));  // #15 only places them
  struct Case {
    const char* what;
    bool leaveOutSecond;
    std::vector<std::string> refused;
    std::vector<uint64_t> attached;
    size_t refusedCount;
  } cases[] = {
      {"all of it", false, {}, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 30, 31}, 0},
      {"what refers to a shape left out goes with it",
       true, {}, {10, 11, 12, 16, 17, 20, 21, 22, 30, 31}, 0},
      {"refused anchors, and what only they reach",
       false, {"STYLED_ITEM", "MECHANICAL_DESIGN_GEOMETRIC_PRESENTATION_REPRESENTATION"},
       {15, 16, 17, 18, 19, 20, 21, 22, 30, 31}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Leaving out the second shape moves #4 from the roots into leftOut, so data that reaches it
    // must not be attached.
    std::vector<size_t> roots = top, leftOut;
    if (c.leaveOutSecond) {
      leftOut.push_back(roots.back());
      roots.pop_back();
    }
    // Instances matching the refused types are not attached, and what only they reach goes too;
    // with STYLED_ITEM and the presentation refused, #12, #13 and #14 are counted, and #10 and #11
    // drop out.
    ShapePartition partition = PartitionShapes(table, roots, leftOut, OfTypes(table, c.refused));
    EXPECT_EQ(c.attached, Names(table, partition.attached));
    EXPECT_EQ(c.refusedCount, partition.refused);
    // The shapes kept and the data carried refer to nothing else.
    std::vector<char> carried(table.size(), 0);
    for (const auto& part : partition.parts)
      for (size_t k : part.own) carried[k] = 1;
    for (size_t k : partition.shared) carried[k] = 1;
    for (size_t k : partition.attached) carried[k] = 1;
    for (size_t k = 0; k < table.size(); ++k)
      for (const uint64_t* ref = table.RefsBegin(k); carried[k] && ref != table.RefsEnd(k); ++ref)
        EXPECT_TRUE(carried[table.Find(*ref)]) << table.Id(k) << " -> " << *ref;
  }
}

TEST(P21Shapes, AWriteCarriesTheDataWhoseShapesItWrites) {
  // The block of a read of kAttachedLines: the shared point, then the data
  // that makes no body; the shapes' own instances are not in it.
  std::vector<Line> lines;
  for (const Line& l : kAttachedLines)
    if (l.id == 1 || l.id >= 10) lines.push_back(l);
  // External names are allowed because the block refers to #2, #4, #5 and #6, which it does not
  // hold.
  InstanceTable block = TableOf(lines, true);
  struct Case {
    const char* what;
    std::vector<uint64_t> written;  // own instances of the parts written
    std::vector<std::string> refused;
    std::vector<uint64_t> carried;
    size_t leftOut;
  } cases[] = {
      {"both parts", {2, 4, 5, 6}, {}, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 30, 31}, 0},
      // The presentation and the assembly need the other part too; the
      // other part's colour does not touch this one and is not counted.
      {"the first part alone", {2, 5}, {}, {10, 11, 12, 16, 17, 20, 21, 22, 30, 31}, 2},
      {"presentation refused", {2, 4, 5, 6}, {"STYLED_ITEM", "MECHANICAL_DESIGN_GEOMETRIC_PRESENTATION_REPRESENTATION"},
       {15, 16, 17, 18, 19, 20, 21, 22, 30, 31}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The predicate tells whether a name is present: a name absent from the block (at is npos)
    // counts only when its part is written, while names in the block are always present.
    AttachedChoice choice = ChooseAttached(
        block, 1,
        [&](uint64_t name, size_t at) {
          return at == InstanceTable::npos
                     ? std::find(c.written.begin(), c.written.end(), name) != c.written.end()
                     : true;  // the shared point, which every part reaches
        },
        OfTypes(block, c.refused));
    EXPECT_EQ(c.carried, Names(block, choice.carried));
    EXPECT_EQ(c.leftOut, choice.leftOut);
  }
}

// A chain of 3000 points shared by 3000 shapes would be quadratic if each shape walked the chain
// anew.
TEST(P21Shapes, LabellingStaysLinearWhenEveryShapeSharesEverything) {
  // 3000 shapes over one chain of 3000 points: each instance's references
  // are followed at most twice, so the walk stays within a few times the
  // references.
  std::vector<Line> lines;
  const uint64_t n = 3000;
  // Point i refers to point i-1, so reaching #n reaches the whole chain.
  for (uint64_t i = 1; i <= n; ++i) lines.push_back({i, "POINT", i > 1 ? std::vector<uint64_t>{i - 1} : std::vector<uint64_t>{}});
  // Every shape refers to the chain's last point, so every point is shared and each shape owns
  // only its representation.
  for (uint64_t i = 1; i <= n; ++i) lines.push_back({n + i, "SHAPE_REPRESENTATION", {n}});
  InstanceTable table = TableOf(lines);
  std::vector<size_t> top = TopLevelRepresentations(table);
  ASSERT_EQ(n, top.size());
  ShapePartition partition = PartitionShapes(table, top);
  EXPECT_EQ(n, partition.shared.size());
  for (const ShapePartition::Part& p : partition.parts) {
    EXPECT_EQ(1u, p.own.size());
    EXPECT_TRUE(p.shares);
  }
}

TEST(P21Text, RenamingTouchesReferencesOnly) {
  // #5 becomes #1 and #12 becomes #2; names not in the map, such as #7, keep their number.
  std::unordered_map<uint64_t, uint64_t> names = {{5, 1}, {12, 2}};
  struct Case {
    const char* text;
    const char* renamed;
  } cases[] = {
      {"#5=A('#12',(#12,#7));\n", "#1=A('#12',(#2,#7));\n"},
      {"#12=B('it''s #5',\"0F3\",#5);\n", "#2=B('it''s #5',\"0F3\",#1);\n"},
      {"#7=C((#5,#5),$,*,.T.);\n", "#7=C((#1,#1),$,*,.T.);\n"},
  };
  for (const Case& c : cases) {
    std::string out;
    WriteRenamed(c.text, names, out);
    EXPECT_EQ(c.renamed, out);
  }
}
