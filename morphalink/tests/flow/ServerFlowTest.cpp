// Conversions through the running server: a client in this process, the
// server in its own, STEP files and option files made here.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "StepSamples.h"
#include "GUserText.h"
#include "IgesFiles.h"
#include "StepFiles.h"
#include "StepShapes.h"
#include "ServerClient.h"
#include "ServerTexts.h"
#include "testkit.h"

using flowtest::ShapesOf;
using morphalink_test::ConversionArgs;
using morphalink_test::LoggedMessage;
using morphalink_test::RecordingSink;
using servertest::Find;
using servertest::Format;
using servertest::Text;
using servertest::TextsOf;

namespace {

constexpr unsigned long kInfo = 5000, kError = 5001, kSectionEnd = 0x4000001E;


long long FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The STEP stand-in's switch that makes its next read or write throw: a
// per-user DEBUG value, which the server sees too; removed on every way out.
class ThrowSwitch {
 public:
  ThrowSwitch() { Clear(); }
  ~ThrowSwitch() { Clear(); }
  bool Set(DWORD kind) { return qztest::RegistrySandbox::SetDword(kKey, kName, kind); }
  bool Taken() const { return !qztest::RegistrySandbox::Get(kKey, kName).exists; }
  void Clear() { qztest::RegistrySandbox::DeleteValue(kKey, kName); }

 private:
  static constexpr const wchar_t* kKey = L"Software\\Brindlow\\Quarlin\\Version 221\\DEBUG";
  static constexpr const wchar_t* kName = L"KQSTEP_DEBUG_THROW";
};

class ServerFlow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_EQ(0u, morphalink_test::RunServerSwitch(L"/RegServer"));
    ASSERT_EQ(S_OK, morphalink_test::CreateServerObject(CLSID_Step3D, IID_IUnknown, reinterpret_cast<void**>(&step_)));
  }
  static void TearDownTestSuite() {
    if (step_) step_->Release();
    step_ = nullptr;
    CoUninitialize();
  }
  void SetUp() override {
    ASSERT_NE(nullptr, step_);
    options_ = dir_ / L"options.ini";
    foreign_ = dir_ / L"model.stp";
    intermediate_ = dir_ / L"model.xmt";
    out_ = dir_ / L"out.stp";
    ASSERT_TRUE(qztest::WriteFileBytes(options_, ""));
    ASSERT_TRUE(qztest::WriteFileBytes(foreign_, flowtest::MakeStepFile("FSS")));
  }
  ConversionArgs Args(IUnknown* client, long bulk = 0) {
    ConversionArgs a;
    a.pTransUnk = client;
    a.bIsBulk = bulk;
    a.config = options_.c_str();
    a.foreign = foreign_.c_str();
    a.intermediate = intermediate_.c_str();
    a.log = L"log.txt";
    return a;
  }
  HRESULT Import(IUnknown* client, long bulk = 0) {
    return morphalink_test::EarlyImport(step_, IID_IStep3D, Args(client, bulk));
  }
  HRESULT Export(IUnknown* client, long bulk = 0) {
    ConversionArgs a = Args(client, bulk);
    a.foreign = out_.c_str();
    return morphalink_test::EarlyExport(step_, IID_IStep3D, a);
  }

  static IUnknown* step_;
  qztest::ScratchDir dir_{L"srvflow"};
  std::wstring options_, foreign_, intermediate_, out_;
};
IUnknown* ServerFlow::step_ = nullptr;

}  // namespace

TEST_F(ServerFlow, StepImportRoad) {
  RecordingSink sink;
  ASSERT_EQ(S_OK, Import(&sink));
  const auto& m = sink.messages();
  ASSERT_GE(m.size(), 20u);
  // Header of the STEP file, then the machine.
  EXPECT_EQ(0x40000012u, m[0].nID);
  EXPECT_EQ(L"Ann", m[0].text);
  EXPECT_EQ(0x40000013u, m[1].nID);
  EXPECT_EQ(L"Works", m[1].text);
  EXPECT_EQ(0x40000014u, m[2].nID);
  EXPECT_EQ(L"Source CAD", m[2].text);
  EXPECT_EQ(kSectionEnd, m[3].nID);
  // The options read, applied and reported.
  int report = Find(sink, kInfo, Text(107));
  ASSERT_GT(report, 3);
  EXPECT_EQ(Format(116, Text(207)), m[report + 1].text);
  EXPECT_EQ(kSectionEnd, m[report + 15].nID);
  // The read, then nothing but the end.
  ASSERT_EQ(size_t(report) + 18, m.size());
  EXPECT_EQ(Text(147), m[report + 16].text);
  EXPECT_EQ(Text(183), m[report + 17].text);
  for (const LoggedMessage& one : m) {
    EXPECT_NE(kError, one.nID);
    EXPECT_EQ(0, one.bIsBulk);
    EXPECT_EQ(0, one.bCatia);
  }
  // The parts went to the intermediate file.
  EXPECT_TRUE(qztest::FileExists(intermediate_));

  // ... and come back out of it as a STEP file: the first solid alone, the
  // other parts left out with a warning.
  RecordingSink exporting;
  ASSERT_EQ(S_OK, Export(&exporting));
  EXPECT_EQ(std::vector<std::string>{"shape 2"}, ShapesOf(out_));
  int before = Find(exporting, kInfo, Text(36), Find(exporting, kInfo, Text(108)));
  ASSERT_GT(before, 0);
  ASSERT_EQ(size_t(before) + 4, exporting.messages().size());
  EXPECT_EQ(kError, exporting.messages()[before + 3].nID);
  EXPECT_EQ(Text(128), exporting.messages()[before + 3].text);
  EXPECT_EQ(Text(37), exporting.messages()[before + 1].text);
  std::wstring elapsed = exporting.messages()[before + 2].text;
  std::wstring head = Text(184);
  ASSERT_EQ(0u, elapsed.find(head));
  EXPECT_TRUE(std::regex_match(elapsed.substr(head.size()), std::wregex(L"00 : 00 : 0[0-9]")))
      << qztest::ToUtf8(elapsed);

  RecordingSink bulk;
  ASSERT_EQ(S_OK, Export(&bulk, 1));
  EXPECT_EQ((std::vector<std::string>{"shape 1", "shape 2", "shape 3"}), ShapesOf(out_));
  EXPECT_TRUE(TextsOf(bulk, kError).empty());
}

// A path of exactly `length` characters in full form ending in name, its
// folders made.
static std::wstring PathOfLength(const std::wstring& folder, size_t length, const std::wstring& name) {
  wchar_t full[1024];
  DWORD n = GetFullPathNameW(folder.c_str(), 1024, full, nullptr);
  std::wstring path(full, n);
  // Folders of 100 characters, then one that makes up the rest (at least 1).
  for (size_t room; path.size() + 1 + name.size() < length;) {
    room = length - path.size() - 1 - name.size();  // a folder and its separator
    path += L"\\" + std::wstring(room > 201 ? 100 : room - 1, L'f');
    CreateDirectoryW(path.c_str(), nullptr);
  }
  return path + L"\\" + name;
}

TEST_F(ServerFlow, AnOptionFileAtAPathTooLongForTheProfileReaderIsRefused) {
  const std::string options = "[Import Options]\nImport Author=Long Path\n";
  for (size_t length : {259u, 260u, 283u}) {
    SCOPED_TRACE(length);
    std::wstring path = PathOfLength(dir_.path(), length, L"o.ini");
    ASSERT_EQ(length, path.size());
    ASSERT_TRUE(qztest::WriteFileBytes(path, options));
    // The platform reads the file up to 259 characters, and past them takes
    // every key as missing.
    wchar_t value[64] = {};
    GetPrivateProfileStringW(L"Import Options", L"Import Author", L"missing", value, 64, path.c_str());
    EXPECT_EQ(length <= 259 ? L"Long Path" : L"missing", std::wstring(value));
    DeleteFileW(intermediate_.c_str());
    RecordingSink sink;
    ConversionArgs a = Args(&sink);
    a.config = path.c_str();
    if (length <= 259) {
      EXPECT_EQ(S_OK, morphalink_test::EarlyImport(step_, IID_IStep3D, a));
      EXPECT_TRUE(qztest::FileExists(intermediate_));
    } else {
      EXPECT_EQ(E_INVALIDARG, morphalink_test::EarlyImport(step_, IID_IStep3D, a));
      EXPECT_TRUE(sink.messages().empty());
      EXPECT_FALSE(qztest::FileExists(intermediate_));
    }
  }
  // A long foreign path converts; a long intermediate path cannot be handed
  // to the kernel, which says so.
  std::wstring model = PathOfLength(dir_.path(), 283, L"m.stp"), kernelFile = PathOfLength(dir_.path(), 284, L"k.xmt");
  ASSERT_TRUE(qztest::WriteFileBytes(model, flowtest::MakeStepFile("S")));
  RecordingSink longForeign, longIntermediate, longSource;
  ConversionArgs a = Args(&longForeign);
  a.foreign = model.c_str();
  EXPECT_EQ(S_OK, morphalink_test::EarlyImport(step_, IID_IStep3D, a));
  EXPECT_TRUE(TextsOf(longForeign, kError).empty());
  a = Args(&longIntermediate);
  a.intermediate = kernelFile.c_str();
  EXPECT_EQ(E_FAIL, morphalink_test::EarlyImport(step_, IID_IStep3D, a));
  EXPECT_EQ(std::vector<std::wstring>{L"Frustrum (FFOPWR) returned FR_open_fail"}, TextsOf(longIntermediate, 0));
  a = Args(&longSource);
  a.intermediate = kernelFile.c_str();
  a.foreign = out_.c_str();
  EXPECT_EQ(E_FAIL, morphalink_test::EarlyExport(step_, IID_IStep3D, a));
  EXPECT_EQ(std::vector<std::wstring>{L"Can not open input file"}, TextsOf(longSource, 0));
}

TEST_F(ServerFlow, AnExportOfTheChosenSolidSaysItLeftTheOthersOut) {
  IUnknown* iges = nullptr;
  ASSERT_EQ(S_OK, morphalink_test::CreateServerObject(CLSID_Iges3D, IID_IUnknown, reinterpret_cast<void**>(&iges)));
  // Solids written: the STEP file's shapes, the IGES file's solid entities.
  auto stepSolids = [](const std::wstring& path) { return ShapesOf(path).size(); };
  auto igesSolids = [](const std::wstring& path) {
    std::string bytes;
    if (!qztest::ReadFileBytes(path, &bytes)) return size_t(0);
    flowtest::IgesRecords r = flowtest::ReadIgesRecords(bytes);
    return size_t(std::count(r.types.begin(), r.types.end(), 186));
  };
  struct Class {
    IUnknown* object;
    const IID* iid;
    unsigned long errorKind;
    const wchar_t* extension;
    std::function<std::string(int)> file;
    std::function<size_t(const std::wstring&)> solids;
  } step = {step_, &IID_IStep3D, kError, L".stp", [](int n) { return flowtest::MakeStepFile(std::string(size_t(n), 'S')); },
            stepSolids},
    igs = {iges, &IID_IIges3D, 0, L".igs", flowtest::IgesSolidsFile, igesSolids};
  struct Case {
    const Class* c;
    int solids;
    long bulk;
    size_t written;
    bool warned;
  } cases[] = {
      {&step, 2, 0, 1, true}, {&step, 2, 1, 2, false}, {&step, 1, 0, 1, false},
      {&igs, 2, 0, 1, true},  {&igs, 2, 1, 2, false},  {&igs, 1, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qztest::ToUtf8(c.c->extension) + " " + std::to_string(c.solids) + " solids, bulk " +
                 std::to_string(c.bulk));
    std::wstring model = dir_ / (std::wstring(L"solids") + c.c->extension),
                 out = dir_ / (std::wstring(L"solids-out") + c.c->extension);
    ASSERT_TRUE(qztest::WriteFileBytes(model, c.c->file(c.solids)));
    DeleteFileW(out.c_str());
    RecordingSink importing, exporting;
    ConversionArgs a = Args(&importing);
    a.foreign = model.c_str();
    ASSERT_EQ(S_OK, morphalink_test::EarlyImport(c.c->object, *c.c->iid, a));
    ASSERT_TRUE(TextsOf(importing, c.c->errorKind).empty());
    a = Args(&exporting, c.bulk);
    a.foreign = out.c_str();
    EXPECT_EQ(S_OK, morphalink_test::EarlyExport(c.c->object, *c.c->iid, a));
    std::vector<std::wstring> errors = TextsOf(exporting, c.c->errorKind);  // an IGES bulk export's progress too
    EXPECT_EQ(c.warned ? 1 : 0, std::count(errors.begin(), errors.end(), Text(128)));
    EXPECT_EQ(0, std::count(errors.begin(), errors.end(), Text(129)) + std::count(errors.begin(), errors.end(), Text(130)));
    EXPECT_EQ(c.written, c.c->solids(out));
  }
  iges->Release();
}

TEST_F(ServerFlow, BulkImportProgress) {
  RecordingSink sink;
  ASSERT_EQ(S_OK, Import(&sink, 1));
  int progress = -1, status = 0;
  for (size_t i = 0; i < sink.messages().size(); ++i) {
    const LoggedMessage& m = sink.messages()[i];
    if (!m.bIsBulk) continue;
    EXPECT_EQ(0u, m.nID);
    if (!m.hasText) ++status;
    else if (m.text == L"Converting STEP file") progress = int(i);
  }
  EXPECT_EQ(2, status);
  EXPECT_GT(progress, Find(sink, kInfo, Text(107)));
  EXPECT_LT(progress, Find(sink, kInfo, Text(147)));
}

TEST_F(ServerFlow, ClientWithoutMessageInterface) {
  RecordingSink plain(false);
  EXPECT_EQ(E_NOINTERFACE, Import(&plain));
  EXPECT_TRUE(plain.messages().empty());
  EXPECT_TRUE(qztest::FileExists(intermediate_));
}

TEST_F(ServerFlow, UnreadableAndMissingFiles) {
  struct Case {
    const char* content;  // null: no file
    unsigned int message;
  } cases[] = {{nullptr, 130}, {"ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\n#1=X(;\n", 129}};
  for (const Case& c : cases) {
    DeleteFileW(foreign_.c_str());
    if (c.content) {
      ASSERT_TRUE(qztest::WriteFileBytes(foreign_, c.content));
    }
    RecordingSink sink;
    EXPECT_EQ(E_FAIL, Import(&sink, 1));
    EXPECT_EQ(std::vector<std::wstring>{Text(c.message)}, TextsOf(sink, kError));
    EXPECT_NE(-1, Find(sink, 0, L"Error converting STEP file"));
    EXPECT_FALSE(qztest::FileExists(intermediate_));
  }
  RecordingSink sink;
  EXPECT_EQ(E_FAIL, Export(&sink));
  EXPECT_EQ(std::vector<std::wstring>{L"Can not open input file"}, TextsOf(sink, 0));
  EXPECT_FALSE(qztest::FileExists(out_));
}

TEST_F(ServerFlow, OptionFileWithUnknownAndMissingKeys) {
  ASSERT_TRUE(qztest::WriteFileBytes(options_,
                                     "[Import Options]\nImport Class2 Wireframe=Maybe\nImport Class6 Solids=off\n"
                                     "Import Nonsense=On\n[Options]\nHealing And Sewing=ON\n"));
  RecordingSink sink;
  // Class VI solids off: only the sheet is read, with the warning.
  ASSERT_EQ(S_OK, Import(&sink));
  EXPECT_NE(-1, Find(sink, kInfo, Format(118, Text(207))));  // unknown value: the default, on
  EXPECT_NE(-1, Find(sink, kInfo, Format(120, Text(208))));
  EXPECT_NE(-1, Find(sink, kInfo, Format(168, Text(207))));
  EXPECT_NE(-1, Find(sink, kInfo, Format(121, Text(207))));  // missing key: the default
  EXPECT_NE(-1, Find(sink, kInfo, Text(217)));               // healing on: not a single part
  EXPECT_EQ(std::vector<std::wstring>{Text(128)}, TextsOf(sink, kError));
  RecordingSink exporting;
  ASSERT_EQ(S_OK, Export(&exporting));
  EXPECT_EQ(std::vector<std::string>{"shape 1"}, ShapesOf(out_));
}

TEST_F(ServerFlow, MissingArgumentsSendNothing) {
  RecordingSink sink;
  ConversionArgs a = Args(&sink);
  a.log = nullptr;
  EXPECT_EQ(E_INVALIDARG, morphalink_test::EarlyImport(step_, IID_IStep3D, a));
  a = Args(&sink);
  a.intermediate = nullptr;
  EXPECT_EQ(E_INVALIDARG, morphalink_test::EarlyExport(step_, IID_IStep3D, a));
  EXPECT_TRUE(sink.messages().empty());
  EXPECT_FALSE(qztest::FileExists(intermediate_));
}

TEST_F(ServerFlow, LateBoundImportConverts) {
  IDispatch* dispatch = nullptr;
  ASSERT_EQ(S_OK, step_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)));
  RecordingSink sink;
  HRESULT scode = E_UNEXPECTED;
  EXPECT_EQ(S_OK, morphalink_test::LateInvoke(dispatch, L"Import", Args(&sink), &scode));
  EXPECT_EQ(S_OK, scode);
  EXPECT_TRUE(qztest::FileExists(intermediate_));
  EXPECT_EQ(Text(183), sink.messages().back().text);
  // A failing conversion reaches a late-bound caller as an exception.
  DeleteFileW(foreign_.c_str());
  EXPECT_EQ(DISP_E_EXCEPTION, morphalink_test::LateInvoke(dispatch, L"Import", Args(&sink), &scode));
  EXPECT_EQ(E_FAIL, scode);
  dispatch->Release();
}

TEST_F(ServerFlow, SharedGeometryStaysLinearThroughTheIntermediateFile) {
  const int shapes = 300;
  std::string file = flowtest::MakeSharedStepFile(shapes, 300);
  ASSERT_TRUE(qztest::WriteFileBytes(foreign_, file));
  RecordingSink sink;
  ASSERT_EQ(S_OK, Import(&sink));
  // Each shape refers to the one shell: the intermediate file holds it once.
  EXPECT_LT(FileSize(intermediate_), 2 * static_cast<long long>(file.size()));

  // Every part, the shell and its points once.
  RecordingSink bulk;
  ASSERT_EQ(S_OK, Export(&bulk, 1));
  std::vector<std::string> all = ShapesOf(out_);
  ASSERT_EQ(size_t(shapes), all.size());
  EXPECT_EQ("shape 300", all.back());
  std::string text;
  ASSERT_TRUE(qztest::ReadFileBytes(out_, &text));
  EXPECT_EQ(1u, Count(text, "CLOSED_SHELL("));
  EXPECT_EQ(size_t(300 + shapes), Count(text, "CARTESIAN_POINT("));
  EXPECT_LT(text.size(), 2 * file.size());

  // The chosen part alone, with the whole shell it uses.
  RecordingSink single;
  ASSERT_EQ(S_OK, Export(&single));
  EXPECT_EQ(std::vector<std::string>{"shape 1"}, ShapesOf(out_));
  ASSERT_TRUE(qztest::ReadFileBytes(out_, &text));
  EXPECT_EQ(1u, Count(text, "CLOSED_SHELL("));
  EXPECT_EQ(size_t(301), Count(text, "CARTESIAN_POINT("));
}

TEST_F(ServerFlow, ColoursAndMappedAssembliesKeepEveryEntityThroughTheServer) {
  struct Case {
    std::string file;
    long bulk;
  } cases[] = {{stepfiles::ColouredPart(), 0}, {stepfiles::MappedAssembly(), 1}};
  for (const Case& c : cases) {
    ASSERT_TRUE(qztest::WriteFileBytes(foreign_, c.file));
    RecordingSink importing, exporting;
    ASSERT_EQ(S_OK, Import(&importing));
    ASSERT_EQ(S_OK, Export(&exporting, c.bulk));
    EXPECT_TRUE(TextsOf(exporting, kError).empty());
    std::string text;
    ASSERT_TRUE(qztest::ReadFileBytes(out_, &text));
    std::map<std::string, int> in = stepfiles::TypeCounts(c.file), out = stepfiles::TypeCounts(text);
    EXPECT_EQ(in, out);
    EXPECT_EQ(3, out["STYLED_ITEM"]);
  }
}

TEST_F(ServerFlow, PathsNamingOneFileAreRefusedBeforeAnythingIsWritten) {
  std::string model;
  ASSERT_TRUE(qztest::ReadFileBytes(foreign_, &model));
  std::wstring upper = foreign_;
  for (wchar_t& c : upper) c = towupper(c);
  ASSERT_TRUE(CreateDirectoryW((dir_ / L"sub").c_str(), nullptr));
  RecordingSink sink;
  // An import whose intermediate file is the model itself, spelled otherwise.
  ConversionArgs a = Args(&sink);
  a.intermediate = upper.c_str();
  EXPECT_EQ(E_INVALIDARG, morphalink_test::EarlyImport(step_, IID_IStep3D, a));
  EXPECT_TRUE(sink.messages().empty());
  std::string after;
  ASSERT_TRUE(qztest::ReadFileBytes(foreign_, &after));
  EXPECT_EQ(model, after);

  // An export whose target is the intermediate file it reads.
  ASSERT_EQ(S_OK, Import(&sink));
  std::string kernelFile;
  ASSERT_TRUE(qztest::ReadFileBytes(intermediate_, &kernelFile));
  std::wstring roundabout = dir_ / L"sub\\..\\model.xmt";
  a = Args(&sink);
  a.foreign = roundabout.c_str();
  RecordingSink exporting;
  a.pTransUnk = &exporting;
  EXPECT_EQ(E_INVALIDARG, morphalink_test::EarlyExport(step_, IID_IStep3D, a));
  ASSERT_TRUE(qztest::ReadFileBytes(intermediate_, &after));
  EXPECT_EQ(kernelFile, after);
  EXPECT_TRUE(exporting.messages().empty());
}

TEST_F(ServerFlow, AConversionStartedFromLogMsgIsRefusedAndTheOuterOneKeepsItsOptions) {
  // The outer conversion leaves class VI solids out; a nested one with the
  // defaults would switch them on under it.
  ASSERT_TRUE(qztest::WriteFileBytes(options_, "[Import Options]\nImport Class6 Solids=Off\n"));
  std::wstring defaults = dir_ / L"defaults.ini", innerFile = dir_ / L"inner.xmt";
  ASSERT_TRUE(qztest::WriteFileBytes(defaults, ""));
  RecordingSink outer, inner;
  HRESULT innerResult = E_UNEXPECTED;
  outer.OnMessage(16, [&] {  // in the option report: the outer options are applied
    ConversionArgs a = Args(&inner);
    a.config = defaults.c_str();
    a.intermediate = innerFile.c_str();
    innerResult = morphalink_test::EarlyImport(step_, IID_IStep3D, a);
  });
  ASSERT_EQ(S_OK, Import(&outer));
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_BUSY), innerResult);
  EXPECT_TRUE(inner.messages().empty());
  EXPECT_FALSE(qztest::FileExists(innerFile));
  EXPECT_NE(-1, Find(outer, kInfo, Format(120, Text(208))));
  EXPECT_EQ(std::vector<std::wstring>{Text(128)}, TextsOf(outer, kError));
  // Converted as reported: the sheet alone.
  RecordingSink bulk;
  ASSERT_EQ(S_OK, Export(&bulk, 1));
  EXPECT_EQ(std::vector<std::string>{"shape 1"}, ShapesOf(out_));
}

TEST_F(ServerFlow, AFailureThatThrowsEndsTheCallAndTheServerGoesOn) {
  ThrowSwitch throws;
  struct Case {
    const char* what;
    bool import;
    DWORD kind;
    HRESULT hr;
    const wchar_t* bulkError;
  } cases[] = {
      {"import, want of memory", true, 1, E_OUTOFMEMORY, L"Error converting STEP file"},
      {"import, another failure", true, 2, E_FAIL, L"Error converting STEP file"},
      {"export, want of memory", false, 1, E_OUTOFMEMORY, L"Error converting to STEP file"},
  };
  RecordingSink first;
  ASSERT_EQ(S_OK, Import(&first));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileW(out_.c_str());
    ASSERT_TRUE(throws.Set(c.kind));
    RecordingSink sink;
    EXPECT_EQ(c.hr, c.import ? Import(&sink, 1) : Export(&sink, 1));
    EXPECT_TRUE(throws.Taken());
    EXPECT_EQ(c.bulkError, sink.messages().back().text);
    EXPECT_EQ(1, sink.messages().back().bIsBulk);
    EXPECT_EQ(1u, sink.refs());
    EXPECT_FALSE(qztest::FileExists(out_));
    // The same server serves the next call.
    RecordingSink next;
    EXPECT_EQ(S_OK, c.import ? Import(&next) : Export(&next));
  }
}
