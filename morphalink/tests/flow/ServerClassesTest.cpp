// Conversions of Iges3D, Catia3D and ProE3D through the running server, on
// files and option files made here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GUserText.h"
#include "IgesFiles.h"
#include "ServerClient.h"
#include "ServerObjectsTest.h"
#include "ServerTexts.h"
#include "testkit.h"

using morphalink_test::ConversionArgs;
using morphalink_test::LoggedMessage;
using morphalink_test::RecordingSink;
using servertest::Find;
using servertest::Format;
using servertest::FormatNumber;
using servertest::Text;
using servertest::TextsOf;

namespace {

// Message kind that the IGES import's options report carries on its empty entry, 13 places after
// the report's first message.
constexpr unsigned long kSectionEnd = 0x4000001E;

// Formats text id with text 207 when on is true and with text 208 when false, so Word(168, false)
// is Format(168, Text(208)).
std::wstring Word(unsigned int id, bool on) { return Format(id, Text(on ? 207 : 208)); }

// Indexes into both objects_ and kIids, so its order must match the CLSID list in SetUpTestSuite
// and the kIids table: Catia, Iges, then ProE.
enum Class { kCatia, kIges, kProE };

// The template count of 3 must match the number of classes created in SetUpTestSuite and the size
// of kIids.
class ServerClasses : public servertest::ServerObjectsTest<ServerClasses, 3> {
 protected:
  ServerClasses() : ServerObjectsTest(L"srvclasses") {}
  // The objects are made once for the whole suite and shared by every test, in the same order as
  // the Class enum, so objects_[kIges] is the Iges3D object.
  static void SetUpTestSuite() { CreateObjects({&CLSID_Catia3D, &CLSID_Iges3D, &CLSID_ProE3D}); }
  // The c_str pointers stay valid for the call because options_ and intermediate_ are fixture
  // members and foreign is held by the caller; part and bulk go through as longs and default to 0.
  HRESULT Import(Class c, IUnknown* client, const std::wstring& foreign, long part = 0, long bulk = 0) {
    ConversionArgs a;
    a.pTransUnk = client;
    a.bIsPart = part;
    a.bIsBulk = bulk;
    a.config = options_.c_str();
    a.foreign = foreign.c_str();
    a.intermediate = intermediate_.c_str();
    a.log = L"log.txt";
    return morphalink_test::EarlyImport(objects_[c], *kIids[c], a);
  }
  // Export reads intermediate_, which an earlier Import must have written, and writes the foreign
  // file; unlike Import it never sets the part flag.
  HRESULT Export(Class c, IUnknown* client, const std::wstring& foreign, long bulk = 0) {
    ConversionArgs a;
    a.pTransUnk = client;
    a.bIsBulk = bulk;
    a.config = options_.c_str();
    a.foreign = foreign.c_str();
    a.intermediate = intermediate_.c_str();
    a.log = L"log.txt";
    return morphalink_test::EarlyExport(objects_[c], *kIids[c], a);
  }

  // Indexed by Class, in the same order as the objects.
  static const IID* const kIids[3];
};
const IID* const ServerClasses::kIids[3] = {&IID_ICatia3D, &IID_IIges3D, &IID_IProE3D};

}  // namespace

TEST_F(ServerClasses, IgesImportReportsTheFileAndTheOptions) {
  std::wstring model = dir_ / L"model.igs";
  // The three header fields written here must come back as the texts of the first three messages.
  ASSERT_TRUE(qztest::WriteFileBytes(model, flowtest::IgesModelFile("Ann", "Works", "Source CAD")));
  ASSERT_TRUE(qztest::WriteFileBytes(options_, "[Import Options 3D]\nImport Free Curves=On\nImport Free Surfaces=On\n"
                                               "Import Blank Entities=On\nImport Maximum Sewing Tolerance=0.01\n"
                                               "Import Minimum Sewing Tolerance=0.0001\n"));
  RecordingSink sink;
  ASSERT_EQ(S_OK, Import(kIges, &sink, model));
  const auto& m = sink.messages();
  // The report checked below runs to the end of the messages, so fewer than 20 would leave out
  // part of it.
  ASSERT_GE(m.size(), 20u);
  EXPECT_EQ(0x40000012u, m[0].nID);
  EXPECT_EQ(L"Ann", m[0].text);
  EXPECT_EQ(L"Works", m[1].text);
  EXPECT_EQ(L"Source CAD", m[2].text);
  // Start of the options report: the first kind-2 message with Text(57). Requiring more than 3
  // keeps it after the three header messages.
  int report = Find(sink, 2, Text(57));
  ASSERT_GT(report, 3);
  // Sixteen entries from the report's heading to the last message; entry 13, the empty text, is
  // the one whose kind is checked against kSectionEnd.
  std::vector<std::wstring> expected = {
      Text(57),          Word(70, true),    FormatNumber(71, 0.01),  FormatNumber(72, 0.0001), FormatNumber(73, 10.0),
      Word(170, true),   Word(171, true),   Word(172, true),   Word(165, true),    Word(166, true),
      Word(167, true),   Word(168, false),  Word(169, false),  L"",                Text(147),
      Text(183)};
  std::vector<std::wstring> texts;
  for (size_t i = size_t(report); i < m.size(); ++i) texts.push_back(m[i].text);
  EXPECT_EQ(expected, texts);
  EXPECT_EQ(kSectionEnd, m[report + 13].nID);
  // A full option file produces no kind-0 message at all.
  EXPECT_TRUE(TextsOf(sink, 0).empty());
  EXPECT_TRUE(qztest::FileExists(intermediate_));

  // The option file's defaults leave curves, points, free surfaces and
  // blanked entities out: a warning, and the solid is transmitted.
  ASSERT_TRUE(qztest::WriteFileBytes(options_, ""));
  // Deleted so that the FileExists check below proves this second run wrote the file.
  DeleteFileW(intermediate_.c_str());
  RecordingSink defaults;
  ASSERT_EQ(S_OK, Import(kIges, &defaults, model));
  // With every option at its default, exactly one kind-0 message, Text(128), is sent.
  EXPECT_EQ(std::vector<std::wstring>{Text(128)}, TextsOf(defaults, 0));
  EXPECT_TRUE(qztest::FileExists(intermediate_));
}

TEST_F(ServerClasses, IgesExportWritesAFileItsReaderAndItsImportTake) {
  std::wstring model = dir_ / L"model.igs", out = dir_ / L"out.igs";
  ASSERT_TRUE(qztest::WriteFileBytes(model, flowtest::IgesModelFile()));
  const std::string all = "[Import Options 3D]\nImport Free Curves=On\nImport Free Surfaces=On\n";
  ASSERT_TRUE(qztest::WriteFileBytes(options_, all));
  RecordingSink importing;
  // Fills intermediate_ so that each export below has something to read.
  ASSERT_EQ(S_OK, Import(kIges, &importing, model));
  // Each case pairs the bulk flag and the width option with the line ending and the entity types
  // the written file must hold. Bulk adds three types after the four of the solid alone.
  struct Case {
    long bulk;
    const char* width;
    const char* lineEnd;
    std::vector<int> types;
  } cases[] = {
      {0, "1", "\n", {186, 514, 510, 128}},                    // the solid alone
      {1, "2", "\r\n", {186, 514, 510, 128, 128, 110, 116}},  // every part
  };
  // Each pass rewrites the option file: the import section is kept and an export section with this
  // case's width is added.
  for (const Case& c : cases) {
    ASSERT_TRUE(qztest::WriteFileBytes(
        options_, all + "[Export Options 3D]\nExport Author=Bea\nExport Organization=Shop\n"
                        "Export Originating System=Quarlin 9\nExport Start Section=Made by the server tests.\n"
                        "Export End Of Line Character Width=" + c.width + "\n"));
    RecordingSink sink;
    ASSERT_EQ(S_OK, Export(kIges, &sink, out, c.bulk));
    std::string bytes;
    ASSERT_TRUE(qztest::ReadFileBytes(out, &bytes));
    // An empty fault means the bytes parsed as IGES records; only then are the fields below
    // meaningful.
    flowtest::IgesRecords r = flowtest::ReadIgesRecords(bytes);
    ASSERT_EQ("", r.fault);
    EXPECT_EQ(c.lineEnd, r.lineEnd);
    EXPECT_EQ(c.types, r.types);
    EXPECT_EQ(std::vector<std::string>{"Made by the server tests."}, r.start);
    // At least 22 global fields are needed so that indexes 4 through 21 exist.
    ASSERT_GE(r.global.size(), 22u);
    EXPECT_EQ("Quarlin 9", r.global[4]);
    EXPECT_EQ("Unknown", r.global[11]);
    EXPECT_EQ("2", r.global[13]);  // millimetres
    EXPECT_EQ("MM", r.global[14]);
    EXPECT_EQ("Bea", r.global[20]);
    EXPECT_EQ("Shop", r.global[21]);
    EXPECT_EQ(Format(92, Text(221)), sink.messages().at(Find(sink, 2, Text(58)) + 1).text);
    // A bulk export sends a progress text on kind 0; a non-bulk export sends the warning Text(128)
    // instead.
    EXPECT_EQ(c.bulk ? std::vector<std::wstring>{L"Converting to IGES file."} : std::vector<std::wstring>{Text(128)}, TextsOf(sink, 0));
  }
  // Importing the export's file reports its header.
  RecordingSink reading;
  // out now holds the last case's file: the bulk export with CRLF line ends.
  ASSERT_EQ(S_OK, Import(kIges, &reading, out));
  // Author, organization and originating system come back as the first three messages, in an order
  // different from their global-field positions.
  EXPECT_EQ(L"Bea", reading.messages().at(0).text);
  EXPECT_EQ(L"Shop", reading.messages().at(1).text);
  EXPECT_EQ(L"Quarlin 9", reading.messages().at(2).text);
}

TEST_F(ServerClasses, CatiaContainerRoundTripsAndAnyOtherFileFails) {
  std::wstring model = dir_ / L"model.cat", out = dir_ / L"out.cat";
  // The same part lines appear in the model and in the expected export, so the parts round-trip
  // unchanged.
  const std::string parts = "part SOLIDE 0 - - 5\nsolid\npart FACE 0 - - 4\nface\n";
  ASSERT_TRUE(qztest::WriteFileBytes(model, "KQCATIA-MODEL 1\nfield author Ann\n" + parts + "end\n"));
  ASSERT_TRUE(qztest::WriteFileBytes(options_, "[Import Options]\nImport Stitch Surfaces=Off\n"));
  RecordingSink sink;
  ASSERT_EQ(S_OK, Import(kCatia, &sink, model));
  // The Off stitch option shows up in the kind-2 report as Word(174, false).
  EXPECT_NE(-1, Find(sink, 2, Word(174, false)));
  RecordingSink exporting;
  ASSERT_EQ(S_OK, Export(kCatia, &exporting, out));
  std::string text;
  ASSERT_TRUE(qztest::ReadFileBytes(out, &text));
  // The author field is written empty even though the model had Ann, and fixed model and version
  // fields are added before the parts.
  EXPECT_EQ("KQCATIA-MODEL 1\nfield author \nfield model GENCATIA OUTPUT\nfield version 4.19\n" + parts + "end\n",
            text);
  // Read back: the same parts again.
  RecordingSink again;
  ASSERT_EQ(S_OK, Import(kCatia, &again, out));
  ASSERT_EQ(S_OK, Export(kCatia, &again, out));
  std::string second;
  ASSERT_TRUE(qztest::ReadFileBytes(out, &second));
  // A second import and export of the export's own file gives identical bytes.
  EXPECT_EQ(text, second);

  // Neither an IGES file nor plain text starts with the container's header, and both must fail in
  // the same way.
  for (const std::string& other : {flowtest::IgesModelFile(), std::string("CATIA V4 model\n")}) {
    ASSERT_TRUE(qztest::WriteFileBytes(model, other));
    DeleteFileW(intermediate_.c_str());
    RecordingSink failing;
    // Bulk import: E_FAIL, with exactly three kind-0 texts and no intermediate file.
    EXPECT_EQ(E_FAIL, Import(kCatia, &failing, model, 0, 1));
    EXPECT_EQ((std::vector<std::wstring>{L"Converting Catia file", Text(129), L"Error converting Catia file"}),
              TextsOf(failing, 0));
    EXPECT_FALSE(qztest::FileExists(intermediate_));
  }
}

TEST_F(ServerClasses, ProEPartAssemblyAndAFolderTooLong) {
  std::wstring part = dir_ / L"single.prt", top = dir_ / L"top.asm";
  ASSERT_TRUE(qztest::WriteFileBytes(part, "KQPROE-PART 1\npart SOLID 0 - - 5\nsolid\nend\n"));
  ASSERT_TRUE(qztest::WriteFileBytes(dir_ / L"a.prt", "KQPROE-PART 1\npart SHEET 0 - - 1\na\nend\n"));
  ASSERT_TRUE(qztest::WriteFileBytes(dir_ / L"b.prt", "KQPROE-PART 1\npart SOLID 0 - - 1\nb\nend\n"));
  ASSERT_TRUE(qztest::WriteFileBytes(top, "KQPROE-ASSEMBLY 1\ncomponent - a.prt\ncomponent - b.prt\nend\n"));
  RecordingSink single;
  // part is 1 here, reading a single part file.
  ASSERT_EQ(S_OK, Import(kProE, &single, part, 1));
  EXPECT_NE(-1, Find(single, 5000, Text(178)));
  EXPECT_EQ(Text(147), single.messages().at(single.messages().size() - 2).text);
  EXPECT_TRUE(qztest::FileExists(intermediate_));

  DeleteFileW(intermediate_.c_str());
  RecordingSink bulk;
  // Bulk import of an assembly that names two component files in the same folder.
  ASSERT_EQ(S_OK, Import(kProE, &bulk, top, 0, 1));
  int status = 0;
  // Each component yields one bulk message without text, so two components give 2.
  for (const LoggedMessage& m : bulk.messages())
    if (m.bIsBulk && !m.hasText) ++status;
  EXPECT_EQ(2, status);
  EXPECT_TRUE(TextsOf(bulk, 5001).empty());
  EXPECT_TRUE(qztest::FileExists(intermediate_));
  // ProE3D has no export: nothing is looked at.
  EXPECT_EQ(S_OK, morphalink_test::EarlyExport(objects_[kProE], IID_IProE3D, ConversionArgs()));

  // An assembly whose folder does not fit: a failed read, no part.
  std::wstring folder = dir_.path() + L"\\" + std::wstring(130, L'f') + L"\\" + std::wstring(130, L'g') + L"\\";
  ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + folder.substr(0, folder.size() - 132)).c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + folder).c_str(), nullptr));
  // Passed without the prefix and longer than 260 characters, so reading the assembly fails.
  std::wstring distant = folder + L"top.asm";
  ASSERT_TRUE(qztest::WriteFileBytes(L"\\\\?\\" + distant, "KQPROE-ASSEMBLY 1\ncomponent - a.prt\nend\n"));
  ASSERT_TRUE(qztest::WriteFileBytes(L"\\\\?\\" + folder + L"a.prt", "KQPROE-PART 1\npart SOLID 0 - - 1\na\nend\n"));
  DeleteFileW(intermediate_.c_str());
  RecordingSink failing;
  // The failure is the single kind-5001 Text(130), and no intermediate file is made.
  EXPECT_EQ(E_FAIL, Import(kProE, &failing, distant, 0, 1));
  EXPECT_EQ(std::vector<std::wstring>{Text(130)}, TextsOf(failing, 5001));
  EXPECT_EQ(L"Error converting PROE file", failing.messages().back().text);
  EXPECT_FALSE(qztest::FileExists(intermediate_));
}
