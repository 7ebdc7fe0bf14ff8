// The conversions of Iges3D, Catia3D and ProE3D in-process through the
// conversion seam: messages, the translators' calls, results and files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClientMessages.h"
#include "FlowTestSupport.h"
#include "IgesFiles.h"
#include "IgesModel.h"
#include "KernelExchange.h"
#include "TranslatorFlow.h"
#include "kqcatiav4.h"
#include "kqiges.h"
#include "kqproe.h"
#include "testkit.h"

using flowtest::Bstr;
using flowtest::Find;
using flowtest::Text;
using flowtest::TextsOf;

namespace {

constexpr ULONG kSectionEnd = 0x4000001E;

// The kinds and parts that an intermediate file holds: body type and
// payload size per part.
std::vector<int> BodyTypes(const std::wstring& intermediate) {
  int count = 0;
  QK_PART_t* parts = nullptr;
  if (ReceiveIntermediateFile(intermediate.c_str(), &count, &parts) != 0) return {-1};
  std::vector<int> types;
  for (int i = 0; i < count; ++i) {
    int type = 0;
    types.push_back(QK_BODY_ask_type(parts[i], &type));
  }
  QK_ENTITY_delete(count, parts);
  QK_MEMORY_free(parts);
  return types;
}

class ClassFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    flowtest::UseMessageLibrary();
    KQIGES_DEBUG_reset_options();
    KQCATIA_DEBUG_reset_options();
    KQPROE_DEBUG_reset_options();
    KqJournal_Enable(1);
    KqJournal_Clear();
    options_ = dir_ / L"options.ini";
    intermediate_ = dir_ / L"model.xmt";
    ASSERT_TRUE(flowtest::WriteOptionFile(options_, ""));
  }
  void TearDown() override {
    EXPECT_EQ(0, QK_SESSION_ask_n_parts());
    EXPECT_EQ(0, QK_SESSION_ask_n_memory_blocks());
    EXPECT_EQ(nullptr, GetClientSink());
  }
  HRESULT Import(TranslatorKind kind, IUnknown* client, const std::wstring& foreign, long isPart = 0, long bulk = 0) {
    return TranslatorImport(kind, client, isPart, bulk, Bstr(options_), Bstr(foreign), Bstr(intermediate_),
                            Bstr(L"log.txt"));
  }
  HRESULT Export(TranslatorKind kind, IUnknown* client, const std::wstring& foreign, long bulk = 0) {
    return TranslatorExport(kind, client, 0, bulk, Bstr(options_), Bstr(foreign), Bstr(intermediate_),
                            Bstr(L"log.txt"));
  }
  bool Called(const char* library, const std::string& prefix) {
    for (const std::string& line : KqJournalLines(library))
      if (line.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
  }

  qztest::ScratchDir dir_{L"classflow"};
  std::wstring options_, intermediate_;
};

const char kAllRoots[] =
    "[Import Options 3D]\nImport Free Curves=On\nImport Free Surfaces=On\nImport Blank Entities=On\n";

}  // namespace

TEST_F(ClassFlow, IgesImportReadsEveryAdmittedRoot) {
  std::wstring model = dir_ / L"model.igs";
  ASSERT_TRUE(qztest::WriteFileBytes(model, flowtest::IgesModelFile()));
  ASSERT_TRUE(flowtest::WriteOptionFile(options_, kAllRoots));
  RecordingSink sink;
  ASSERT_EQ(S_OK, Import(TranslatorKind::Iges, &sink, model));
  // The global section's author, organisation and system first.
  ASSERT_GE(sink.messages.size(), 4u);
  EXPECT_EQ(L"Ann", sink.messages[0].text);
  EXPECT_EQ(L"Works", sink.messages[1].text);
  EXPECT_EQ(L"Source CAD", sink.messages[2].text);
  int report = Find(sink, 2, Text(57));
  int end = Find(sink, kSectionEnd, L"", size_t(report));
  ASSERT_GT(report, 3);
  ASSERT_EQ(report + 13, end);
  ASSERT_EQ(size_t(end) + 3, sink.messages.size());
  EXPECT_EQ(Text(147), sink.messages[end + 1].text);
  EXPECT_EQ(Text(183), sink.messages[end + 2].text);
  for (int i = report; i < int(sink.messages.size()); ++i) EXPECT_EQ(i == end ? kSectionEnd : 2u, sink.messages[i].nID) << i;
  // The solid, the free surface, the curve and both points; the callback
  // record's head cleared: no callback.
  EXPECT_EQ((std::vector<int>{10, 11, 12, 14, 14}), BodyTypes(intermediate_));
  std::vector<std::string> calls = KqJournalLines("kqiges");
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ("KqIgesApi()", calls[0]);
  EXPECT_EQ("~KqIgesApi()", calls.back());
}

TEST_F(ClassFlow, IgesSwitchesThatLeaveEntitiesOutWarnAndStillTransmit) {
  std::wstring model = dir_ / L"model.igs";
  ASSERT_TRUE(qztest::WriteFileBytes(model, flowtest::IgesModelFile()));
  struct Case {
    const char* ini;
    std::vector<int> types;
  } cases[] = {
      {"", {10}},  // free curves and points, free surfaces and blanked entities off
      {"[Import Options 3D]\nImport Free Curves=On\n", {10, 12, 14}},
      {"[Import Options 3D]\nImport MSBO Entities=Off\nImport Free Surfaces=On\n", {11}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(flowtest::WriteOptionFile(options_, c.ini));
    DeleteFileW(intermediate_.c_str());
    RecordingSink sink;
    EXPECT_EQ(S_OK, Import(TranslatorKind::Iges, &sink, model)) << c.ini;
    EXPECT_EQ(std::vector<std::wstring>{Text(128)}, TextsOf(sink, 0)) << c.ini;
    EXPECT_EQ(c.types, BodyTypes(intermediate_)) << c.ini;
  }
  // A file that is not IGES: 129 and nothing transmitted.
  ASSERT_TRUE(qztest::WriteFileBytes(model, "not an IGES file\n"));
  DeleteFileW(intermediate_.c_str());
  RecordingSink sink;
  EXPECT_EQ(E_FAIL, Import(TranslatorKind::Iges, &sink, model, 0, 1));
  EXPECT_EQ((std::vector<std::wstring>{L"Converting IGES file", Text(129), L"Error converting IGES file"}),
            TextsOf(sink, 0));
  EXPECT_FALSE(qztest::FileExists(intermediate_));
}

TEST_F(ClassFlow, IgesExportWritesTheSolidAloneUnlessBulk) {
  std::wstring model = dir_ / L"model.igs", out = dir_ / L"out.igs";
  ASSERT_TRUE(qztest::WriteFileBytes(model, flowtest::IgesModelFile()));
  ASSERT_TRUE(flowtest::WriteOptionFile(options_, kAllRoots));
  RecordingSink importing;
  ASSERT_EQ(S_OK, Import(TranslatorKind::Iges, &importing, model));
  struct Case {
    long bulk;
    const char* width;
    const char* lineEnd;
    std::vector<int> types;
  } cases[] = {
      {0, "1", "\n", {186, 514, 510, 128}},
      {1, "2", "\r\n", {186, 514, 510, 128, 128, 110, 116, 116}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(flowtest::WriteOptionFile(
        options_, std::string(kAllRoots) +
                      "[Export Options 3D]\nExport Author=Bea\nExport Organization=Shop\nExport Originating System=Q 2\n"
                      "Export Receiving System=Mill\nExport Start Section=From the tests.\nExport IGES Units=Inches\n"
                      "Export End Of Line Character Width=" + c.width + "\n"));
    KqJournal_Clear();
    RecordingSink sink;
    ASSERT_EQ(S_OK, Export(TranslatorKind::Iges, &sink, out, c.bulk));
    std::string bytes;
    ASSERT_TRUE(qztest::ReadFileBytes(out, &bytes));
    flowtest::IgesRecords r = flowtest::ReadIgesRecords(bytes);
    ASSERT_EQ("", r.fault);
    EXPECT_EQ(c.lineEnd, r.lineEnd);
    EXPECT_EQ(c.types, r.types);
    EXPECT_EQ(std::vector<std::string>{"From the tests."}, r.start);
    ASSERT_GE(r.global.size(), 22u);
    EXPECT_EQ("Q 2", r.global[4]);
    EXPECT_EQ("Mill", r.global[11]);
    EXPECT_EQ("2", r.global[13]);  // the unit the coordinates are in, whatever the option says
    EXPECT_EQ("MM", r.global[14]);
    EXPECT_EQ("Bea", r.global[20]);
    EXPECT_EQ("Shop", r.global[21]);
    // In bulk mode the progress text goes right before the write.
    int write = Find(sink, 2, Text(36));
    ASSERT_GT(write, 0);
    EXPECT_EQ(c.bulk != 0, Find(sink, 0, L"Converting to IGES file.") == write + 1);
    EXPECT_EQ(Text(37), sink.messages.at(write + 1 + c.bulk).text);
    // The solid alone leaves the other parts out: a warning.
    EXPECT_EQ(c.bulk ? std::vector<std::wstring>{L"Converting to IGES file."} : std::vector<std::wstring>{Text(128)}, TextsOf(sink, 0));
  }
  // The file reads back with the export's header.
  std::wstring again = dir_ / L"again.xmt";
  RecordingSink reading;
  ASSERT_EQ(S_OK, TranslatorImport(TranslatorKind::Iges, &reading, 0, 0, Bstr(options_), Bstr(out), Bstr(again),
                                   Bstr(L"log")));
  EXPECT_EQ(L"Bea", reading.messages.at(0).text);
  EXPECT_EQ(L"Shop", reading.messages.at(1).text);
  EXPECT_EQ(L"Q 2", reading.messages.at(2).text);
}

TEST_F(ClassFlow, IgesRoundTripKeepsTheUnitAndEveryEntityButWhatItSaysItLeftOut) {
  const std::string source = flowtest::IgesInchLibraryPartFile();
  std::wstring model = dir_ / L"part.igs", out = dir_ / L"out.igs";
  ASSERT_TRUE(qztest::WriteFileBytes(model, source));
  ASSERT_TRUE(flowtest::WriteOptionFile(options_, std::string(kAllRoots) + "[Export Options 3D]\nExport IGES Units=Millimeters\n"));
  // The note is left out (annotations are off): a warning; the group, the
  // subfigure and the unknown type ride with the parts.
  RecordingSink importing;
  ASSERT_EQ(S_OK, Import(TranslatorKind::Iges, &importing, model));
  EXPECT_EQ(std::vector<std::wstring>{Text(128)}, TextsOf(importing, 0));
  EXPECT_EQ((std::vector<int>{11, 12, 12}), BodyTypes(intermediate_));
  RecordingSink exporting;
  ASSERT_EQ(S_OK, Export(TranslatorKind::Iges, &exporting, out));
  EXPECT_EQ(std::vector<std::wstring>{}, TextsOf(exporting, 0));

  std::string written;
  ASSERT_TRUE(qztest::ReadFileBytes(out, &written));
  iges::File before, after;
  iges::Error error;
  ASSERT_EQ(iges::Status::Ok, iges::ReadFile(source, before, &error)) << error.what;
  ASSERT_EQ(iges::Status::Ok, iges::ReadFile(written, after, &error)) << error.what;
  EXPECT_EQ(1, after.global.unitFlag);
  EXPECT_EQ("INCH", after.global.unitName);
  std::vector<int> types, typesAfter;
  for (const iges::Entity& e : before.entities)
    if (e.type != 212) types.push_back(e.type);
  for (const iges::Entity& e : after.entities) typesAfter.push_back(e.type);
  EXPECT_EQ(types, typesAfter);
  // The first line starts where it did: 1.25, 2.5, -0.75 inches.
  auto startInMillimetres = [](const iges::File& f) {
    const double perUnit = f.global.unitFlag == 1 ? 25.4 : f.global.unitFlag == 2 ? 1.0 : 0.0;
    std::vector<double> point;
    for (size_t k = 0; k < 3; ++k) {
      double v = 0;
      EXPECT_TRUE(f.entities.at(2).params.at(k).AsReal(&v));
      point.push_back(v * perUnit);
    }
    return point;
  };
  ASSERT_EQ(110, after.entities.at(2).type);
  std::vector<double> start = startInMillimetres(after);
  EXPECT_EQ(startInMillimetres(before), start);
  EXPECT_DOUBLE_EQ(31.75, start.at(0));
  EXPECT_DOUBLE_EQ(-19.05, start.at(2));
}

TEST_F(ClassFlow, IgesExportFailsBeforeItsWriteOnlyOnAReceiveError) {
  QK_PART_t none = 0;
  ASSERT_EQ(0, TransmitIntermediateFile(0, &none, intermediate_.c_str()));
  std::wstring out = dir_ / L"out.igs";
  RecordingSink sink;
  // Nothing received: the translator is asked to write nothing and refuses.
  EXPECT_EQ(E_FAIL, Export(TranslatorKind::Iges, &sink, out, 1));
  EXPECT_TRUE(Called("kqiges", "Write(0, "));
  EXPECT_EQ(
      (std::vector<std::wstring>{L"Converting to IGES file.", Text(129), L"Error converting to IGES file"}),
      TextsOf(sink, 0));
  // No intermediate file: the receive's text, no write.
  DeleteFileW(intermediate_.c_str());
  KqJournal_Clear();
  RecordingSink missing;
  EXPECT_EQ(E_FAIL, Export(TranslatorKind::Iges, &missing, out));
  EXPECT_FALSE(Called("kqiges", "Write("));
  EXPECT_EQ(std::vector<std::wstring>{L"Can not open input file"}, TextsOf(missing, 0));
}

TEST_F(ClassFlow, CatiaContainerRoundTripsAndOtherFilesFail) {
  const std::string container =
      "KQCATIA-MODEL 1\nfield author Ann\npart SOLIDE 0 - - 5\nsolid\npart FACE 0 - - 4\nface\n"
      "part WIRE 0 - - 4\nwire\nend\n";
  std::wstring model = dir_ / L"model.cat", out = dir_ / L"out.cat";
  ASSERT_TRUE(qztest::WriteFileBytes(model, container));
  RecordingSink sink;
  ASSERT_EQ(S_OK, Import(TranslatorKind::Catia, &sink, model));
  EXPECT_EQ((std::vector<int>{10, 11, 12}), BodyTypes(intermediate_));
  EXPECT_EQ(Text(173), sink.messages.at(Find(sink, 2, Text(173))).text);
  EXPECT_EQ("KqCatiaApi()", KqJournalLines("kqcatiav4").at(0));
  // Every part goes out, also outside bulk mode, solids as SOLIDE.
  ASSERT_TRUE(flowtest::WriteOptionFile(options_, "[Options]\nAttribute Transfer=Off\n"));
  RecordingSink exporting;
  ASSERT_EQ(S_OK, Export(TranslatorKind::Catia, &exporting, out, 1));
  std::string text;
  ASSERT_TRUE(qztest::ReadFileBytes(out, &text));
  EXPECT_NE(std::string::npos,
            text.find("part SOLIDE 0 - - 5\nsolid\npart FACE 0 - - 4\nface\npart WIRE 0 - - 4\nwire\nend\n"))
      << text;
  // In bulk mode the progress text follows the receive, before the write.
  int progress = Find(exporting, 0, L"Converting to CATIA file.");
  ASSERT_GT(progress, Find(exporting, 2, Text(197)));
  EXPECT_LT(progress, Find(exporting, 2, Text(36)));

  struct Other {
    const char* what;
    std::string content;
  } others[] = {{"IGES", flowtest::IgesModelFile()},
                {"a damaged container", "KQCATIA-MODEL 1\npart SOLIDE 0 - - 99\nshort\nend\n"},
                {"another mark", "CATIA V4 model\n"}};
  for (const Other& o : others) {
    ASSERT_TRUE(qztest::WriteFileBytes(model, o.content));
    DeleteFileW(intermediate_.c_str());
    RecordingSink failing;
    EXPECT_EQ(E_FAIL, Import(TranslatorKind::Catia, &failing, model)) << o.what;
    EXPECT_EQ(std::vector<std::wstring>{Text(129)}, TextsOf(failing, 0)) << o.what;
    EXPECT_FALSE(qztest::FileExists(intermediate_)) << o.what;
  }
}

TEST_F(ClassFlow, CatiaExportOfAModelItsReaderWouldRefuseFailsAsAFailedWrite) {
  // 100001 parts: one more than a container holds.
  std::vector<QK_BODY_t> made(100001);
  for (QK_BODY_t& body : made) ASSERT_EQ(0, QK_BODY_create(QK_BODY_type_solid, QK_CLASS_body, "s", 1, &body));
  int code = TransmitIntermediateFile(int(made.size()), made.data(), intermediate_.c_str());
  QK_ENTITY_delete(int(made.size()), made.data());
  ASSERT_EQ(0, code);
  std::wstring out = dir_ / L"out.cat";
  RecordingSink sink;
  EXPECT_EQ(E_FAIL, Export(TranslatorKind::Catia, &sink, out, 1));
  EXPECT_EQ((std::vector<std::wstring>{L"Converting to CATIA file.", Text(129), L"Error converting to Catia file"}),
            TextsOf(sink, 0));
  EXPECT_FALSE(qztest::FileExists(out));
  EXPECT_TRUE(Called("kqcatiav4", "Write(100001, "));
}

TEST_F(ClassFlow, ProEPartAndAssemblyWithItsComponentsBesideIt) {
  std::wstring part = dir_ / L"single.prt", top = dir_ / L"top.asm";
  ASSERT_TRUE(qztest::WriteFileBytes(part, "KQPROE-PART 1\npart SOLID 0 - - 5\nsolid\nend\n"));
  ASSERT_TRUE(qztest::WriteFileBytes(dir_ / L"a.prt", "KQPROE-PART 1\npart SHEET 0 - - 1\na\nend\n"));
  ASSERT_TRUE(qztest::WriteFileBytes(dir_ / L"b.prt", "KQPROE-PART 1\npart WIRE 0 - - 1\nb\nend\n"));
  ASSERT_TRUE(qztest::WriteFileBytes(top, "KQPROE-ASSEMBLY 1\ncomponent - a.prt\ncomponent - b.prt\nend\n"));
  RecordingSink sink;
  ASSERT_EQ(S_OK, Import(TranslatorKind::ProE, &sink, part, 1));
  EXPECT_EQ(std::vector<int>{10}, BodyTypes(intermediate_));
  EXPECT_EQ(Text(147), sink.messages.at(sink.messages.size() - 2).text);
  int report = Find(sink, 5000, Text(178));
  ASSERT_GT(report, 0);
  for (size_t i = size_t(report); i < sink.messages.size(); ++i) {
    ULONG kind = sink.messages[i].nID;
    EXPECT_TRUE(kind == 5000u || kind == kSectionEnd) << i;
  }

  // An assembly in bulk mode: the search folder is the file's, and the
  // translator's status calls come at the start and the end of the read.
  KqJournal_Clear();
  RecordingSink bulk;
  ASSERT_EQ(S_OK, Import(TranslatorKind::ProE, &bulk, top, 0, 1));
  EXPECT_EQ((std::vector<int>{11, 12}), BodyTypes(intermediate_));
  int before = Find(bulk, 5000, Text(217)), after = Find(bulk, 5000, Text(183));
  int statusCalls = 0;
  for (size_t i = 0; i < bulk.messages.size(); ++i)
    if (bulk.messages[i].bulk && bulk.messages[i].nullText) {
      ++statusCalls;
      EXPECT_GT(int(i), before);
      EXPECT_LT(int(i), after);
    }
  EXPECT_EQ(2, statusCalls);
  EXPECT_NE(-1, Find(bulk, 0, L"Converting PROE file"));
  EXPECT_TRUE(Called("kqproe", "Read(" + qztest::ToUtf8(top) + ", " + qztest::ToUtf8(dir_.path()) + "\\"))
      << ::testing::PrintToString(KqJournalLines("kqproe"));

  // A missing component is left out with a warning.
  DeleteFileW((dir_ / L"b.prt").c_str());
  RecordingSink partial;
  ASSERT_EQ(S_OK, Import(TranslatorKind::ProE, &partial, top));
  EXPECT_EQ(std::vector<std::wstring>{Text(128)}, TextsOf(partial, 5001));
  EXPECT_EQ(std::vector<int>{11}, BodyTypes(intermediate_));
}

TEST_F(ClassFlow, ProEAssemblyWhoseFolderDoesNotFitFailsWithoutARead) {
  // 259 characters of folder fit; one more does not.
  std::wstring folder = dir_.path() + L"\\";
  std::wstring fits = folder + std::wstring(259 - folder.size() - 1, L'f') + L"\\";
  ASSERT_EQ(259u, fits.size());
  std::wstring longer = fits + L"g\\";
  ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + fits).c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + longer).c_str(), nullptr));
  const std::string assembly = "KQPROE-ASSEMBLY 1\ncomponent - a.prt\nend\n";
  for (const std::wstring& at : {fits, longer}) {
    ASSERT_TRUE(qztest::WriteFileBytes(L"\\\\?\\" + at + L"top.asm", assembly));
    ASSERT_TRUE(qztest::WriteFileBytes(L"\\\\?\\" + at + L"a.prt", "KQPROE-PART 1\npart SOLID 0 - - 1\na\nend\n"));
  }
  RecordingSink fitting;
  EXPECT_EQ(S_OK, Import(TranslatorKind::ProE, &fitting, fits + L"top.asm"));
  EXPECT_EQ(std::vector<int>{10}, BodyTypes(intermediate_));

  DeleteFileW(intermediate_.c_str());
  KqJournal_Clear();
  RecordingSink sink;
  EXPECT_EQ(E_FAIL, Import(TranslatorKind::ProE, &sink, longer + L"top.asm", 0, 1));
  EXPECT_FALSE(Called("kqproe", "Read("));
  EXPECT_EQ((std::vector<std::wstring>{Text(130)}), TextsOf(sink, 5001));
  EXPECT_NE(-1, Find(sink, 0, L"Error converting PROE file"));
  EXPECT_EQ(Text(183), sink.messages.at(Find(sink, 5001, Text(130)) - 1).text);
  EXPECT_FALSE(qztest::FileExists(intermediate_));
}

TEST_F(ClassFlow, AnExceptionInATranslatorEndsTheConversionWithTheClassesBulkText) {
  std::wstring iges = dir_ / L"model.igs", catia = dir_ / L"model.cat", proe = dir_ / L"model.prt";
  ASSERT_TRUE(qztest::WriteFileBytes(iges, flowtest::IgesModelFile()));
  ASSERT_TRUE(qztest::WriteFileBytes(catia, "KQCATIA-MODEL 1\npart SOLIDE 0 - - 1\ns\nend\n"));
  ASSERT_TRUE(qztest::WriteFileBytes(proe, "KQPROE-PART 1\npart SOLID 0 - - 1\ns\nend\n"));
  qztest::RegistrySandbox registry;  // the translators' switches are per-user DEBUG values
  const std::wstring key = L"Software\\Brindlow\\Quarlin\\Version 221\\DEBUG";
  struct Case {
    TranslatorKind kind;
    const wchar_t* file;
    const wchar_t* switchName;
    DWORD throwKind;
    HRESULT result;
    const wchar_t* bulkError;
  } cases[] = {
      {TranslatorKind::Iges, iges.c_str(), L"KQIGES_DEBUG_THROW", 1, E_OUTOFMEMORY, L"Error converting IGES file"},
      {TranslatorKind::Catia, catia.c_str(), L"KQCATIA_DEBUG_THROW", 2, E_FAIL, L"Error converting Catia file"},
      {TranslatorKind::ProE, proe.c_str(), L"KQPROE_DEBUG_THROW", 1, E_OUTOFMEMORY, L"Error converting PROE file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qztest::ToUtf8(c.switchName));
    ASSERT_TRUE(qztest::RegistrySandbox::SetDword(key, c.switchName, c.throwKind));
    DeleteFileW(intermediate_.c_str());
    RecordingSink sink;
    EXPECT_EQ(c.result, Import(c.kind, &sink, c.file, 1, 1));
    EXPECT_FALSE(qztest::RegistrySandbox::Get(key, c.switchName).exists) << "the translator took the switch";
    EXPECT_EQ(c.bulkError, sink.messages.back().text);
    EXPECT_EQ(1u, sink.refs());
    EXPECT_FALSE(qztest::FileExists(intermediate_));
    RecordingSink next;
    EXPECT_EQ(S_OK, Import(c.kind, &next, c.file, 1));
  }
}
