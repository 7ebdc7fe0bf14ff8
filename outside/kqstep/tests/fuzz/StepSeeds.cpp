// Starting inputs of the exchange-structure target: files our writer makes
// from models built here, files laid out as other writers lay them out, and
// the boundary cases of the format (names, nesting, unterminated tokens,
// references to names not or later defined, cycles, cuts at every section).
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "P21Model.h"
#include "StepFiles.h"

namespace {

using qzfuzz::SeedFolder;
using p21::Value;

const char kHead[] =
    "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('seed'),'2;1');\n"
    "FILE_NAME('seed.stp','2026-12-16T12:00:00',('Mira'),('Oddbolt'),'pre 1','Quarlin','');\n"
    "FILE_SCHEMA(('AUTOMOTIVE_DESIGN'));\nENDSEC;\nDATA;\n";
const char kTail[] = "ENDSEC;\nEND-ISO-10303-21;\n";

std::string Wrap(const std::string& data) { return kHead + data + kTail; }

p21::Instance Simple(uint64_t id, const std::string& type, std::vector<Value> params) {
  p21::Instance instance;
  instance.id = id;
  instance.records.push_back(p21::Record{type, std::move(params)});
  return instance;
}

Value Real(const char* literal) {
  Value v;
  v.kind = Value::Kind::Real;
  v.text = literal;
  return v;
}

Value Point(double x) {
  return Value::ListOf({Real(x == 0 ? "0." : "1.5E-3"), Real("-2."), Real("3.")});
}

// Two solids sharing a shell's points, a sheet, a representation used
// inside another through a mapped item, units as a complex instance,
// typed, binary, enumerated, unset and derived values, and texts in every
// escape the writer makes.
p21::File Model() {
  p21::File file;
  p21::Header& h = file.header;
  h.description = {"two blocks", ""};
  h.name = "blocks.stp";
  h.timeStamp = "2026-12-16T12:00:00";
  h.author = {"Ann O'Hara", "B\\C"};
  h.organization = {"Works \xC3\xA9t\xE4\xB8\xAD\xF0\x9F\x98\x80\xE4\xB8\xAD", "\xF0\x9F\x98\x80"};
  h.preprocessorVersion = "pre 1";
  h.originatingSystem = "Source CAD 9";
  h.schemas = {"AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }"};
  auto& in = file.instances;
  p21::Instance context;
  context.id = 10;
  context.complex = true;
  context.records = {{"GEOMETRIC_REPRESENTATION_CONTEXT", {Value::Int(3)}},
                     {"GLOBAL_UNIT_ASSIGNED_CONTEXT", {Value::ListOf({Value::Reference(11)})}},
                     {"REPRESENTATION_CONTEXT", {Value::Str("ctx"), Value::Str("3D")}}};
  in.push_back(context);
  p21::Instance unit;
  unit.id = 11;
  unit.complex = true;
  Value derived;
  derived.kind = Value::Kind::Derived;
  unit.records = {{"LENGTH_UNIT", {}},
                  {"NAMED_UNIT", {derived}},
                  {"SI_UNIT", {Value::Enumeration("MILLI"), Value::Enumeration("METRE")}}};
  in.push_back(unit);
  in.push_back(Simple(20, "CARTESIAN_POINT", {Value::Str(""), Point(0)}));
  in.push_back(Simple(21, "CARTESIAN_POINT", {Value::Str("\x01\x7F tab\t"), Point(1)}));
  in.push_back(Simple(30, "MANIFOLD_SOLID_BREP", {Value::Str("block a"), Value::Reference(31)}));
  in.push_back(Simple(31, "CLOSED_SHELL", {Value::Str(""), Value::ListOf({Value::Reference(20), Value::Reference(21)})}));
  in.push_back(Simple(32, "MANIFOLD_SOLID_BREP", {Value::Str("block b"), Value::Reference(33)}));
  in.push_back(Simple(33, "CLOSED_SHELL", {Value::Str(""), Value::ListOf({Value::Reference(21)})}));
  in.push_back(Simple(40, "ADVANCED_BREP_SHAPE_REPRESENTATION",
                      {Value::Str("part a"), Value::ListOf({Value::Reference(30)}), Value::Reference(10)}));
  in.push_back(Simple(41, "ADVANCED_BREP_SHAPE_REPRESENTATION",
                      {Value::Str("part b"), Value::ListOf({Value::Reference(32), Value::Reference(52)}),
                       Value::Reference(10)}));
  in.push_back(Simple(42, "MANIFOLD_SURFACE_SHAPE_REPRESENTATION",
                      {Value::Str("skin"), Value::ListOf({Value::Reference(21)}), Value::Reference(10)}));
  in.push_back(Simple(50, "SHAPE_REPRESENTATION", {Value::Str("inner"), Value::ListOf({Value::Reference(20)}),
                                                   Value::Reference(10)}));
  in.push_back(Simple(51, "REPRESENTATION_MAP", {Value::Reference(20), Value::Reference(50)}));
  in.push_back(Simple(52, "MAPPED_ITEM", {Value::Str(""), Value::Reference(51), Value::Reference(20)}));
  Value typed;
  typed.kind = Value::Kind::Typed;
  typed.text = "LENGTH_MEASURE";
  typed.items = {Real("2.5")};
  in.push_back(Simple(60, "PROPERTY_DEFINITION", {Value::Str(""), Value::Null(), typed}));
  Value bits;
  bits.kind = Value::Kind::Binary;
  bits.text = "0F3";
  in.push_back(Simple(61, "DESCRIPTIVE_REPRESENTATION_ITEM", {Value::Str("bits"), bits}));
  in.push_back(Simple(62, "!USER_DEFINED", {Value::ListOf({}), Value::Int(-7), Value::Int(0)}));
  return file;
}

// The same kinds of content as other writers lay them out: lower case,
// comments between any tokens, line breaks inside strings, CRLF, a data
// section of edition 3 with its name and schema, two data sections, forward
// references and escapes the writer never makes.
const char* const kForeign[] = {
    "iso-10303-21;\r\nheader;\r\nfile_description((''),'2;1');\r\n"
    "file_name('a.stp','',(''),(''),'','','');\r\nfile_schema(('CONFIG_CONTROL_DESIGN'));\r\nendsec;\r\n"
    "data;\r\n#1=advanced_brep_shape_representation('x',(#2),#3);\r\n#2=cartesian_point('',(0.,0.,0.));\r\n"
    "#3=representation_context('c','3D');\r\nendsec;\r\nend-iso-10303-21;\r\n",

    "ISO-10303-21; /* c */ HEADER; /* (*/ FILE_DESCRIPTION /**/ ( ( 'a' , 'b' ) , '3;1' ) ;\n"
    "FILE_NAME ( 'n' , 't' , ( 'Mi\nra' ) , ( $ ) , * , 'S\\PA\\\\S\\i', $ ) ; FILE_SCHEMA((''));\n"
    "FILE_POPULATION('s','m',());\nENDSEC;\n"
    "DATA('first',('S1'));\n#1=SHAPE_REPRESENTATION('\\X2\\D83DDE00\\X0\\\\N\\\\F\\',(#100),$);\nENDSEC;\n"
    "DATA('second',('S2'));\n#100=CARTESIAN_POINT('\\X4\\0001F600\\X0\\',(+1.,-0.5E+2,1.e-3));\nENDSEC;\n"
    "END-ISO-10303-21;\n",

    "ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\n#1=A(.T.,.F.,.U.,.ENUM_1.,\"3FF\",\"0\",'',*,$,(),((1,2),(3)));\n"
    "#2=(B(1)C(2,#1)D());\n#3=E(F(G(H(1.))));\nENDSEC;\nEND-ISO-10303-21;\n",
};

std::vector<size_t> SectionCuts(const std::string& text) {
  std::vector<size_t> cuts;
  for (const char* word : {"ISO-10303-21;", "HEADER;", "FILE_NAME", "ENDSEC;", "DATA;", "#", "(", "'", "=",
                           "END-ISO-10303-21;"}) {
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
      cuts.push_back(at);
      cuts.push_back(at + std::char_traits<char>::length(word) / 2);
      cuts.push_back(at + std::char_traits<char>::length(word));
    }
  }
  return cuts;
}

std::string Nest(size_t depth, const std::string& open, const std::string& close) {
  std::string s;
  for (size_t i = 0; i < depth; ++i) s += open;
  s += "1";
  for (size_t i = 0; i < depth; ++i) s += close;
  return s;
}

void StepFiles(const SeedFolder& out) {
  const std::string model = p21::WriteFileText(Model());
  out.Put("model", model);
  out.PutCuts("model", model, SectionCuts(model));
  for (size_t k = 0; k < sizeof kForeign / sizeof kForeign[0]; ++k) {
    const std::string name = "foreign" + std::to_string(k);
    out.Put(name, kForeign[k]);
    if (k == 1) out.PutCuts(name, kForeign[k], SectionCuts(kForeign[k]));
  }

  // Instance names at and past every width; 0; signs; a name twice.
  for (const char* name : {"0", "1", "2147483647", "2147483648", "4294967295", "4294967296",
                           "18446744073709551615", "18446744073709551616", "99999999999999999999999", "-1", "+1",
                           "00000000000000000000001"}) {
    out.Put(std::string("name.") + name, Wrap("#" + std::string(name) + "=A(#" + name + ");\n"));
  }
  out.Put("name.sparse", Wrap("#1=SHAPE_REPRESENTATION('',(#4000000000),$);\n#4000000000=B();\n#7=C(#1);\n"));
  out.Put("name.twice", Wrap("#5=A();\n#5=B();\n"));
  out.Put("name.twice-sparse", Wrap("#5=A();\n#900000000000=B();\n#5=C();\n"));
  // References to names defined later, never, or to themselves; cycles
  // through and between shape representations.
  out.Put("ref.later", Wrap("#1=SHAPE_REPRESENTATION('a',(#3),#2);\n#2=B();\n#3=C(#2);\n"));
  out.Put("ref.missing", Wrap("#1=SHAPE_REPRESENTATION('a',(#3),#2);\n#2=B();\n"));
  out.Put("ref.self", Wrap("#1=SHAPE_REPRESENTATION('a',(#1),#1);\n"));
  out.Put("ref.cycle",
          Wrap("#1=SHAPE_REPRESENTATION('a',(#2),$);\n#2=SHAPE_REPRESENTATION('b',(#3),$);\n"
               "#3=FACETED_BREP_SHAPE_REPRESENTATION('c',(#1),$);\n#4=D(#4,#1);\n"));
  out.Put("ref.shared", Wrap("#1=SHAPE_REPRESENTATION('a',(#3),$);\n#2=SHAPE_REPRESENTATION('b',(#3),$);\n"
                             "#3=C(#4,#4,#4);\n#4=D(#3);\n"));
  // Nesting of lists and typed values about the depth limit.
  for (size_t depth : {62, 63, 64, 65, 1000}) {
    out.Put("nest.list" + std::to_string(depth), Wrap("#1=A(" + Nest(depth, "(", ")") + ");\n"));
    out.Put("nest.typed" + std::to_string(depth), Wrap("#1=A(" + Nest(depth, "T(", ")") + ");\n"));
  }
  out.Put("nest.header", "ISO-10303-21;\nHEADER;\nFILE_NAME(" + Nest(200, "(", ")") + ");\nENDSEC;\n");
  // Tokens left open at the end, and malformed ones.
  out.Put("open.string", Wrap("#1=A('text);\n"));
  out.Put("open.string-end", std::string(kHead) + "#1=A('text");
  out.Put("open.comment", Wrap("/* comment #1=A();\n"));
  out.Put("open.comment-star", std::string(kHead) + "/* comment *");
  out.Put("open.binary", std::string(kHead) + "#1=A(\"0FF");
  out.Put("open.enum", std::string(kHead) + "#1=A(.TRUE");
  out.Put("open.list", std::string(kHead) + "#1=A((1,(2,");
  out.Put("open.complex", std::string(kHead) + "#1=(A()B()");
  out.Put("bad.escapes", Wrap("#1=A('\\X2\\D800\\X0\\','\\X2\\12\\X0\\','\\X\\G0','\\S\\','\\X4\\00110000\\X0\\',"
                              "'\\PZ\\','\\Q\\','a\\');\n"));
  out.Put("bad.numbers", Wrap("#1=A(1.E,-,+.,1.5E+400,-0.,99999999999999999999999999,1.e-99999);\n"));
  out.Put("bad.binary", Wrap("#1=A(\"4FF\",\"\",\"0fg\");\n"));
  out.Put("bad.keywords", Wrap("#1=A-B();\n#2=!();\n#3=_X();\n#4=();\n"));
  out.Put("text-after-end", Wrap("") + "#1=A();\n");
  out.Put("no-data", "ISO-10303-21;\nHEADER;\nENDSEC;\nEND-ISO-10303-21;\n");
  out.Put("bare-instances", "#1=A(#2);#2=B(#3);\n#3=(C()D(#9));\n");
  out.Put("nul", Wrap(std::string("#1=A('a") + '\0' + "b');\n"));
  out.Put("bom", "\xEF\xBB\xBF" + Wrap("#1=A();\n"));
  // Colours with their styles and assemblies of mapped items, as other
  // systems write them; one after a byte order mark.
  out.Put("coloured-part", stepfiles::ColouredPart());
  out.Put("mapped-assembly", "\xEF\xBB\xBF" + stepfiles::MappedAssembly());
}

}  // namespace

bool MakeSeeds(const std::string& target, const SeedFolder& folder) {
  if (target == "step_read") StepFiles(folder);
  else return false;
  return true;
}
