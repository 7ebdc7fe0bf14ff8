// The STEP translator library: reading into kernel parts and writing back.
#include "kqstep.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KqJournalLines.h"
#include "P21Model.h"
#include "testkit.h"

namespace {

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

struct Parts {
  int count = 0;
  QK_PART_t* tags = nullptr;
  ~Parts() { Free(); }
  void Free() {
    if (count) QK_ENTITY_delete(count, tags);
    if (tags) QK_MEMORY_free(tags);
    count = 0;
    tags = nullptr;
  }
};

std::vector<KQSTEP_Status> g_status;
void RecordStatus(KQSTEP_Status* status) { g_status.push_back(*status); }

class KqStep : public ::testing::Test {
 protected:
  void SetUp() override {
    KQSTEP_DEBUG_reset_options();
    KqJournal_Clear();
    g_status.clear();
    input_ = dir_ / L"in.stp";
    ASSERT_TRUE(qztest::WriteFileBytes(input_, kTwoSolidsAndASheet));
  }
  void TearDown() override { EXPECT_EQ(0, QK_SESSION_ask_n_parts()); }
  qztest::ScratchDir dir_{L"kqstep"};
  std::wstring input_;
};

TEST_F(KqStep, ReadMakesOnePartPerShapeAndWriteRestoresThem) {
  KqStepApi api;
  Parts parts;
  ASSERT_EQ(KQSTEP_RESULT_ok, api.Read(SPAIFile(input_.c_str()), &parts.count, &parts.tags));
  ASSERT_EQ(3, parts.count);
  int type = 0, cls = 0;
  EXPECT_EQ(QK_BODY_type_solid, QK_BODY_ask_type(parts.tags[0], &type));
  EXPECT_EQ(QK_BODY_type_sheet, QK_BODY_ask_type(parts.tags[2], &type));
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
  EXPECT_NE(std::string::npos, text.find("FILE_NAME('out.stp','2026-12-16T06:00:00',('Ann O''Hara'),"
                                         "('Caf\\X\\E9 \\\\ Co'),'kqstep 1.0','Quarlin','');"))
      << text;
  EXPECT_NE(std::string::npos, text.find("FILE_DESCRIPTION(('two solids'),'2;1');"));
  p21::MemorySource source(text);
  p21::File model;
  ASSERT_EQ(p21::Status::Ok, p21::ReadFile(source, model, nullptr));
  EXPECT_EQ("Caf\xC3\xA9 \\ Co", model.header.organization.at(0));
  std::vector<p21::Shape> shapes = p21::SplitShapes(model);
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
  EXPECT_EQ(text.substr(text.find("DATA;")), text2.substr(text2.find("DATA;")));
}

TEST_F(KqStep, ReadOptionsLeaveShapeClassesOut) {
  KQSTEP_OPTION::KQSTEP_SetReadClassVISolids(false);
  KqStepApi api;
  Parts parts;
  EXPECT_EQ(KQSTEP_RESULT_warning, api.Read(SPAIFile(input_.c_str()), &parts.count, &parts.tags));
  ASSERT_EQ(1, parts.count);
  int type = 0;
  EXPECT_EQ(QK_BODY_type_sheet, QK_BODY_ask_type(parts.tags[0], &type));
}

TEST_F(KqStep, FilesThatGiveNoParts) {
  std::wstring broken = dir_ / L"broken.stp";
  ASSERT_TRUE(qztest::WriteFileBytes(broken, "ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\n#1=A(;\n"));
  std::wstring empty = dir_ / L"empty.stp";
  ASSERT_TRUE(qztest::WriteFileBytes(empty, "ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\n#1=A();\nENDSEC;\nEND-ISO-10303-21;\n"));
  struct Case { std::wstring path; int code; } cases[] = {
      {dir_ / L"missing.stp", KQSTEP_RESULT_cannot_open},
      {broken, KQSTEP_RESULT_failed},
      {empty, KQSTEP_RESULT_no_shapes},
      {dir_.path(), KQSTEP_RESULT_cannot_open},
  };
  KqStepApi api;
  for (const Case& c : cases) {
    Parts parts;
    parts.count = 7;
    EXPECT_EQ(c.code, api.Read(SPAIFile(c.path.c_str()), &parts.count, &parts.tags)) << qztest::ToUtf8(c.path);
    EXPECT_EQ(0, parts.count);
    EXPECT_EQ(nullptr, parts.tags);
  }
  EXPECT_EQ(0, QK_SESSION_ask_n_memory_blocks());
}

TEST_F(KqStep, WriteRefusesPartsItCannotWrite) {
  KqStepApi api;
  Parts parts;
  ASSERT_EQ(KQSTEP_RESULT_ok, api.Read(SPAIFile(input_.c_str()), &parts.count, &parts.tags));
  QK_BODY_t foreign = 0;
  ASSERT_EQ(0, QK_BODY_create(QK_BODY_type_solid, QK_CLASS_body, "IGES", 4, &foreign));
  std::wstring out = dir_ / L"out.stp";
  QK_PART_t mixed[] = {parts.tags[0], foreign};
  EXPECT_EQ(KQSTEP_RESULT_warning, api.Write(2, mixed, SPAIFile(out.c_str())));
  EXPECT_EQ(KQSTEP_RESULT_failed, api.Write(1, &foreign, SPAIFile((dir_ / L"f.stp").c_str())));
  EXPECT_FALSE(qztest::FileExists(dir_ / L"f.stp"));
  QK_ENTITY_delete(1, &foreign);
  EXPECT_EQ(KQSTEP_RESULT_bad_part, api.Write(1, &foreign, SPAIFile(out.c_str())));
  EXPECT_EQ(KQSTEP_RESULT_failed, api.Write(0, parts.tags, SPAIFile(out.c_str())));
  EXPECT_EQ(KQSTEP_RESULT_cannot_open,
            api.Write(parts.count, parts.tags, SPAIFile((dir_ / L"no\\such\\folder.stp").c_str())));
}

TEST_F(KqStep, StatusCallbackAndInjectedResults) {
  KqStepApi api;
  ASSERT_EQ(0, api.SetStatusCallBack(RecordStatus));
  Parts parts;
  KQSTEP_DEBUG_set_result("Read", KQSTEP_RESULT_partial_header, 1);
  EXPECT_EQ(KQSTEP_RESULT_partial_header, api.Read(SPAIFile(input_.c_str()), &parts.count, &parts.tags));
  EXPECT_EQ(3, parts.count);  // the work is done all the same
  ASSERT_EQ(2u, g_status.size());
  EXPECT_EQ(0, g_status[0].phase);
  EXPECT_EQ(1, g_status[1].phase);
  EXPECT_EQ(3, g_status[1].done);
  parts.Free();
  EXPECT_EQ(KQSTEP_RESULT_ok, api.Read(SPAIFile(input_.c_str()), &parts.count, &parts.tags));

  KQSTEP_DEBUG_set_result("SetStatusCallBack", 5, 1);
  EXPECT_EQ(5, api.SetStatusCallBack(nullptr));  // refused: the callback stays
  g_status.clear();
  EXPECT_EQ(KQSTEP_RESULT_ok, api.Write(parts.count, parts.tags, SPAIFile((dir_ / L"o.stp").c_str())));
  EXPECT_EQ(2u, g_status.size());
}

TEST_F(KqStep, SettersAreJournalledAndGettersGiveTheirValues) {
  bool value = true;
  StepWriteUnit unit = unset;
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
  EXPECT_STREQ("inches", kqstep_option_enum(unit));
  EXPECT_STREQ("unknown", kqstep_option_enum(9));
  std::vector<std::string> expected = {"KQSTEP_SetReadClassVIAsTrimStitch(true)", "KQSTEP_SetWriteUnit(3)"};
  EXPECT_EQ(expected, KqJournalLines("kqstep"));
}

}  // namespace
