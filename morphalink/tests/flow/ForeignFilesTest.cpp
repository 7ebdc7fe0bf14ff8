// Files laid out as other systems write them, through the running server:
// a STEP header holding a Windows path, the schema a STEP export names, an
// IGES face that is marked dependent though nothing references it, and the
// IGES model precision of a round trip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "IgesFiles.h"
#include "P21Model.h"
#include "ServerClient.h"
#include "ServerObjectsTest.h"
#include "ServerTexts.h"
#include "StepFiles.h"
#include "StepSamples.h"
#include "testkit.h"

using morphalink_test::ConversionArgs;
using morphalink_test::RecordingSink;
using servertest::Text;
using servertest::TextsOf;

namespace {

constexpr unsigned long kStepError = 5001, kIgesError = 0;

enum Class { kStep, kIges };

class ForeignFiles : public servertest::ServerObjectsTest<ForeignFiles, 2> {
 protected:
  ForeignFiles() : ServerObjectsTest(L"foreign") {}
  static void SetUpTestSuite() { CreateObjects({&CLSID_Step3D, &CLSID_Iges3D}); }
  ConversionArgs Args(IUnknown* client, const std::wstring& foreign) {
    ConversionArgs a;
    a.pTransUnk = client;
    a.config = options_.c_str();
    a.foreign = foreign.c_str();
    a.intermediate = intermediate_.c_str();
    a.log = L"log.txt";
    return a;
  }
  HRESULT Import(Class c, IUnknown* client, const std::wstring& foreign) {
    return morphalink_test::EarlyImport(objects_[c], c == kStep ? IID_IStep3D : IID_IIges3D, Args(client, foreign));
  }
  HRESULT Export(Class c, IUnknown* client, const std::wstring& foreign) {
    return morphalink_test::EarlyExport(objects_[c], c == kStep ? IID_IStep3D : IID_IIges3D, Args(client, foreign));
  }

};

std::string ReadFileText(const std::wstring& path) {
  std::string text;
  EXPECT_TRUE(qztest::ReadFileBytes(path, &text));
  return text;
}

// The text with the first string of its FILE_NAME replaced.
std::string WithFileName(std::string text, const std::string& name) {
  size_t at = text.find("FILE_NAME");
  at = text.find('\'', at);
  size_t end = text.find('\'', at + 1);
  return text.replace(at + 1, end - at - 1, name);
}

p21::File ReadStep(const std::wstring& path) {
  std::string text = ReadFileText(path);
  p21::MemorySource source(text);
  p21::File model;
  p21::Error error;
  EXPECT_EQ(p21::Status::Ok, p21::ReadFile(source, model, &error)) << error.what;
  return model;
}

TEST_F(ForeignFiles, AStepHeaderHoldingAWindowsPathConverts) {
  // As some writers leave it: the backslashes not doubled.
  std::string text = WithFileName(stepfiles::ColouredPart(), "D:\\models\\part.step");
  ASSERT_NE(std::string::npos, text.find("FILE_NAME('D:\\models\\part.step'"));
  std::wstring model = dir_ / L"part.stp", out = dir_ / L"out.stp";
  ASSERT_TRUE(qztest::WriteFileBytes(model, text));
  RecordingSink importing;
  EXPECT_EQ(S_OK, Import(kStep, &importing, model));
  EXPECT_EQ(std::vector<std::wstring>{}, TextsOf(importing, kStepError));
  ASSERT_TRUE(qztest::FileExists(intermediate_));
  RecordingSink exporting;
  ASSERT_EQ(S_OK, Export(kStep, &exporting, out));
  EXPECT_EQ(stepfiles::TypeCounts(text), stepfiles::TypeCounts(ReadFileText(out)));
}

TEST_F(ForeignFiles, AStepExportNamesASchemaThatHoldsItsEntities) {
  const std::string automotive = "AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }";
  struct Case {
    const char* what;
    std::string file;
    const char* ap214;
    std::string schema;
  } cases[] = {
      {"colours, AP214 off", stepfiles::ColouredPart(), "Off", automotive},
      {"colours, AP214 on", stepfiles::ColouredPart(), "On", automotive},
      {"no presentation, AP214 off", flowtest::MakeStepFile("S"), "Off", "CONFIG_CONTROL_DESIGN"},
      {"no presentation, AP214 on", flowtest::MakeStepFile("S"), "On", automotive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::wstring model = dir_ / L"part.stp", out = dir_ / L"out.stp";
    ASSERT_TRUE(qztest::WriteFileBytes(model, c.file));
    ASSERT_TRUE(qztest::WriteFileBytes(options_, std::string("[Export Options]\r\nExport AP214 Format=") + c.ap214 +
                                                     "\r\n"));
    RecordingSink importing, exporting;
    ASSERT_EQ(S_OK, Import(kStep, &importing, model));
    ASSERT_EQ(S_OK, Export(kStep, &exporting, out));
    EXPECT_EQ(std::vector<std::wstring>{}, TextsOf(exporting, kStepError));
    p21::File written = ReadStep(out);
    EXPECT_EQ(std::vector<std::string>{c.schema}, written.header.schemas);
    // Its protocol definition agrees; colours and styles stay.
    std::string protocol = c.schema == automotive ? "automotive_design" : "config_control_design";
    for (const p21::Instance& inst : written.instances) {
      if (inst.type() == "APPLICATION_PROTOCOL_DEFINITION") {
        EXPECT_EQ(protocol, inst.records[0].params.at(1).text);
      }
    }
    std::map<std::string, int> in = stepfiles::TypeCounts(c.file), now = stepfiles::TypeCounts(ReadFileText(out));
    EXPECT_EQ(in["STYLED_ITEM"], now["STYLED_ITEM"]);
    EXPECT_EQ(in["COLOUR_RGB"], now["COLOUR_RGB"]);
  }
}

// A lone face as some systems write it: the face (510) on a plane, with its
// loop, edge list, vertex list and line, every one marked physically
// dependent though nothing references the face.
std::string DependentFaceFile() {
  std::vector<flowtest::IgesEntity> e = {
      {502, {"2", "0.", "0.", "0.", "1.", "0.", "0."}, "00010001", 1},  // D1
      {110, {"0.", "0.", "0.", "1.", "0.", "0."}, "00010000"},          // D3
      {504, {"1", "3", "1", "1", "1", "2"}, "00010001", 1},             // D5
      {508, {"1", "0", "5", "1", "1", "0"}, "00010001", 1},             // D7
      {116, {"0.", "0.", "0."}, "00010000"},                            // D9
      {123, {"0.", "0.", "1."}, "00010200"},                            // D11
      {190, {"9", "11"}, "00010000"},                                   // D13
      {510, {"13", "1", "1", "7"}, "00010001", 1},                      // D15
  };
  return flowtest::ComposeIges({"A lone face."}, flowtest::IgesGlobal("Ann", "Works", "Other CAD"), e);
}

TEST_F(ForeignFiles, AnIgesFaceMarkedDependentThatNothingReferencesIsRead) {
  std::wstring model = dir_ / L"face.igs", out = dir_ / L"out.igs";
  ASSERT_TRUE(qztest::WriteFileBytes(model, DependentFaceFile()));
  struct Case {
    const char* freeSurfaces;
    HRESULT result;
    std::vector<std::wstring> errors;
  } cases[] = {
      {"On", S_OK, {}},
      {"Off", E_FAIL, {Text(130)}},  // nothing converted: a failure, never "converted with warnings"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.freeSurfaces);
    DeleteFileW(intermediate_.c_str());
    ASSERT_TRUE(qztest::WriteFileBytes(
        options_, std::string("[Import Options 3D]\r\nImport Free Surfaces=") + c.freeSurfaces + "\r\n"));
    RecordingSink sink;
    EXPECT_EQ(c.result, Import(kIges, &sink, model));
    EXPECT_EQ(c.errors, TextsOf(sink, kIgesError));
    EXPECT_EQ(c.result == S_OK, qztest::FileExists(intermediate_));
    if (c.result != S_OK) continue;
    RecordingSink exporting;
    ASSERT_EQ(S_OK, Export(kIges, &exporting, out));
    flowtest::IgesRecords r = flowtest::ReadIgesRecords(ReadFileText(out));
    ASSERT_EQ("", r.fault);
    EXPECT_EQ((std::vector<int>{502, 110, 504, 508, 116, 123, 190, 510}), r.types);
  }
}

TEST_F(ForeignFiles, AnIgesRoundTripKeepsTheResolutionAndMaximumCoordinate) {
  std::vector<std::string> global = flowtest::IgesGlobal("Ann", "Works", "Other CAD");
  global[11] = "1";  // inches
  global[12] = flowtest::Hollerith("INCH");
  global[16] = "3.937007874015748E-09";
  global[17] = "12.5";
  std::vector<flowtest::IgesEntity> e = {{110, {"0.", "0.", "0.", "1.", "2.", "3."}}};
  std::wstring model = dir_ / L"inch.igs", out = dir_ / L"out.igs";
  ASSERT_TRUE(qztest::WriteFileBytes(model, flowtest::ComposeIges({"An inch part."}, global, e)));
  ASSERT_TRUE(qztest::WriteFileBytes(options_, "[Import Options 3D]\r\nImport Free Curves=On\r\n"));
  RecordingSink importing, exporting;
  ASSERT_EQ(S_OK, Import(kIges, &importing, model));
  ASSERT_EQ(S_OK, Export(kIges, &exporting, out));
  flowtest::IgesRecords r = flowtest::ReadIgesRecords(ReadFileText(out));
  ASSERT_EQ("", r.fault);
  ASSERT_GE(r.global.size(), 20u);
  EXPECT_EQ("1", r.global[13]);
  EXPECT_EQ(3.937007874015748E-09, std::strtod(r.global[18].c_str(), nullptr)) << r.global[18];
  EXPECT_EQ(12.5, std::strtod(r.global[19].c_str(), nullptr)) << r.global[19];
}

}  // namespace
