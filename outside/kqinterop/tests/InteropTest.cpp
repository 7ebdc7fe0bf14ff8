#include <gtest/gtest.h>

#include <string>

#include "HeaderParsers.h"
#include "kqinterop.h"
#include "testkit.h"

namespace {

std::string Hollerith(const std::string& text) { return std::to_string(text.size()) + "H" + text; }

std::string Record(const std::string& columns, char section, int sequence, const char* end = "\n") {
  std::string record = columns;
  record.resize(72, ' ');
  char tail[9];
  snprintf(tail, sizeof tail, "%c%7d", section, sequence);
  return record + tail + end;
}

// Start (of startRecords records), Global (split over 72 columns) and
// Terminate sections.
std::string Iges(const std::string& global, const char* end = "\n", int startRecords = 1) {
  std::string file;
  for (int i = 1; i <= startRecords; ++i) file += Record("start", 'S', i, end);
  int sequence = 0;
  for (size_t i = 0; i < global.size(); i += 72) file += Record(global.substr(i, 72), 'G', ++sequence, end);
  return file + Record("S      1G      1D      0P      0", 'T', 1, end);
}

// Parameters 3 onwards, with the parameter delimiter p and record delimiter r.
std::string Globals(char p, char r, const std::string& system, const std::string& author,
                    const std::string& organisation) {
  std::string s;
  std::string fields[] = {Hollerith("ID"), Hollerith("f.igs"), system, Hollerith("1"), "32", "38", "6", "308",
                          "15", Hollerith("ID"), "1.", "2", "2HMM", "1", "0.08", Hollerith("20261216.060000"),
                          "0.001", "1000.", author, organisation, "11", "0"};
  for (const std::string& f : fields) s += f + p;
  s.back() = r;
  return s;
}

struct Fields {
  const char* author;        // null: not given
  const char* organisation;
  const char* system;
};

void ExpectFields(const kqio::HeaderFields& got, const Fields& want) {
  EXPECT_EQ(want.author != nullptr, got.hasAuthor);
  if (want.author) {
    EXPECT_EQ(want.author, got.author);
  }
  EXPECT_EQ(want.organisation != nullptr, got.hasOrganization);
  if (want.organisation) {
    EXPECT_EQ(want.organisation, got.organization);
  }
  EXPECT_EQ(want.system != nullptr, got.hasSourceSystem);
  if (want.system) {
    EXPECT_EQ(want.system, got.sourceSystem);
  }
}

std::string Step(const std::string& fileName) {
  return "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('d'),'2;1');\n" + fileName +
         "\nFILE_SCHEMA(('S'));\nENDSEC;\nDATA;\n#1=CARTESIAN_POINT('',(0.,0.,0.));\nENDSEC;\nEND-ISO-10303-21;\n";
}

}  // namespace

TEST(StepHeader, FileNameFields) {
  struct Case {
    const char* what;
    std::string text;
    bool parsed;
    Fields fields;
  } cases[] = {
      {"plain", Step("FILE_NAME('n','t',('Mira'),('Oddbolt'),'p','Quarlin','');"), true, {"Mira", "Oddbolt", "Quarlin"}},
      {"lists joined", Step("FILE_NAME('n','t',('A','B'),('O1','O2'),'p','S','');"), true, {"A, B", "O1, O2", "S"}},
      {"escapes", Step("FILE_NAME('n','t',('O''Neil'),('x\\\\y'),'p','Caf\\X\\E9','');"), true,
       {"O'Neil", "x\\y", "Caf\xC3\xA9"}},
      {"wide escapes", Step("FILE_NAME('n','t',('\\X2\\20AC0141\\X0\\1'),('\\S\\i'),'p','\\X4\\0001F600\\X0\\','');"),
       true, {"\xE2\x82\xAC\xC5\x81" "1", "\xC3\xA9", "\xF0\x9F\x98\x80"}},
      {"malformed escape kept as written", Step("FILE_NAME('n','t',('a\\X2\\12\\X0\\''b'),(),'p','s','');"), true,
       {"a\\X2\\12\\X0\\'b", "", "s"}},
      {"comments and breaks", Step("FILE_NAME /* c */ ('n', 't',\n ( 'Mira' ) /* ) */,\n ( ),'p',\n 'Q', '');"),
       true, {"Mira", "", "Q"}},
      {"unset values", Step("FILE_NAME('n','t',$,*,'p',$,'');"), true, {nullptr, nullptr, nullptr}},
      {"short entity", Step("FILE_NAME('n','t',('Mira'));"), true, {"Mira", nullptr, nullptr}},
      {"lower case keywords", "iso-10303-21;\nheader;\nfile_name('n','t',('a'),('o'),'p','s','');\nendsec;\n", true,
       {"a", "o", "s"}},
      {"no file name", Step(""), false, {nullptr, nullptr, nullptr}},
      {"file name in data only", "ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\nFILE_NAME('n','t',('a'),('o'),'p','s','');",
       false, {nullptr, nullptr, nullptr}},
      {"unterminated string", "ISO-10303-21;\nHEADER;\nFILE_NAME('n','t',('Mira", false, {nullptr, nullptr, nullptr}},
      {"unclosed list", "ISO-10303-21;\nHEADER;\nFILE_NAME('n','t',(('a'", false, {nullptr, nullptr, nullptr}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kqio::HeaderFields fields;
    EXPECT_EQ(kqio::HeaderFormat::Step, kqio::DetectFormat(c.text.data(), c.text.size()));
    EXPECT_EQ(c.parsed, kqio::ParseStepHeader(c.text.data(), c.text.size(), fields));
    ExpectFields(fields, c.fields);
  }
}

TEST(StepHeader, LongFieldIsCut) {
  std::string author(10000, 'a');
  std::string text = Step("FILE_NAME('n','t',('" + author + "'),(),'p','s','');");
  kqio::HeaderFields fields;
  ASSERT_TRUE(kqio::ParseStepHeader(text.data(), text.size(), fields));
  EXPECT_EQ(kqio::kMaxFieldLength, fields.author.size());

  // Three-byte characters: the cut falls before the character it would split.
  std::string wide = "\\X2\\";
  for (int i = 0; i < 2000; ++i) wide += "20AC";
  text = Step("FILE_NAME('n','t',('" + wide + "\\X0\\'),(),'p','s','');");
  ASSERT_TRUE(kqio::ParseStepHeader(text.data(), text.size(), fields));
  EXPECT_EQ(kqio::kMaxFieldLength / 3 * 3, fields.author.size());
  EXPECT_EQ("\xE2\x82\xAC", fields.author.substr(fields.author.size() - 3));
}

TEST(IgesGlobal, Fields) {
  // A Hollerith count beyond the section is damage: the IGES reader refuses it.
  struct Case {
    const char* what;
    std::string text;
    bool parsed;
    Fields fields;
  } cases[] = {
      {"default delimiters", Iges(",," + Globals(',', ';', Hollerith("Quarlin"), Hollerith("Mira"), Hollerith("Oddbolt"))),
       true, {"Mira", "Oddbolt", "Quarlin"}},
      {"given delimiters", Iges("1H,,1H;," + Globals(',', ';', Hollerith("Q, 1"), Hollerith("Mira"), Hollerith("O; B"))),
       true, {"Mira", "O; B", "Q, 1"}},
      {"other delimiters", Iges("1H/" "/1H#/" + Globals('/', '#', Hollerith("Q/1"), Hollerith("Mira"), Hollerith("O#B"))),
       true, {"Mira", "O#B", "Q/1"}},
      {"empty organisation", Iges(",," + Globals(',', ';', Hollerith("Q"), Hollerith("Mira"), "")), true,
       {"Mira", nullptr, "Q"}},
      {"CR LF records", Iges(",," + Globals(',', ';', Hollerith("Q"), Hollerith("A"), Hollerith("O")), "\r\n"), true,
       {"A", "O", "Q"}},
      {"records without line breaks", Iges(",," + Globals(',', ';', Hollerith("Q"), Hollerith("A"), Hollerith("O")), ""),
       true, {"A", "O", "Q"}},
      {"ends early", Iges(",,1HA,1HB,3HSYS;"), true, {nullptr, nullptr, "SYS"}},
      {"Hollerith past the end", Iges(",,1HA,1HB,99HSYS"), false, {nullptr, nullptr, nullptr}},
      {"no global section", Record("start", 'S', 1) + Record("S      1G      0D      0P      0", 'T', 1), false,
       {nullptr, nullptr, nullptr}},
      {"bad first delimiter", Iges("1H,;" + Globals(',', ';', "1HQ", "1HA", "1HO")), false, {nullptr, nullptr, nullptr}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kqio::HeaderFields fields;
    EXPECT_EQ(kqio::HeaderFormat::Iges, kqio::DetectFormat(c.text.data(), c.text.size()));
    EXPECT_EQ(c.parsed, kqio::ParseIgesGlobal(c.text.data(), c.text.size(), fields));
    ExpectFields(fields, c.fields);
  }
}

TEST(DetectFormat, OtherFiles) {
  const std::string texts[] = {"", "x", "PK\x03\x04 zip", std::string(100, ' '), "ISO-10303", "HEADER;\n"};
  for (const std::string& t : texts) EXPECT_EQ(kqio::HeaderFormat::Unknown, kqio::DetectFormat(t.data(), t.size())) << t;
  std::string bom = "\xEF\xBB\xBFISO-10303-21;\n";
  EXPECT_EQ(kqio::HeaderFormat::Step, kqio::DetectFormat(bom.data(), bom.size()));
}

TEST(SPAIDocument, ReadsTheHeaderOfAFile) {
  qztest::ScratchDir dir(L"io");
  std::wstring step = dir / L"a.stp";
  ASSERT_TRUE(qztest::WriteFileBytes(step, Step("FILE_NAME('n','t',('Mira'),('Oddbolt'),'p','Quarlin','');")));
  std::wstring iges = dir / L"c.igs";
  ASSERT_TRUE(qztest::WriteFileBytes(
      iges, Iges(",," + Globals(',', ';', Hollerith("Caf\xE9 Sys"), Hollerith("Mira"), Hollerith("Odd, bolt")))));
  {
    SPAIDocument document(iges.c_str());
    SPAIDocumentHeaderInfo igesInfo;
    EXPECT_EQ(SPAI_S_OK, document.GetHeaderInfo(igesInfo).GetCode());
    EXPECT_EQ(SPAIDocument_Iges, document.GetType());
    SPAIValue field;
    EXPECT_EQ(SPAI_S_OK, igesInfo.GetSourceSystem(field).GetCode());
    EXPECT_STREQ("Caf\xE9 Sys", field);
    EXPECT_EQ(SPAI_S_OK, igesInfo.GetOrganization(field).GetCode());
    EXPECT_STREQ("Odd, bolt", field);
  }
  std::wstring other = dir / L"b.bin";
  ASSERT_TRUE(qztest::WriteFileBytes(other, "binary"));
  KqJournal_Enable(1);
  KqJournal_Clear();

  SPAIDocumentHeaderInfo info;
  SPAIValue value;
  {
    SPAIDocument document(step.c_str());
    EXPECT_EQ(SPAI_S_OK, document.GetHeaderInfo(info).GetCode());
    EXPECT_EQ(SPAIDocument_Step, document.GetType());
  }
  EXPECT_EQ(SPAI_S_OK, info.GetAuthor(value).GetCode());
  EXPECT_STREQ("Mira", value);
  EXPECT_EQ(SPAI_S_OK, info.GetOrganization(value).GetCode());
  EXPECT_STREQ("Oddbolt", value);
  EXPECT_EQ(SPAI_S_OK, info.GetSourceSystem(value).GetCode());
  EXPECT_STREQ("Quarlin", value);
  EXPECT_EQ(3, KqJournal_Count());
  EXPECT_STREQ("kqinterop: GetHeaderInfo() -> 0", KqJournal_Entry(1));

  struct Case {
    std::wstring path;
    int code;
  } cases[] = {{other, SPAI_E_NOT_SUPPORTED}, {dir / L"missing.stp", SPAI_E_NOT_FOUND}, {L"", SPAI_E_NOT_FOUND}};
  for (const Case& c : cases) {
    SPAIDocument document(c.path.c_str());
    EXPECT_EQ(c.code, document.GetHeaderInfo(info).GetCode());
    EXPECT_EQ(SPAI_E_NO_VALUE, info.GetAuthor(value).GetCode()) << "fields are cleared";
    EXPECT_EQ(nullptr, static_cast<const char*>(value));
  }
}

// The first 64 KiB are read first; a header that goes on past them is read
// from the whole first megabyte, and nothing past that.
TEST(SPAIDocument, HeadersPastTheFirstReadAreReadWhole) {
  qztest::ScratchDir dir(L"io");
  const std::string fileName = "FILE_NAME('n','t',('Mira'),('Oddbolt'),'p','Quarlin','');";
  auto stepAfter = [&](size_t at) {
    // FILE_NAME starting `at` bytes into the file, after a long description.
    std::string head = "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('";
    std::string tail = "'),'2;1');\n";
    return Step(fileName).replace(0, std::string("ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('d'),'2;1');\n").size(),
                                  head + std::string(at - head.size() - tail.size(), 'd') + tail);
  };
  const std::string global = ",," + Globals(',', ';', Hollerith("Sys"), Hollerith("Mira"), Hollerith("Oddbolt"));
  struct Case {
    const char* what;
    std::string file;
    int code;
    const char* author;  // null: none
  } cases[] = {
      {"STEP, FILE_NAME across 64 KiB", stepAfter(65536 - 20), SPAI_S_OK, "Mira"},
      {"STEP, FILE_NAME past 64 KiB", stepAfter(200000), SPAI_S_OK, "Mira"},
      {"STEP, FILE_NAME past 1 MiB", stepAfter(1048576 + 10), SPAI_E_FAIL, nullptr},
      // 808 start records end 88 bytes short of 64 KiB: the global section runs across.
      {"IGES, global section across 64 KiB", Iges(global, "\n", 808), SPAI_S_OK, "Mira"},
      {"IGES, global section past 64 KiB", Iges(global, "\n", 2000), SPAI_S_OK, "Mira"},
      {"IGES, global section past 1 MiB", Iges(global, "\n", 13000), SPAI_E_FAIL, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::wstring path = dir / L"long.dat";
    ASSERT_TRUE(qztest::WriteFileBytes(path, c.file));
    SPAIDocument document(path.c_str());
    SPAIDocumentHeaderInfo info;
    EXPECT_EQ(c.code, document.GetHeaderInfo(info).GetCode());
    SPAIValue value;
    info.GetAuthor(value);
    EXPECT_STREQ(c.author, static_cast<const char*>(value));
  }
}

TEST(SPAIDocument, StepTextsInTheAnsiCodePage) {
  qztest::ScratchDir dir(L"io");
  std::wstring step = dir / L"a.stp";
  ASSERT_TRUE(qztest::WriteFileBytes(step, Step("FILE_NAME('n','t',('Caf\\X\\E9'),('\\X2\\20AC\\X0\\'),'p','s','');")));
  auto ansi = [](const wchar_t* text) {
    char out[16] = {};
    WideCharToMultiByte(CP_ACP, 0, text, -1, out, sizeof out, nullptr, nullptr);
    return std::string(out);
  };
  SPAIDocument document(step.c_str());
  SPAIDocumentHeaderInfo info;
  ASSERT_EQ(SPAI_S_OK, document.GetHeaderInfo(info).GetCode());
  SPAIValue value;
  info.GetAuthor(value);
  EXPECT_EQ(ansi(L"Caf\u00E9"), static_cast<const char*>(value));
  info.GetOrganization(value);
  EXPECT_EQ(ansi(L"\u20AC"), static_cast<const char*>(value));
}

TEST(TranslatorBase, ValuesFilesAndMessages) {
  SPAIValue a("text");
  SPAIValue b(a);
  a.SetText(nullptr);
  EXPECT_TRUE(a.IsNull());
  EXPECT_STREQ("text", b);
  a = b;
  EXPECT_STREQ("text", a);

  qztest::ScratchDir dir(L"io");
  SPAIFile folder(dir.path().c_str());
  EXPECT_TRUE(folder.Exists());
  EXPECT_TRUE(folder.IsFolder());
  SPAIFile missing((dir / L"none").c_str());
  EXPECT_FALSE(missing.Exists());
  SPAIFile copy(folder);
  EXPECT_EQ(dir.path(), copy.GetPath());

  KqJournal_Enable(1);
  KqJournal_Clear();
  KqTranslatorBase translator("kqtest");
  translator.GetMessageHandler(false).Post("dropped while disabled");
  MessageHandler& handler = translator.GetMessageHandler(true);
  handler.Post("kept");
  EXPECT_EQ(1, handler.GetCount());
  EXPECT_STREQ("kept", handler.GetMessageText(0));
  EXPECT_EQ(nullptr, handler.GetMessageText(1));
  ASSERT_EQ(2, KqJournal_Count());
  EXPECT_STREQ("kqtest: GetMessageHandler(false)", KqJournal_Entry(0));
  EXPECT_STREQ("kqtest: GetMessageHandler(true)", KqJournal_Entry(1));
}

TEST(TranslatorJournal, KeptOnlyWhenAskedForAndBounded) {
  KqJournal_Enable(0);
  KqJournal_Record("kqtest", "not kept");
  EXPECT_EQ(0, KqJournal_Count());
  KqJournal_Enable(1);
  for (int i = 0; i < KQ_JOURNAL_MAX_LINES + 3; ++i) KqJournal_Record("kqtest", std::to_string(i).c_str());
  EXPECT_EQ(KQ_JOURNAL_MAX_LINES, KqJournal_Count());
  EXPECT_STREQ("kqtest: 3", KqJournal_Entry(0)) << "the oldest lines go";
  KqJournal_Enable(0);
  EXPECT_EQ(0, KqJournal_Count());
}
