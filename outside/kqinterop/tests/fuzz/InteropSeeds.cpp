// Starting inputs of the header target: STEP headers as several writers lay
// them out, IGES files composed by the IGES tests' sample code in their
// styles, and the boundary cases of both (open strings, lists and comments,
// deep nesting, long and wide texts, Hollerith counts past the data, cuts
// at every section).
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "IgesSamples.h"

namespace {

using qzfuzz::SeedFolder;

std::string Step(const std::string& fileName) {
  return "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('d'),'2;1');\n" + fileName +
         "\nFILE_SCHEMA(('S'));\nENDSEC;\nDATA;\n#1=CARTESIAN_POINT('',(0.,0.,0.));\nENDSEC;\nEND-ISO-10303-21;\n";
}

std::vector<size_t> Cuts(const std::string& text, const std::vector<const char*>& words) {
  std::vector<size_t> cuts;
  for (const char* word : words)
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
      cuts.push_back(at);
      cuts.push_back(at + 1);
    }
  return cuts;
}

void StepHeaders(const SeedFolder& out) {
  const std::string plain = Step("FILE_NAME('n','t',('Mira','Ann'),('Oddbolt'),'p','Quarlin','');");
  out.Put("step.plain", plain);
  out.PutCuts("step.plain", plain, Cuts(plain, {"HEADER", "FILE_NAME", "(", "'", ",", ")", "ENDSEC", "DATA"}));
  out.Put("step.escapes", Step("FILE_NAME('n','t',('O''Neil','\\X2\\20AC0141\\X0\\'),('\\S\\i\\P\\A'),'p',"
                               "'\\X4\\0001F600\\X0\\','');"));
  out.Put("step.bad-escapes", Step("FILE_NAME('n','t',('\\X2\\12\\X0\\','\\X2\\D800\\X0\\'),('\\X\\'),'p','\\','');"));
  out.Put("step.comments", "\xEF\xBB\xBF  \r\n" + Step("FILE_NAME /* ) */ ('n',\n't',(\n'Mi\r\nra'),/**/(),'p','Q','');"));
  out.Put("step.unset", Step("FILE_NAME('n','t',$,*,'p',$,'');"));
  out.Put("step.short", Step("FILE_NAME('n','t',('Mira'));"));
  out.Put("step.lower", "iso-10303-21;\nheader;\nfile_name('n','t',('a'),('o'),'p','s','');\nendsec;\n");
  out.Put("step.data-only", "ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\nFILE_NAME('n','t',('a'),('o'),'p','s','');");
  out.Put("step.open-string", "ISO-10303-21;\nHEADER;\nFILE_NAME('n','t',('Mira");
  out.Put("step.open-list", "ISO-10303-21;\nHEADER;\nFILE_NAME('n','t',(('a'");
  out.Put("step.open-comment", "ISO-10303-21;\nHEADER;\n/* FILE_NAME('n','t',('a'),('o'),'p','s','');");
  std::string deep;
  for (int i = 0; i < 1000; ++i) deep += "(";
  out.Put("step.deep", Step("FILE_NAME('n','t'," + deep + "'a'));"));
  std::string many, items;
  for (int i = 0; i < 100; ++i) many += "'p" + std::to_string(i) + "',";
  for (int i = 0; i < 100; ++i) items += "'a" + std::to_string(i) + "',";
  out.Put("step.many-parameters", Step("FILE_NAME(" + many + "'z');"));
  out.Put("step.many-items", Step("FILE_NAME('n','t',(" + items + "'z'),(),'p','s','');"));
  out.Put("step.long", Step("FILE_NAME('n','t',('" + std::string(5000, 'a') + "'),(),'p','s','');"));
  std::string wide = "\\X2\\";
  for (int i = 0; i < 1500; ++i) wide += "20AC";
  out.Put("step.wide", Step("FILE_NAME('n','t',('" + wide + "\\X0\\'),(),'p','s','');"));
}

void IgesFiles(const SeedFolder& out) {
  const igestest::RawFile sample = igestest::Sample();
  igestest::Style style;
  const std::string plain = igestest::Compose(sample, style);
  out.Put("iges.plain", plain);
  out.PutCuts("iges.plain", plain, {0, 40, 72, 80, 81, 150, 160, 161, 300, 400});
  igestest::Style crlf;
  crlf.lineEnd = "\r\n";
  crlf.lowerCase = true;
  crlf.zeroPadded = true;
  out.Put("iges.crlf", igestest::Compose(sample, crlf));
  igestest::Style packed;
  packed.lineEnd = "";
  packed.parameter = '/';
  packed.record = '|';
  packed.blankAfterDelimiter = true;
  out.Put("iges.packed", igestest::Compose(sample, packed));
  igestest::Style defaults;
  defaults.emptyDelimiterFields = true;
  defaults.leftSequence = true;
  defaults.splitStrings = true;
  out.Put("iges.defaults", igestest::Compose(igestest::SolidSample(), defaults));
  // Native system (5), author (21) and organisation (22): empty, long,
  // Hollerith counts of 0, past the data, negative and at the integer's end.
  const std::vector<std::string> values = {"", igestest::H(""), igestest::H(std::string(5000, 'a')), "0H",
                                           "99H short", "-1Hx", "2147483647Hx", "4294967297Hx", "H", "12"};
  for (size_t v = 0; v < values.size(); ++v) {
    for (size_t field : {2, 18, 19}) {
      igestest::RawFile f = sample;
      f.global[field] = values[v];
      out.Put("iges.field" + std::to_string(field + 3) + "." + std::to_string(v), igestest::Compose(f, style));
    }
  }
  igestest::RawFile few = sample;
  few.global.resize(10);
  out.Put("iges.few-fields", igestest::Compose(few, style));
  igestest::RawFile none = sample;
  none.entities.clear();
  out.Put("iges.no-entities", igestest::Compose(none, style));
}

}  // namespace

bool MakeSeeds(const std::string& target, const SeedFolder& folder) {
  if (target != "interop_headers") return false;
  StepHeaders(folder);
  IgesFiles(folder);
  return true;
}
