// The STEP translator library: reading into kernel parts and writing back.
#include "kqstep.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "KqJournalLines.h"
#include "P21Model.h"
#include "KernelParts.h"
#include "StepFiles.h"
#include "testkit.h"

namespace {

// Two solid shape representations followed by one surface shape representation, all sharing one
// point and one context. SetUp writes this as the input file for every test, and Read turns it
// into three parts in this order.
const char kTwoSolidsAndASheet[] =
    "ISO-10303-21;\nHEADER;\n"
    "FILE_DESCRIPTION((''),'2;1');\n"
    "FILE_NAME('in.stp','',(''),(''),'','test','');\n"
    "FILE_SCHEMA(('CONFIG_CONTROL_DESIGN'));\nENDSEC;\nDATA;\n"
    "#1=REPRESENTATION_CONTEXT('ctx','3D');\n"
    "#2=CARTESIAN_POINT('',(0.,0.,0.));\n"
    "#3=ADVANCED_BREP_SHAPE_REPRESENTATION('one',(#2),#1);\n"
    "#4=ADVANCED_BREP_SHAPE_REPRESENTATION('two',(#2),#1);\n"
    "#5=MANIFOLD_SURFACE_SHAPE_REPRESENTATION('skin',(#2),#1);\n"
    "ENDSEC;\nEND-ISO-10303-21;\n";

// `shapes` solids that all use one shell of `points` points.
std::string SharedShellFile(int shapes, int points) {
  // Header and context #1 come first. Then come `points` points with ids #10 and up, one shell #2
  // that lists all of them, and three instances per shape. The whole file holds 1 + 1 + points + 3
  // * shapes instances, which is the count the shared-geometry test expects back.
  std::string text =
      "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_NAME('s.stp','',(''),(''),'','test','');\n"
      "FILE_SCHEMA(('CONFIG_CONTROL_DESIGN'));\nENDSEC;\nDATA;\n#1=REPRESENTATION_CONTEXT('ctx','3D');\n";
  // The shell's list is built up while the points are written and closed after the loop.
  std::string shell = "#2=CLOSED_SHELL('',(";
  for (int i = 0; i < points; ++i) {
    text += "#" + std::to_string(10 + i) + "=CARTESIAN_POINT('',(" + std::to_string(i) + ".,0.,0.));\n";
    // A comma goes before every id but the first, so points = 3 gives (#10,#11,#12).
    shell += (i ? ",#" : "#") + std::to_string(10 + i);
  }
  text += shell + "));\n";
  for (int i = 0; i < shapes; ++i) {
    // Each id is `base` with one digit appended, e.g. i = 4 gives base 100040 and ids #1000401 to
    // #1000403. These stay apart from the point ids #10 to #(9 + points) while points stays small.
    std::string n = std::to_string(i + 1), base = std::to_string(100000 + 10 * i);
    // Each shape gets a point of its own at x = n, so the shapes differ while the shell is the
    // same.
    text += "#" + base + "1=CARTESIAN_POINT('',(" + n + ".,1.,0.));\n";
    // Every solid refers to the one shell #2, which is the data that must be kept once.
    text += "#" + base + "2=MANIFOLD_SOLID_BREP('',#2);\n";
    text += "#" + base + "3=ADVANCED_BREP_SHAPE_REPRESENTATION('shape " + n + "',(#" + base + "2,#" + base +
            "1),#1);\n";
  }
  return text + "ENDSEC;\nEND-ISO-10303-21;\n";
}

// Parses a written file with the reference reader. EXPECT failures let the test go on, and the
// model is returned even when reading failed.
p21::File ReadBack(const std::wstring& path) {
  std::string text;
  EXPECT_TRUE(qztest::ReadFileBytes(path, &text));
  p21::MemorySource source(text);
  p21::File model;
  p21::Error error;
  EXPECT_EQ(p21::Status::Ok, p21::ReadFile(source, model, &error)) << error.what;  // every reference resolves
  return model;
}

using kqtest::Parts;
using Counts = std::map<std::string, int>;

// Counts instances per entity type name in the text of a written file.
Counts WrittenCounts(const std::wstring& path) {
  std::string text;
  EXPECT_TRUE(qztest::ReadFileBytes(path, &text));
  return stepfiles::TypeCounts(text);
}

// The counts of the types named, 0 for those missing.
Counts Of(const Counts& counts, const std::vector<std::string>& types) {
  // A key for every requested type, even one at 0, so two results compare equal only when every
  // listed type agrees.
  Counts some;
  for (const std::string& t : types) some[t] = counts.count(t) ? counts.at(t) : 0;
  return some;
}

// Global because the callback is a plain function taking only the status. SetUp clears it.
std::vector<KQSTEP_Status> g_status;
// Copies the status at the time of the call, so later changes to the pointed-to struct do not
// matter.
void RecordStatus(KQSTEP_Status* status) { g_status.push_back(*status); }

class KqStep : public ::testing::Test {
 protected:
  // Options are reset first so settings from an earlier test do not carry over. The journal is
  // cleared so the journal test sees only its own setter lines.
  void SetUp() override {
    KQSTEP_DEBUG_reset_options();
    KqJournal_Enable(1);
    KqJournal_Clear();
    g_status.clear();
    input_ = dir_ / L"in.stp";
    // Each test starts from the same three-shape input, and some overwrite it with their own file.
    ASSERT_TRUE(qztest::WriteFileBytes(input_, kTwoSolidsAndASheet));
  }
  // Every part made during the test must be gone by its end, so a part left undeleted by any path
  // fails here.
  void TearDown() override { EXPECT_EQ(0, QK_SESSION_ask_n_parts()); }
  // A written file read and written again: both texts from `from` on.
  void WriteAgain(KqStepApi& api, const std::wstring& out, const char* from, std::string* first, std::string* second) {
    // Because this helper returns void, its ASSERTs only leave the helper, which is why callers
    // wrap it in ASSERT_NO_FATAL_FAILURE.
    Parts again;
    ASSERT_EQ(KQSTEP_RESULT_ok, api.Read(SPAIFile(out.c_str()), &again.count, &again.tags));
    // Shares the folder with the test's own out2.stp and is overwritten on each call.
    std::wstring out2 = dir_ / L"out2.stp";
    ASSERT_EQ(KQSTEP_RESULT_ok, api.Write(again.count, again.tags, SPAIFile(out2.c_str())));
    ASSERT_TRUE(qztest::ReadFileBytes(out, first));
    ASSERT_TRUE(qztest::ReadFileBytes(out2, second));
    *first = first->substr(first->find(from));
    *second = second->substr(second->find(from));
  }
  qztest::ScratchDir dir_{L"kqstep"};
  std::wstring input_;
};

// Read yields one part per shape representation, in file order, and a write of them must restore
// names, header fields and the data section.
TEST_F(KqStep, ReadMakesOnePartPerShapeAndWriteRestoresThem) {
  KqStepApi api;
  Parts parts;
  ASSERT_EQ(KQSTEP_RESULT_ok, api.Read(SPAIFile(input_.c_str()), &parts.count, &parts.tags));
  // Tags follow file order: 0 and 1 are the advanced brep representations and 2 is the surface
  // one.
  ASSERT_EQ(3, parts.count);
  int type = 0, cls = 0;
  EXPECT_EQ(QK_BODY_type_solid, QK_BODY_ask_type(parts.tags[0], &type));
  EXPECT_EQ(QK_BODY_type_sheet, QK_BODY_ask_type(parts.tags[2], &type));
  // A return of 0 means the query succeeded, and the class is then checked separately.
  EXPECT_EQ(0, QK_ENTITY_ask_class(parts.tags[1], &cls));
  EXPECT_EQ(QK_CLASS_body, cls);

  KQSTEP_OPTION::KQSTEP_SetAuthorName("Ann O'Hara");
  KQSTEP_OPTION::KQSTEP_SetOrganisationName("Caf\xE9 \\ Co");  // code page 1252
  KQSTEP_OPTION::KQSTEP_SetProgramName("Quarlin");
  KQSTEP_OPTION::KQSTEP_SetTimeStamp("2026-12-16T06:00:00");
  KQSTEP_OPTION::KQSTEP_SetFileDesc("two solids");
  std::wstring out = dir_ / L"out.stp";
  ASSERT_EQ(KQSTEP_RESULT_ok, api.Write(parts.count, parts.tags, SPAIFile(out.c_str())));

  std::string text;
  ASSERT_TRUE(qztest::ReadFileBytes(out, &text));
  // The expected header shows the written escapes. The apostrophe is doubled, the backslash is
  // doubled, and the single byte is written as \X\E9. The file name is only the base name of the
  // output path.
  EXPECT_NE(std::string::npos, text.find("FILE_NAME('out.stp','2026-12-16T06:00:00',('Ann O''Hara'),"
                                         "('Caf\\X\\E9 \\\\ Co'),'kqstep 1.0','Quarlin','');"))
      << text;
  EXPECT_NE(std::string::npos, text.find("FILE_DESCRIPTION(('two solids'),'2;1');"));
  p21::MemorySource source(text);
  p21::File model;
  ASSERT_EQ(p21::Status::Ok, p21::ReadFile(source, model, nullptr));
  EXPECT_EQ("Caf\xC3\xA9 \\ Co", model.header.organization.at(0));
  std::vector<p21::Shape> shapes = p21::SplitShapes(model);
  // Shape names come from the representations' first parameter, so "one" and "skin" prove the
  // order survived.
  ASSERT_EQ(3u, shapes.size());
  EXPECT_EQ("one", shapes[0].name);
  EXPECT_EQ("skin", shapes[2].name);

  // Written again from a read of the written file: the same data section.
  Parts again;
  ASSERT_EQ(KQSTEP_RESULT_ok, api.Read(SPAIFile(out.c_str()), &again.count, &again.tags));
  std::wstring out2 = dir_ / L"out2.stp";
  ASSERT_EQ(KQSTEP_RESULT_ok, api.Write(again.count, again.tags, SPAIFile(out2.c_str())));
  std::string text2;
  ASSERT_TRUE(qztest::ReadFileBytes(out2, &text2));
  // The comparison starts at DATA; so header fields such as the file name can differ between
  // out.stp and out2.stp.
  EXPECT_EQ(text.substr(text.find("DATA;")), text2.substr(text2.find("DATA;")));
}

TEST_F(KqStep, ReadOptionsLeaveShapeClassesOut) {
  // With only this class off, the two solids are dropped and the sheet is kept, and Read reports a
  // warning rather than ok.
  KQSTEP_OPTION::KQSTEP_SetReadClassVISolids(false);
  KqStepApi api;
  Parts parts;
  EXPECT_EQ(KQSTEP_RESULT_warning, api.Read(SPAIFile(input_.c_str()), &parts.count, &parts.tags));
  ASSERT_EQ(1, parts.count);
  int type = 0;
  EXPECT_EQ(QK_BODY_type_sheet, QK_BODY_ask_type(parts.tags[0], &type));
  // Frees the first result before the second Read fills the same Parts.
  parts.Free();
  // Every shape left out: no part, a failing code and the reason, never a
  // warning that passes for a conversion.
  KQSTEP_OPTION::KQSTEP_SetReadClassIVSurfaces(false);
  // Cleared so that only the message from the next Read is counted.
  api.GetMessageHandler(true).Clear();
  EXPECT_EQ(KQSTEP_RESULT_all_left_out, api.Read(SPAIFile(input_.c_str()), &parts.count, &parts.tags));
  EXPECT_EQ(0, parts.count);
  // When nothing is converted, the outputs are zero and null, just as for a file that cannot be
  // opened.
  EXPECT_EQ(nullptr, parts.tags);
  ASSERT_EQ(1, api.GetMessageHandler(false).GetCount());
  EXPECT_STREQ("left out: every shape (3) by the read options", api.GetMessageHandler(false).GetMessageText(0));
}

// A part with its product as a writer of the first edition of the
// configuration-controlled design schema lays it out (its contexts and
// approval are types of that edition alone), with a colour on the solid
// when `coloured`.
std::string FirstEditionPart(bool coloured) {
  // The protocol definition names year 1994. MECHANICAL_CONTEXT, DESIGN_CONTEXT and
  // CC_DESIGN_APPROVAL are the types whose fate on write the schema test checks.
  std::string text =
      "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_NAME('C:\\models\\p.stp','',(''),(''),'','','');\n"
      "FILE_SCHEMA(('CONFIG_CONTROL_DESIGN'));\nENDSEC;\nDATA;\n"
      "#1=APPLICATION_CONTEXT('configuration controlled 3d designs of mechanical parts and assemblies');\n"
      "#2=APPLICATION_PROTOCOL_DEFINITION('international standard','config_control_design',1994,#1);\n"
      "#3=MECHANICAL_CONTEXT('',#1,'mechanical');\n#4=PRODUCT('p','p','',(#3));\n"
      "#5=PRODUCT_DEFINITION_FORMATION('','',#4);\n#6=DESIGN_CONTEXT('',#1,'design');\n"
      "#7=PRODUCT_DEFINITION('design','',#5,#6);\n#8=PRODUCT_DEFINITION_SHAPE('','',#7);\n"
      "#9=SHAPE_DEFINITION_REPRESENTATION(#8,#13);\n#10=REPRESENTATION_CONTEXT('ctx','3D');\n"
      "#11=CARTESIAN_POINT('',(0.,0.,0.));\n#12=MANIFOLD_SOLID_BREP('',#11);\n"
      "#13=ADVANCED_BREP_SHAPE_REPRESENTATION('part',(#12),#10);\n#14=APPROVAL_STATUS('not_yet_approved');\n"
      "#15=APPROVAL(#14,'');\n#16=CC_DESIGN_APPROVAL(#15,(#7));\n";
  // The colour chain ends in a STYLED_ITEM on #12, the solid, which gives the writer presentation
  // data to carry.
  if (coloured)
    text +=
        "#20=COLOUR_RGB('',1.,0.,0.);\n#21=FILL_AREA_STYLE_COLOUR('',#20);\n#22=FILL_AREA_STYLE('',(#21));\n"
        "#23=SURFACE_STYLE_FILL_AREA(#22);\n#24=SURFACE_SIDE_STYLE('',(#23));\n"
        "#25=SURFACE_STYLE_USAGE(.BOTH.,#24);\n#26=PRESENTATION_STYLE_ASSIGNMENT((#25));\n"
        "#27=STYLED_ITEM('',(#26),#12);\n";
  return text + "ENDSEC;\nEND-ISO-10303-21;\n";
}

TEST_F(KqStep, TheWrittenHeaderNamesASchemaThatHoldsWhatIsWritten) {
  KQSTEP_OPTION::KQSTEP_SetStepToKqAttribTransfOpt(true);
  KQSTEP_OPTION::KQSTEP_SetKqToStepAttribTransfOpt(true);
  const char* const automotive = "AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }";
  // The types whose presence shows which edition's layout was written.
  const std::vector<std::string> types = {"STYLED_ITEM", "COLOUR_RGB", "CC_DESIGN_APPROVAL",
                                          "APPLIED_APPROVAL_ASSIGNMENT", "MECHANICAL_CONTEXT", "PRODUCT_CONTEXT",
                                          "DESIGN_CONTEXT", "PRODUCT_DEFINITION_CONTEXT"};
  struct Case {
    const char* what;
    std::string file;
    bool ap214;
    const char* schema;
    const char* protocol;
    const char* year;
    Counts written;
  } cases[] = {
      {"presentation, AP214 off", stepfiles::ColouredPart(), false, automotive, "automotive_design", "2000",
       {}},  // every type as read
      {"first edition, AP214 off", FirstEditionPart(false), false, "CONFIG_CONTROL_DESIGN", "config_control_design",
       "1994",
       {{"STYLED_ITEM", 0}, {"COLOUR_RGB", 0}, {"CC_DESIGN_APPROVAL", 1}, {"APPLIED_APPROVAL_ASSIGNMENT", 0},
        {"MECHANICAL_CONTEXT", 1}, {"PRODUCT_CONTEXT", 0}, {"DESIGN_CONTEXT", 1}, {"PRODUCT_DEFINITION_CONTEXT", 0}}},
      {"first edition, AP214 on", FirstEditionPart(false), true, automotive, "automotive_design", "2000",
       {{"STYLED_ITEM", 0}, {"COLOUR_RGB", 0}, {"CC_DESIGN_APPROVAL", 0}, {"APPLIED_APPROVAL_ASSIGNMENT", 1},
        {"MECHANICAL_CONTEXT", 0}, {"PRODUCT_CONTEXT", 1}, {"DESIGN_CONTEXT", 0}, {"PRODUCT_DEFINITION_CONTEXT", 1}}},
      {"first edition with a colour, AP214 off", FirstEditionPart(true), false, automotive, "automotive_design",
       "2000",
       {{"STYLED_ITEM", 1}, {"COLOUR_RGB", 1}, {"CC_DESIGN_APPROVAL", 0}, {"APPLIED_APPROVAL_ASSIGNMENT", 1},
        {"MECHANICAL_CONTEXT", 0}, {"PRODUCT_CONTEXT", 1}, {"DESIGN_CONTEXT", 0}, {"PRODUCT_DEFINITION_CONTEXT", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The option is set on every pass, so no case depends on the one before it.
    KQSTEP_OPTION::KQSTEP_SetWriteAP214(c.ap214);
    ASSERT_TRUE(qztest::WriteFileBytes(input_, c.file));
    KqStepApi api;
    Parts parts;
    ASSERT_EQ(KQSTEP_RESULT_ok, api.Read(SPAIFile(input_.c_str()), &parts.count, &parts.tags));
    std::wstring out = dir_ / L"out.stp";
    ASSERT_EQ(KQSTEP_RESULT_ok, api.Write(parts.count, parts.tags, SPAIFile(out.c_str())));
    p21::File written = ReadBack(out);
    // Exactly one schema name, no more.
    EXPECT_EQ(std::vector<std::string>{c.schema}, written.header.schemas);
    int protocols = 0;
    for (const p21::Instance& inst : written.instances) {
      if (inst.type() != "APPLICATION_PROTOCOL_DEFINITION") continue;
      ++protocols;
      // The protocol definition has four parameters: status, name, year and context. The year is
      // compared as text.
      ASSERT_EQ(4u, inst.records[0].params.size());
      EXPECT_EQ("international standard", inst.records[0].params[0].text);
      EXPECT_EQ(c.protocol, inst.records[0].params[1].text);
      EXPECT_EQ(c.year, inst.records[0].params[2].text);
    }
    EXPECT_EQ(1, protocols);
    // When `written` is empty, the expected counts are those of the input file itself.
    EXPECT_EQ(c.written.empty() ? Of(stepfiles::TypeCounts(c.file), types) : c.written, Of(WrittenCounts(out), types));
    // Read and written again: the same file.
    std::string first, second;
    // The comparison starts at FILE_SCHEMA, so the schema choice must also survive a second read
    // and write.
    ASSERT_NO_FATAL_FAILURE(WriteAgain(api, out, "FILE_SCHEMA", &first, &second));
    EXPECT_EQ(first, second);
  }
}

TEST_F(KqStep, FilesThatGiveNoParts) {
  std::wstring broken = dir_ / L"broken.stp";
  // This text ends inside an instance, with no closing sections, so the parse fails.
  ASSERT_TRUE(qztest::WriteFileBytes(broken, "ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\n#1=A(;\n"));
  std::wstring empty = dir_ / L"empty.stp";
  // This file is well formed, but its one instance is no shape, so there are no shapes to read.
  ASSERT_TRUE(qztest::WriteFileBytes(empty, "ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\n#1=A();\nENDSEC;\nEND-ISO-10303-21;\n"));
  // The last case is the folder itself, which cannot be opened as a file.
  struct Case { std::wstring path; int code; } cases[] = {
      {dir_ / L"missing.stp", KQSTEP_RESULT_cannot_open},
      {broken, KQSTEP_RESULT_failed},
      {empty, KQSTEP_RESULT_no_shapes},
      {dir_.path(), KQSTEP_RESULT_cannot_open},
  };
  KqStepApi api;
  for (const Case& c : cases) {
    Parts parts;
    // Set to a non-zero value so the test proves each failing Read resets the count to 0.
    parts.count = 7;
    EXPECT_EQ(c.code, api.Read(SPAIFile(c.path.c_str()), &parts.count, &parts.tags)) << qztest::ToUtf8(c.path);
    EXPECT_EQ(0, parts.count);
    EXPECT_EQ(nullptr, parts.tags);
  }
  // Failed reads must release every memory block they took.
  EXPECT_EQ(0, QK_SESSION_ask_n_memory_blocks());
}

TEST_F(KqStep, WriteRefusesPartsItCannotWrite) {
  KqStepApi api;
  Parts parts;
  ASSERT_EQ(KQSTEP_RESULT_ok, api.Read(SPAIFile(input_.c_str()), &parts.count, &parts.tags));
  QK_BODY_t foreign = 0;
  // A body made directly in the session rather than by Read, which the writer cannot write.
  ASSERT_EQ(0, QK_BODY_create(QK_BODY_type_solid, QK_CLASS_body, "IGES", 4, &foreign));
  std::wstring out = dir_ / L"out.stp";
  QK_PART_t mixed[] = {parts.tags[0], foreign};
  // A mix of writable and unwritable parts still writes, with a warning.
  EXPECT_EQ(KQSTEP_RESULT_warning, api.Write(2, mixed, SPAIFile(out.c_str())));
  EXPECT_EQ(KQSTEP_RESULT_failed, api.Write(1, &foreign, SPAIFile((dir_ / L"f.stp").c_str())));
  // When nothing could be written, no output file is left behind.
  EXPECT_FALSE(qztest::FileExists(dir_ / L"f.stp"));
  QK_ENTITY_delete(1, &foreign);
  // After deletion the tag no longer names a part, which is reported as bad_part rather than
  // failed.
  EXPECT_EQ(KQSTEP_RESULT_bad_part, api.Write(1, &foreign, SPAIFile(out.c_str())));
  // A count of zero is a failure even when the tag array is valid.
  EXPECT_EQ(KQSTEP_RESULT_failed, api.Write(0, parts.tags, SPAIFile(out.c_str())));
  EXPECT_EQ(KQSTEP_RESULT_cannot_open,
            api.Write(parts.count, parts.tags, SPAIFile((dir_ / L"no\\such\\folder.stp").c_str())));
}

TEST_F(KqStep, StatusCallbackAndInjectedResults) {
  KqStepApi api;
  ASSERT_EQ(0, api.SetStatusCallBack(RecordStatus));
  Parts parts;
  // Injects a result for the next Read. The second Read below returns ok, showing the injected
  // code is not kept for it.
  KQSTEP_DEBUG_set_result("Read", KQSTEP_RESULT_partial_header, 1);
  EXPECT_EQ(KQSTEP_RESULT_partial_header, api.Read(SPAIFile(input_.c_str()), &parts.count, &parts.tags));
  // The injected code replaces only the returned result, so the three parts are made and must
  // still be freed.
  EXPECT_EQ(3, parts.count);  // the work is done all the same
  ASSERT_EQ(2u, g_status.size());
  // One status for each of phases 0 and 1. The last one reports all 3 shapes done.
  EXPECT_EQ(0, g_status[0].phase);
  EXPECT_EQ(1, g_status[1].phase);
  EXPECT_EQ(3, g_status[1].done);
  parts.Free();
  EXPECT_EQ(KQSTEP_RESULT_ok, api.Read(SPAIFile(input_.c_str()), &parts.count, &parts.tags));

  KQSTEP_DEBUG_set_result("SetStatusCallBack", 5, 1);
  // The injected code makes the call refuse, so RecordStatus stays set and the Write below reports
  // two statuses.
  EXPECT_EQ(5, api.SetStatusCallBack(nullptr));  // refused: the callback stays
  g_status.clear();
  EXPECT_EQ(KQSTEP_RESULT_ok, api.Write(parts.count, parts.tags, SPAIFile((dir_ / L"o.stp").c_str())));
  EXPECT_EQ(2u, g_status.size());
}

TEST_F(KqStep, SettersAreJournalledAndGettersGiveTheirValues) {
  bool value = true;
  StepWriteUnit unit = unset;
  // The defaults are false for trim-stitch and metres for the unit.
  KQSTEP_OPTION::KQSTEP_GetReadClassVIAsTrimStitch(value);
  EXPECT_FALSE(value);
  KQSTEP_OPTION::KQSTEP_GetWriteUnit(unit);
  EXPECT_EQ(metres, unit);
  KQSTEP_OPTION::KQSTEP_SetReadClassVIAsTrimStitch(true);
  KQSTEP_OPTION::KQSTEP_SetWriteUnit(inches);
  KQSTEP_OPTION::KQSTEP_GetReadClassVIAsTrimStitch(value);
  KQSTEP_OPTION::KQSTEP_GetWriteUnit(unit);
  EXPECT_TRUE(value);
  EXPECT_EQ(inches, unit);
  // Turns an enum value into its name. A value outside the enum, such as 9, gives "unknown".
  EXPECT_STREQ("inches", kqstep_option_enum(unit));
  EXPECT_STREQ("unknown", kqstep_option_enum(9));
  // Only the setters are journalled, and enum arguments are written as numbers, so inches shows as
  // 3. Getter calls add no lines.
  std::vector<std::string> expected = {"KQSTEP_SetReadClassVIAsTrimStitch(true)", "KQSTEP_SetWriteUnit(3)"};
  EXPECT_EQ(expected, KqJournalLines("kqstep"));
}

}  // namespace

TEST_F(KqStep, SharedGeometryIsKeptOnceAndEachPartStillWritesAlone) {
  // Big enough that copying the shell and its 200 points into each of the 50 parts would double
  // the stored size.
  const int shapes = 50, points = 200;
  std::string file = SharedShellFile(shapes, points);
  ASSERT_TRUE(qztest::WriteFileBytes(input_, file));
  int sharedBefore = QK_SESSION_ask_n_shared();
  KqStepApi api;
  Parts parts;
  ASSERT_EQ(KQSTEP_RESULT_ok, api.Read(SPAIFile(input_.c_str()), &parts.count, &parts.tags));
  ASSERT_EQ(shapes, parts.count);
  // The whole read adds exactly one shared block.
  EXPECT_EQ(sharedBefore + 1, QK_SESSION_ask_n_shared());
  size_t stored = 0;
  QK_SHARED_t first = 0;
  for (int i = 0; i < parts.count; ++i) {
    int size = 0, n = 0;
    QK_SHARED_t tag = 0;
    // A null buffer with length 0 asks only for the size.
    ASSERT_EQ(0, QK_BODY_ask_payload(parts.tags[i], nullptr, 0, &size));
    stored += size_t(size);
    ASSERT_EQ(0, QK_BODY_ask_shared(parts.tags[i], &tag, 1, &n));
    ASSERT_EQ(1, n);
    if (i == 0) first = tag;
    // Every part refers to the same shared block as the first.
    EXPECT_EQ(first, tag);
  }
  int sharedSize = 0;
  ASSERT_EQ(0, QK_SHARED_ask_data(first, nullptr, 0, &sharedSize));
  stored += size_t(sharedSize);
  // Adds the payload sizes of the parts to the shared block's size once and compares against twice
  // the input text length.
  EXPECT_LT(stored, 2 * file.size()) << "the shell and its points are stored once";

  // One part alone: its shape with the whole shell, nothing of the others.
  std::wstring one = dir_ / L"one.stp";
  ASSERT_EQ(KQSTEP_RESULT_ok, api.Write(1, &parts.tags[1], SPAIFile(one.c_str())));
  p21::File alone = ReadBack(one);
  std::vector<p21::Shape> shapes1 = p21::SplitShapes(alone);
  ASSERT_EQ(1u, shapes1.size());
  EXPECT_EQ("shape 2", shapes1[0].name);
  // A single part brings its own point, solid and representation (3), plus the context, the shell
  // and all 200 points: 205 instances.
  EXPECT_EQ(size_t(3 + 1 + 1 + points), alone.instances.size());

  // All parts: the shared instances once.
  std::wstring all = dir_ / L"all.stp";
  ASSERT_EQ(KQSTEP_RESULT_ok, api.Write(parts.count, parts.tags, SPAIFile(all.c_str())));
  p21::File whole = ReadBack(all);
  // The shared instances are written once: 1 context + 1 shell + 200 points + 3 × 50 = 352.
  EXPECT_EQ(size_t(1 + 1 + points + 3 * shapes), whole.instances.size());
  std::vector<p21::Shape> written = p21::SplitShapes(whole);
  ASSERT_EQ(size_t(shapes), written.size());
  EXPECT_EQ("shape 50", written.back().name);

  // Parts of two reads keep their own shared data apart.
  Parts again;
  ASSERT_EQ(KQSTEP_RESULT_ok, api.Read(SPAIFile(all.c_str()), &again.count, &again.tags));
  QK_PART_t mixed[] = {parts.tags[0], again.tags[0], again.tags[1]};
  std::wstring both = dir_ / L"both.stp";
  ASSERT_EQ(KQSTEP_RESULT_ok, api.Write(3, mixed, SPAIFile(both.c_str())));
  // Each read brings its own context, shell and points, (2 + 200) × 2 = 404, plus 3 instances for
  // each of 3 parts, giving 413.
  EXPECT_EQ(size_t(2 * (2 + points) + 3 * 3), ReadBack(both).instances.size());

  parts.Free();
  again.Free();
  // Freeing the parts of both reads releases both shared blocks.
  EXPECT_EQ(sharedBefore, QK_SESSION_ask_n_shared());
}

TEST_F(KqStep, ColoursAndMappedAssembliesRoundTripWhole) {
  KQSTEP_OPTION::KQSTEP_SetStepToKqAttribTransfOpt(true);
  KQSTEP_OPTION::KQSTEP_SetKqToStepAttribTransfOpt(true);
  struct Case {
    const char* what;
    std::string file;
    int parts;
  } cases[] = {{"a coloured part", stepfiles::ColouredPart(), 1},
               {"an assembly of mapped items", stepfiles::MappedAssembly(), 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(qztest::WriteFileBytes(input_, c.file));
    KqStepApi api;
    Parts parts;
    ASSERT_EQ(KQSTEP_RESULT_ok, api.Read(SPAIFile(input_.c_str()), &parts.count, &parts.tags));
    ASSERT_EQ(c.parts, parts.count);
    std::wstring out = dir_ / L"out.stp";
    ASSERT_EQ(KQSTEP_RESULT_ok, api.Write(parts.count, parts.tags, SPAIFile(out.c_str())));
    Counts in = stepfiles::TypeCounts(c.file);
    // Makes sure each case holds colours, so the equality below is not met by a file without them.
    ASSERT_GT(in["STYLED_ITEM"], 0);
    EXPECT_EQ(in, WrittenCounts(out));  // every entity type, colours and placements too
    // Read and written again: the same data section.
    std::string first, second;
    // The comparison starts at DATA; so that only the header can differ between the two writes.
    ASSERT_NO_FATAL_FAILURE(WriteAgain(api, out, "DATA;", &first, &second));
    EXPECT_EQ(first, second);
  }
}

TEST_F(KqStep, APartOfAnAssemblyWrittenAloneTakesWhatPlacesItAndSaysWhatItLeavesOut) {
  KQSTEP_OPTION::KQSTEP_SetStepToKqAttribTransfOpt(true);
  KQSTEP_OPTION::KQSTEP_SetKqToStepAttribTransfOpt(true);
  ASSERT_TRUE(qztest::WriteFileBytes(input_, stepfiles::MappedAssembly()));
  KqStepApi api;
  Parts parts;
  ASSERT_EQ(KQSTEP_RESULT_ok, api.Read(SPAIFile(input_.c_str()), &parts.count, &parts.tags));
  ASSERT_EQ(2, parts.count);
  std::wstring out = dir_ / L"bolt.stp";
  // The sub-assembly and the top need the plate too: left out, and said.
  EXPECT_EQ(KQSTEP_RESULT_warning, api.Write(1, &parts.tags[0], SPAIFile(out.c_str())));
  const std::vector<std::string> types = {"MANIFOLD_SOLID_BREP", "ADVANCED_FACE", "STYLED_ITEM", "COLOUR_RGB",
                                          "MAPPED_ITEM", "REPRESENTATION_MAP", "SHAPE_REPRESENTATION",
                                          "NEXT_ASSEMBLY_USAGE_OCCURRENCE"};
  // What goes with part 0 alone: its one solid with 6 faces, its colours, the mapped item and map
  // that place it, and 4 assembly occurrences, but no SHAPE_REPRESENTATION.
  EXPECT_EQ((Counts{{"MANIFOLD_SOLID_BREP", 1}, {"ADVANCED_FACE", 6}, {"STYLED_ITEM", 2}, {"COLOUR_RGB", 2},
                    {"MAPPED_ITEM", 1}, {"REPRESENTATION_MAP", 1}, {"SHAPE_REPRESENTATION", 0},
                    {"NEXT_ASSEMBLY_USAGE_OCCURRENCE", 4}}),
            Of(WrittenCounts(out), types));
  EXPECT_EQ(KQSTEP_RESULT_ok, api.Write(2, parts.tags, SPAIFile(out.c_str())));
  // Both parts together restore every listed type in the input's numbers, and the call returns ok.
  EXPECT_EQ(Of(stepfiles::TypeCounts(stepfiles::MappedAssembly()), types), Of(WrittenCounts(out), types));
}

TEST_F(KqStep, DataAnOptionDoesNotCarryIsLeftOutWithAWarning) {
  // A part placed in an assembly by a context-dependent shape representation. It has no faces and
  // no colours, so only the placement option can affect it.
  const std::string contextDependent =
      "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_NAME('a.stp','',(''),(''),'','','');\n"
      "FILE_SCHEMA(('CONFIG_CONTROL_DESIGN'));\nENDSEC;\nDATA;\n"
      "#1=REPRESENTATION_CONTEXT('','3D');\n#2=AXIS2_PLACEMENT_3D('',$,$,$);\n#3=AXIS2_PLACEMENT_3D('',$,$,$);\n"
      "#4=CARTESIAN_POINT('',(0.,0.,0.));\n#5=MANIFOLD_SOLID_BREP('',#4);\n"
      "#6=ADVANCED_BREP_SHAPE_REPRESENTATION('part',(#2,#5),#1);\n#7=SHAPE_REPRESENTATION('assembly',(#3),#1);\n"
      "#8=ITEM_DEFINED_TRANSFORMATION('','',#2,#3);\n"
      "#9=(REPRESENTATION_RELATIONSHIP('','',#6,#7)REPRESENTATION_RELATIONSHIP_WITH_TRANSFORMATION(#8)"
      "SHAPE_REPRESENTATION_RELATIONSHIP());\n"
      "#10=CONTEXT_DEPENDENT_SHAPE_REPRESENTATION(#9,#11);\n#11=PRODUCT_DEFINITION_SHAPE('','',$);\n"
      "ENDSEC;\nEND-ISO-10303-21;\n";
  struct Case {
    const char* what;
    std::string file;
    bool readAttributes, writeAttributes, contextDependent;
    int read, write;
    Counts written;
  } cases[] = {
      {"colours not read", stepfiles::ColouredPart(), false, true, true, KQSTEP_RESULT_warning, KQSTEP_RESULT_ok,
       {{"STYLED_ITEM", 0}, {"COLOUR_RGB", 0}, {"PRESENTATION_LAYER_ASSIGNMENT", 0}, {"MANIFOLD_SOLID_BREP", 1},
        {"ADVANCED_FACE", 6}, {"CONTEXT_DEPENDENT_SHAPE_REPRESENTATION", 0}}},
      {"colours not written", stepfiles::ColouredPart(), true, false, true, KQSTEP_RESULT_ok, KQSTEP_RESULT_warning,
       {{"STYLED_ITEM", 0}, {"COLOUR_RGB", 0}, {"PRESENTATION_LAYER_ASSIGNMENT", 0}, {"MANIFOLD_SOLID_BREP", 1},
        {"ADVANCED_FACE", 6}, {"CONTEXT_DEPENDENT_SHAPE_REPRESENTATION", 0}}},
      {"context-dependent placements not written", contextDependent, true, true, false, KQSTEP_RESULT_ok,
       KQSTEP_RESULT_warning,
       {{"STYLED_ITEM", 0}, {"COLOUR_RGB", 0}, {"PRESENTATION_LAYER_ASSIGNMENT", 0}, {"MANIFOLD_SOLID_BREP", 1},
        {"ADVANCED_FACE", 0}, {"CONTEXT_DEPENDENT_SHAPE_REPRESENTATION", 0}}},
      {"context-dependent placements written", contextDependent, false, false, true, KQSTEP_RESULT_ok,
       KQSTEP_RESULT_ok,
       {{"STYLED_ITEM", 0}, {"COLOUR_RGB", 0}, {"PRESENTATION_LAYER_ASSIGNMENT", 0}, {"MANIFOLD_SOLID_BREP", 1},
        {"ADVANCED_FACE", 0}, {"CONTEXT_DEPENDENT_SHAPE_REPRESENTATION", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KQSTEP_OPTION::KQSTEP_SetStepToKqAttribTransfOpt(c.readAttributes);
    KQSTEP_OPTION::KQSTEP_SetKqToStepAttribTransfOpt(c.writeAttributes);
    // Set on every pass, so each case states all three options it depends on.
    KQSTEP_OPTION::KQSTEP_SetWriteAssemAsContextDepShpRep(c.contextDependent);
    ASSERT_TRUE(qztest::WriteFileBytes(input_, c.file));
    KqStepApi api;
    // Cleared so the messages checked below come only from this case's read and write.
    api.GetMessageHandler(true).Clear();
    Parts parts;
    EXPECT_EQ(c.read, api.Read(SPAIFile(input_.c_str()), &parts.count, &parts.tags));
    ASSERT_EQ(1, parts.count);
    std::wstring out = dir_ / L"out.stp";
    EXPECT_EQ(c.write, api.Write(parts.count, parts.tags, SPAIFile(out.c_str())));
    Counts written = WrittenCounts(out);
    std::vector<std::string> types;
    for (const auto& t : c.written) types.push_back(t.first);
    EXPECT_EQ(c.written, Of(written, types));
    // What was left out is said.
    bool said = false;
    for (int i = 0; i < api.GetMessageHandler(false).GetCount(); ++i)
      said = said || std::string(api.GetMessageHandler(false).GetMessageText(i)).find("left out") == 0;
    // A message must appear exactly when the read or the write did not return ok.
    EXPECT_EQ(c.read != KQSTEP_RESULT_ok || c.write != KQSTEP_RESULT_ok, said);
  }
}

TEST_F(KqStep, AFileThatStartsWithAByteOrderMarkReads) {
  // Prepends the three-byte UTF-8 byte order mark, which Read must skip without changing the
  // result.
  ASSERT_TRUE(qztest::WriteFileBytes(input_, "\xEF\xBB\xBF" + std::string(kTwoSolidsAndASheet)));
  KqStepApi api;
  Parts parts;
  EXPECT_EQ(KQSTEP_RESULT_ok, api.Read(SPAIFile(input_.c_str()), &parts.count, &parts.tags));
  EXPECT_EQ(3, parts.count);
}
