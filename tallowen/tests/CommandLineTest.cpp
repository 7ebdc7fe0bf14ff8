#include "CommandLine.h"

#include <comdef.h>
#include <shlobj.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <new>
#include <string>
#include <vector>

#include "CompoundFileBytes.h"
#include "DocumentFixtures.h"
#include "Installation.h"
#include "MainSequence.h"
#include "PropertySetBytes.h"
#include "TallowenSteps.h"
#include "devicepaths.h"
#include "testkit.h"

namespace {

using qztest::ProcessResult;

ProcessResult RunTallowen(const std::vector<std::wstring>& args) {
  return qztest::RunProcess(qztest::ProgramPath(L"Tallowen.exe"), args);
}

std::vector<std::wstring> ErrLines(const ProcessResult& r) { return qztest::SplitLines(r.errText()); }

TEST(TallowenOptions, ParsingTable) {
  struct Case {
    std::vector<const wchar_t*> args;
    bool build, install, generate, reg, unreg;
    const wchar_t* installPath;
    const wchar_t* output;
    const wchar_t* seed;
  };
  const Case cases[] = {
      {{L"/b"}, true, false, false, false, false, L"", L"", L""},
      {{L"/B"}, true, false, false, false, false, L"", L"", L""},
      {{L"-i:D:\\Schemas"}, false, true, false, false, false, L"D:\\Schemas", L"", L""},
      {{L"/i"}, false, true, false, false, false, L"", L"", L""},
      {{L"/o:D:\\out", L"/o"}, false, false, false, false, false, L"", L"", L""},
      {{L"/o:"}, false, false, false, false, false, L"", L"", L""},
      {{L"/oX"}, false, false, false, false, false, L"", L"", L""},
      {{L"/O:E:\\out"}, false, false, false, false, false, L"", L"E:\\out", L""},
      {{L"/p:seed.txt"}, false, false, true, false, false, L"", L"", L"seed.txt"},
      {{L"/r"}, false, false, false, true, true, L"", L"", L""},
      {{L"-u"}, false, false, false, false, true, L"", L"", L""},
      {{L"/x:anything", L"/q"}, false, false, false, false, false, L"", L"", L""},
  };
  for (const auto& c : cases) {
    CommandLineOptions o;
    for (const wchar_t* a : c.args) EXPECT_TRUE(ApplyOption(o, a)) << a;
    const std::wstring what = c.args[0];
    EXPECT_EQ(o.build, c.build) << what.c_str();
    EXPECT_EQ(o.install, c.install) << what.c_str();
    EXPECT_EQ(o.generate, c.generate) << what.c_str();
    EXPECT_EQ(o.registerSchema, c.reg) << what.c_str();
    EXPECT_EQ(o.unregister, c.unreg) << what.c_str();
    EXPECT_STREQ(o.installPath, c.installPath);
    EXPECT_STREQ(o.outputFolder, c.output);
    EXPECT_STREQ(o.propseedPath, c.seed);
    EXPECT_EQ(o.status, S_OK);
  }
  CommandLineOptions o;
  for (const wchar_t* path : {L"-", L"/", L"docs", L"C:\\docs\\a.qzp"}) EXPECT_FALSE(ApplyOption(o, path)) << path;
}

// The lines this process writes to its standard error stream while alive.
class ErrorStreamCapture {
 public:
  ErrorStreamCapture() : saved_(GetStdHandle(STD_ERROR_HANDLE)) {
    file_ = CreateFileW(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    SetStdHandle(STD_ERROR_HANDLE, file_);
  }
  ~ErrorStreamCapture() { Stop(); }
  std::vector<std::wstring> Lines() {
    Stop();
    std::string bytes;
    qztest::ReadFileBytes(path_, &bytes);
    return qztest::SplitLines(qztest::FromUtf8(bytes));
  }

 private:
  void Stop() {
    if (file_ == INVALID_HANDLE_VALUE) return;
    SetStdHandle(STD_ERROR_HANDLE, saved_);
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }
  qztest::ScratchDir dir_{L"err"};
  std::wstring path_ = dir_ / L"stderr.txt";
  HANDLE saved_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

// A COM failure that escapes the run ends it with its HRESULT.
TEST(TallowenGuard, ComErrorGivesItsHresultAndExitCode) {
  struct Case {
    int (*run)(int, wchar_t**);
    int exitCode;
    std::vector<std::wstring> lines;
  };
  const Case cases[] = {
      {[](int, wchar_t**) -> int { _com_issue_error(E_ACCESSDENIED); return 0; }, 5, {L"Error: 80070005"}},
      {[](int, wchar_t**) -> int { _com_issue_error(E_OUTOFMEMORY); return 0; }, 13, {L"Error: 8007000e"}},
      {[](int, wchar_t**) -> int { throw _com_error(E_POINTER); }, 13, {L"Error: 80004003"}},
      // A failed allocation, as a COM string allocation failure.
      {[](int, wchar_t**) -> int { throw std::bad_alloc(); }, 13, {L"Error: 8007000e"}},
      // A run that ends normally keeps its own exit code and prints nothing.
      {[](int argc, wchar_t**) -> int { return argc; }, 2, {}},
  };
  wchar_t program[] = L"Tallowen.exe";
  wchar_t argument[] = L"/x";
  wchar_t* argv[] = {program, argument, nullptr};
  for (const Case& c : cases) {
    ErrorStreamCapture capture;
    int exitCode = RunGuarded(c.run, 2, argv);
    EXPECT_EQ(capture.Lines(), c.lines);
    EXPECT_EQ(exitCode, c.exitCode);
  }
}

TEST(Tallowen, UsageTextAndExitCode) {
  // A program started without arguments: argv[0] is the program itself.
  ProcessResult r = RunTallowen({});
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 1u);
  auto lines = ErrLines(r);
  ASSERT_EQ(lines.size(), 8u) << r.err;
  const std::wstring usagePrefix = L"Usage: ";
  EXPECT_EQ(lines[0].substr(0, usagePrefix.size()), usagePrefix);
  const std::wstring tail = L" [/r] [/u] [/i] [/p:<propseed file> [/o:<schema path>] [<files or folders>]";
  ASSERT_GE(lines[0].size(), tail.size());
  EXPECT_EQ(lines[0].substr(lines[0].size() - tail.size()), tail);
  EXPECT_EQ(lines[1], L"/i:<schema file path> - Install mode - will register standard QZProps.propdesc in specified path");
  EXPECT_EQ(lines[2], L"/r - Register schema QZUser.propdesc");
  EXPECT_EQ(lines[3], L"/u - Unregister user schema (also unregister QZ schema when used with /i)");
  EXPECT_EQ(lines[4], L"/p - Generate schema from propseed.txt");
  EXPECT_EQ(lines[5], L"/o - Output folder for QZUser.propdesc");
  EXPECT_EQ(lines[6], L"/b - build index ");
  EXPECT_EQ(lines[7], L"<files or folders> - The files and/or folders to generate the schema from");
  EXPECT_TRUE(r.out.empty());
  // On a redirected stream every line ends in CR LF, as a text-mode stream
  // writes it.
  size_t crlf = 0, lf = 0;
  for (size_t i = 0; i < r.err.size(); ++i) {
    if (r.err[i] != '\n') continue;
    ++lf;
    if (i > 0 && r.err[i - 1] == '\r') ++crlf;
  }
  EXPECT_EQ(lf, 8u);
  EXPECT_EQ(crlf, 8u);
  EXPECT_EQ(r.err.substr(r.err.size() - 2), "\r\n");
}

// Runs of the main sequence whose outcome depends only on what the steps
// return: the property system is the test double, nothing is registered,
// and the program's temporary folder is empty.
TEST(Tallowen, SequencesLinesAndExitCodes) {
  tallowentest::ClearSchemaRegistrations();
  tallowentest::Installation inst(tallowentest::Settings::kNone);
  struct Case {
    std::vector<std::wstring> args;
    DWORD exitCode;
    std::vector<std::wstring> lines;
  };
  const std::wstring reg = L"Error: failed to RegisterPropertySchema ";
  const std::wstring missing = L" schema: 80070002";
  const std::wstring noProperties = L"Error: No properties found to generate schema from.";
  const Case cases[] = {
      {{L"/i"}, 0, {L"Error: no schema path specified."}},
      {{L"/x:anything", L"/q"}, 0, {}},
      // Nothing registered: unregistering finds nothing (S_FALSE).
      {{L"/i", L"/u"}, 0, {}},
      {{L"/i:D:\\Schemas", L"/u"}, 0, {}},
      {{L"/i:D:\\Schemas", L"/r"}, 0, {}},
      // The schema file does not exist: the property system's failure.
      {{L"/i:D:\\Schemas\\"}, 13, {reg + L"D:\\Schemas\\qzprops.propdesc" + missing}},
      {{L"/i:D:\\Schemas\\My.propdesc"}, 13, {reg + L"D:\\Schemas\\My.propdesc" + missing}},
      {{L"/i:D:\\Schemas\\My.PROPDESC"}, 13, {reg + L"D:\\Schemas\\My.PROPDESC\\qzprops.propdesc" + missing}},
      {{L"/i:C:\\Sch\u00e9mas\u4e2d\u6587"}, 13, {reg + L"C:\\Sch\u00e9mas\u4e2d\u6587\\qzprops.propdesc" + missing}},
      {{L"/p:seed.txt", L"/b"}, 13, {noProperties, L"Error: failed to generate schema: 8000ffff"}},
      {{L"-"}, 13, {noProperties, L"Error: failed to generate schema: 8000ffff"}},
      {{L"/r"}, 13, {L"Error: failed to register schema: 80070002"}},
      {{L"/o:C:\\nowhere", L"/r", L"/b"}, 13, {L"Error: failed to register schema: 80070002"}},
  };
  for (const auto& c : cases) {
    ProcessResult r = inst.Run(c.args);
    std::wstring what;
    for (const auto& a : c.args) what += a + L" ";
    ASSERT_FALSE(r.timedOut) << what.c_str();
    EXPECT_EQ(r.exitCode, c.exitCode) << what.c_str() << r.err;
    EXPECT_EQ(ErrLines(r), c.lines) << what.c_str();
  }
}

// Documents named on the command line, and the output folder given with and
// without its closing separator.
TEST(Tallowen, DocumentsIntoTheOutputFolder) {
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  tallowentest::ClearSchemaRegistrations();
  tallowentest::Installation inst(tallowentest::Settings::kNone);
  qztest::ScratchDir work(L"cli");
  const std::wstring docs = work / L"docs", out = work / L"out", log = work / L"ps.log";
  ASSERT_TRUE(CreateDirectoryW(docs.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((docs + L"\\sub").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(out.c_str(), nullptr));
  fixtures::Document d;
  d.classId = fixtures::PartClass();
  d.values = {{2, VT_I4, u"Cost"}};
  ASSERT_EQ(fixtures::WriteDocument(docs + L"\\sub\\part.qzp", d), S_OK);
  d.values = {{2, VT_R8, u"COST"}, {3, VT_LPWSTR, u"Owner"}};
  ASSERT_EQ(fixtures::WriteDocument(work / L"single.qzp", d), S_OK);
  ASSERT_TRUE(qztest::WriteFileBytes(docs + L"\\readme.txt", "not a document"));
  const std::wstring schema = out + L"\\QZUser.propdesc";
  struct Case {
    std::vector<std::wstring> args;
    std::vector<std::wstring> calls;
  };
  const Case cases[] = {
      {{L"/o:" + out + L"\\", docs, work / L"single.qzp", L"/r"}, {L"register " + schema}},
      {{L"/o:" + out, docs, work / L"single.qzp", L"/r"}, {L"unregister " + schema, L"register " + schema}},
  };
  for (const Case& c : cases) {
    DeleteFileW(schema.c_str());
    ProcessResult r = inst.Run(c.args, {L"QZTEST_PS_LOG=" + log});
    EXPECT_EQ(r.exitCode, 0u) << c.args[0].c_str() << r.err;
    EXPECT_EQ(ErrLines(r), std::vector<std::wstring>{}) << c.args[0].c_str();
    EXPECT_EQ(tallowentest::TakeLog(log), c.calls) << c.args[0].c_str();
    std::string text;
    ASSERT_TRUE(qztest::ReadFileBytes(schema, &text)) << c.args[0].c_str();
    // The first spelling of a name stays; the real number wins over the
    // whole number.
    EXPECT_NE(text.find("<typeInfo type=\"Double\" isViewable=\"true\"/><labelInfo label=\"Cost\"/>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<labelInfo label=\"Owner\"/>"), std::string::npos) << text;
  }

  // Install mode reads the documents too, and writes nothing from them.
  ProcessResult r = inst.Run({docs, L"/i"}, {L"QZTEST_PS_LOG=" + log});
  EXPECT_EQ(r.exitCode, 0u) << r.err;
  EXPECT_EQ(ErrLines(r), std::vector<std::wstring>{L"Error: no schema path specified."});
  EXPECT_FALSE(qztest::FileExists(inst.temp() + L"\\QZUser.propdesc"));
  EXPECT_EQ(tallowentest::TakeLog(log), std::vector<std::wstring>{});
  tallowentest::ClearSchemaRegistrations();
  CoUninitialize();
}

// A folder holding damaged documents beside a good one: the run ends at once
// and writes the schema of the good one.
TEST(Tallowen, DamagedDocumentsUnderAFolderDoNotStopTheRun) {
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  tallowentest::Installation inst(tallowentest::Settings::kNone);
  qztest::ScratchDir work(L"cli");
  const std::wstring docs = work / L"docs";
  ASSERT_TRUE(CreateDirectoryW(docs.c_str(), nullptr));
  fixtures::Document d;
  d.classId = fixtures::PartClass();
  d.values = {{2, VT_I4, u"Lost"}};
  ASSERT_EQ(fixtures::WriteDocument(work / L"base.bin", d), S_OK);
  d.values = {{2, VT_LPWSTR, u"Kept"}};
  ASSERT_EQ(fixtures::WriteDocument(docs + L"\\good.qzp", d), S_OK);
  std::string bytes;
  ASSERT_TRUE(qztest::ReadFileBytes(work / L"base.bin", &bytes));
  // The directory's sector, and the mini stream's, made to point at
  // themselves.
  for (int which = 0; which < 2; ++which) {
    fixtures::CompoundEditor e(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    uint32_t sector = which == 0 ? e.DirectorySectors()[0] : e.MiniStreamSectors()[0];
    e.SetFat(sector, sector);
    const std::wstring name = docs + L"\\damaged" + std::to_wstring(which) + L".qzp";
    ASSERT_TRUE(qztest::WriteFileBytes(name, std::string(e.bytes().begin(), e.bytes().end())));
  }
  auto start = std::chrono::steady_clock::now();
  ProcessResult r = inst.Run({L"/o:" + work.path(), docs});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0u) << r.err;
  EXPECT_EQ(ErrLines(r), std::vector<std::wstring>{});
  std::string schema;
  ASSERT_TRUE(qztest::ReadFileBytes(work / L"QZUser.propdesc", &schema));
  EXPECT_NE(schema.find("<labelInfo label=\"Kept\"/>"), std::string::npos) << schema;
  EXPECT_EQ(schema.find("Lost"), std::string::npos) << schema;
  CoUninitialize();
}

// The schema's properties as (label, type), in its order.
std::vector<std::pair<std::string, std::string>> SchemaProperties(const std::string& schema) {
  std::vector<std::pair<std::string, std::string>> found;
  const std::string type = "<typeInfo type=\"", label = "<labelInfo label=\"";
  for (size_t at = schema.find(type); at != std::string::npos; at = schema.find(type, at)) {
    at += type.size();
    std::string name = schema.substr(at, schema.find('"', at) - at);
    size_t l = schema.find(label, at);
    if (l == std::string::npos) break;
    l += label.size();
    found.emplace_back(schema.substr(l, schema.find('"', l) - l), name);
  }
  return found;
}

// A document summary stream with one 32-bit field changed; at(bytes) gives
// the field's offset.
std::vector<uint8_t> WithField(std::vector<uint8_t> bytes, size_t (*at)(const std::vector<uint8_t>&),
                               uint32_t value) {
  size_t offset = at(bytes);
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
  return bytes;
}

uint32_t U32At(const std::vector<uint8_t>& bytes, size_t offset) {
  return bytes[offset] | (bytes[offset + 1] << 8) | (bytes[offset + 2] << 16) | (uint32_t(bytes[offset + 3]) << 24);
}

// Header 28 bytes, then the format ids with their offsets: the user-defined
// one comes second.
size_t UserSectionOffsetField(const std::vector<uint8_t>&) { return 28 + 20 + 16; }
size_t UserSectionSizeField(const std::vector<uint8_t>& b) { return U32At(b, 64); }
// The dictionary is the first property listed in the section.
size_t DictionaryCountField(const std::vector<uint8_t>& b) { return U32At(b, 64) + U32At(b, U32At(b, 64) + 12); }

// Documents in the layouts other writers use, each alone and then together
// with two ordinary documents in one folder: each run ends at once with exit
// 0, and the schema holds exactly the properties that can be read.
TEST(Tallowen, SetsOfOtherWritersAndDamagedSets) {
  using fixtures::FirstSection;
  using Schema = std::vector<std::pair<std::string, std::string>>;
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  tallowentest::Installation inst(tallowentest::Settings::kNone);
  qztest::ScratchDir work(L"cli");
  const std::wstring docs = work / L"docs", out = work / L"out";
  ASSERT_TRUE(CreateDirectoryW(docs.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(out.c_str(), nullptr));
  const std::wstring schemaPath = out + L"\\QZUser.propdesc";

  const std::vector<fixtures::StoredValue> lost = {{2, VT_I4, u"Lost"}, {3, VT_LPWSTR, u"Gone"}};
  const std::vector<uint8_t> sound = fixtures::DocSummaryStream(lost);
  struct Case {
    const char* what;
    uint16_t codePage;
    FirstSection first;
    std::vector<fixtures::StoredValue> values;
    std::vector<uint8_t> stream;  // in place of the values, when given
    Schema expected;
  };
  const Case cases[] = {
      {"UTF-8", 65001, FirstSection::kCodePage, {{2, VT_R8, u"Gr\u00f6\u00dfe"}, {3, VT_LPSTR, u"\u65e5\u672c\u8a9e"}},
       {}, {{u8"Gr\u00f6\u00dfe", "Double"}, {u8"\u65e5\u672c\u8a9e", "String"}}},
      {"Japanese", 932, FirstSection::kCodePage, {{2, VT_I4, u"", true, "\x83\x66\x81\x5b\x83\x5e"}}, {},
       {{u8"\u30c7\u30fc\u30bf", "Int32"}}},
      {"Cyrillic", 1251, FirstSection::kCodePage, {{2, VT_LPSTR, u"", true, "\xd0\xe0\xe7\xec\xe5\xf0"}}, {},
       {{u8"\u0420\u0430\u0437\u043c\u0435\u0440", "String"}}},
      {"an empty first section", 1250, FirstSection::kEmpty, {{2, VT_FILETIME, u"", true, "\xa3\xf3\x64\x9f"}}, {},
       {{u8"\u0141\u00f3d\u017a", "DateTime"}}},
      {"vectors in the first section", 1252, FirstSection::kVectors,
       {{2, VT_LPSTR, u"Vendor"}, {3, VT_R8, u"Mass"}, {4, VT_BOOL, u"Purchased"}}, {},
       {{"Mass", "Double"}, {"Purchased", "Boolean"}, {"Vendor", "String"}}},
      {"a first section of one text", 1252, FirstSection::kText,
       {{32, VT_LPSTR, u"Seller"}, {33, VT_I4, u"Items"}, {34, VT_R8, u"Rate"}}, {},
       {{"Items", "Int32"}, {"Rate", "Double"}, {"Seller", "String"}}},
      {"the section's offset past the stream", 1200, FirstSection::kCodePage, {},
       WithField(sound, UserSectionOffsetField, static_cast<uint32_t>(sound.size() + 64)), {}},
      {"the section's size past the stream", 1200, FirstSection::kCodePage, {},
       WithField(sound, UserSectionSizeField, 0x00100000), {}},
      {"a dictionary count far too large", 1200, FirstSection::kCodePage, {},
       WithField(sound, DictionaryCountField, 0x3FFFFFFF), {}},
  };

  auto write = [&](const std::wstring& path, const Case& c) {
    fixtures::Document d;
    d.classId = fixtures::PartClass();
    d.codePage = c.codePage;
    d.firstSection = c.first;
    d.values = c.values;
    if (!c.stream.empty()) {
      d.layout = fixtures::Layout::kNone;
      d.extraStreams = {{L"\005DocumentSummaryInformation", c.stream}};
    }
    return fixtures::WriteDocument(path, d);
  };
  auto run = [&](const std::vector<std::wstring>& paths, Schema* schema) {
    DeleteFileW(schemaPath.c_str());
    std::vector<std::wstring> args = {L"/o:" + out};
    args.insert(args.end(), paths.begin(), paths.end());
    auto start = std::chrono::steady_clock::now();
    ProcessResult r = inst.Run(args, {}, L"", 20000);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_EQ(ErrLines(r), std::vector<std::wstring>{});
    std::string text;
    EXPECT_TRUE(qztest::ReadFileBytes(schemaPath, &text));
    *schema = SchemaProperties(text);
    return seconds;
  };

  // Beside each case, a document of one property: a schema of no property
  // at all is not written.
  fixtures::Document plain;
  plain.classId = fixtures::PartClass();
  plain.values = {{2, VT_I4, u"Cost"}};
  const std::wstring marker = work / L"plain1.qzp";
  ASSERT_EQ(fixtures::WriteDocument(marker, plain), S_OK);
  Schema all;
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const std::wstring path = docs + L"\\case" + std::to_wstring(i) + L".qzp";
    ASSERT_EQ(write(path, c), S_OK);
    Schema schema;
    const double seconds = run({path, marker}, &schema);
    // A process start is about 0.2 s here; a stalled reader took minutes.
    EXPECT_LT(seconds, 5.0);
    Schema expected = c.expected;
    expected.emplace_back("Cost", "Int32");
    std::sort(expected.begin(), expected.end());
    std::sort(schema.begin(), schema.end());
    EXPECT_EQ(schema, expected);
    all.insert(all.end(), c.expected.begin(), c.expected.end());
  }

  ASSERT_TRUE(MoveFileW(marker.c_str(), (docs + L"\\plain1.qzp").c_str()));
  plain.values = {{2, VT_LPWSTR, u"Owner"}, {3, VT_I2, u"Sheets"}};
  plain.codePage = 1252;
  ASSERT_EQ(fixtures::WriteDocument(docs + L"\\plain2.qzp", plain), S_OK);
  all.insert(all.end(), {{"Cost", "Int32"}, {"Owner", "String"}, {"Sheets", "Int32"}});
  Schema schema;
  run({docs}, &schema);
  std::sort(all.begin(), all.end());
  std::sort(schema.begin(), schema.end());
  EXPECT_EQ(schema, all);
  CoUninitialize();
}

// Paths that name a device or a pipe end every run at once: a document or a
// seed file contributes nothing, and a schema file that is a pipe is neither
// written nor registered.
TEST(Tallowen, DevicePathsEndAtOnceAsFilesThatCannotBeOpened) {
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  tallowentest::ClearSchemaRegistrations();
  tallowentest::Installation inst(tallowentest::Settings::kNone);
  qztest::ScratchDir work(L"cli");
  const std::wstring seed = work / L"seed.txt", doc = work / L"part.qzp", log = work / L"ps.log";
  const std::wstring schema = work / L"QZUser.propdesc";
  ASSERT_TRUE(qztest::WriteFileBytes(seed, "Begin Define Custom\ndefine FromSeed;Number;\n"));
  fixtures::Document d;
  d.classId = fixtures::PartClass();
  d.values = {{2, VT_LPWSTR, u"FromDocument"}};
  ASSERT_EQ(fixtures::WriteDocument(doc, d), S_OK);
  // A run that waited on a device would be ended here, and fail.
  constexpr DWORD kBound = 20000;

  for (const qztest::DevicePath& row : qztest::DevicePaths()) {
    const struct {
      const char* as;
      std::vector<std::wstring> args;
      const char* label;  // the schema's one property
    } cases[] = {
        {"document", {L"/o:" + work.path(), L"/p:" + seed, row.path}, "FromSeed"},
        {"seed file", {L"/o:" + work.path(), L"/p:" + row.path, doc}, "FromDocument"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(qztest::ToUtf8(row.name) + " as " + c.as);
      DeleteFileW(schema.c_str());
      ProcessResult r = inst.Run(c.args, {}, L"", kBound);
      ASSERT_FALSE(r.timedOut);
      EXPECT_EQ(r.exitCode, 0u) << r.err;
      EXPECT_EQ(ErrLines(r), std::vector<std::wstring>{});
      std::string text;
      ASSERT_TRUE(qztest::ReadFileBytes(schema, &text));
      EXPECT_NE(text.find(std::string("<labelInfo label=\"") + c.label + "\"/>"), std::string::npos) << text;
      EXPECT_EQ(text.find("<propertyDescription "), text.rfind("<propertyDescription ")) << text;
    }
  }

  // The schema's name in the output folder, and a schema path, naming a
  // pipe: generating, registering and installing each fail as for a file
  // that cannot be opened (ERROR_OPEN_FAILED), and nothing reaches the
  // property system.
  qztest::SilentPipe target(L"schema", L"QZUser.propdesc");
  ASSERT_TRUE(target.ok());
  const std::wstring refused = L"8007006e";
  const struct {
    std::vector<std::wstring> args;
    std::vector<std::wstring> lines;
  } cases[] = {
      {{L"/o:" + target.folder(), doc}, {L"Error: failed to generate schema: " + refused}},
      {{L"/o:" + target.folder(), L"/r"}, {L"Error: failed to register schema: " + refused}},
      {{L"/i:" + target.path()},
       {L"Error: failed to RegisterPropertySchema " + target.path() + L" schema: " + refused}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(qztest::ToUtf8(c.args[0]));
    ProcessResult r = inst.Run(c.args, {L"QZTEST_PS_LOG=" + log}, L"", kBound);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 13u) << r.err;
    EXPECT_EQ(ErrLines(r), c.lines);
    EXPECT_EQ(tallowentest::TakeLog(log), std::vector<std::wstring>{});
  }
  tallowentest::ClearSchemaRegistrations();
  CoUninitialize();
}

// A link to a file standing where the schema goes is replaced by the
// schema; the file it points at keeps its bytes.
TEST(Tallowen, TheSchemaReplacesALinkAtItsNameAndNeverWritesThroughIt) {
  tallowentest::Installation inst(tallowentest::Settings::kNone);
  qztest::ScratchDir work(L"cli"), outside(L"cli-outside");
  const std::wstring seed = work / L"seed.txt", schema = work / L"QZUser.propdesc", target = outside / L"mine.xml";
  ASSERT_TRUE(qztest::WriteFileBytes(seed, "Begin Define Custom\ndefine Cost;Number;\n"));
  ASSERT_TRUE(qztest::WriteFileBytes(target, "the user's own"));
  ASSERT_TRUE(qztest::MakeFileLink(schema, target));
  ProcessResult r = inst.Run({L"/o:" + work.path(), L"/p:" + seed});
  EXPECT_EQ(r.exitCode, 0u) << r.err;
  std::string text;
  ASSERT_TRUE(qztest::ReadFileBytes(target, &text));
  EXPECT_EQ("the user's own", text);
  ASSERT_TRUE(qztest::ReadFileBytes(schema, &text));
  EXPECT_NE(text.find("<labelInfo label=\"Cost\"/>"), std::string::npos) << text;
  EXPECT_EQ((std::vector<std::wstring>{L"QZUser.propdesc", L"seed.txt"}), qztest::FolderNames(work.path()));
}

// Without option o the schema goes to the temporary folder, and is
// registered from there.
TEST(Tallowen, TemporaryFolderWithoutOutputOption) {
  tallowentest::ClearSchemaRegistrations();
  tallowentest::Installation inst(tallowentest::Settings::kNone);
  qztest::ScratchDir work(L"cli");
  const std::wstring seed = work / L"seed.txt", log = work / L"ps.log";
  ASSERT_TRUE(qztest::WriteFileBytes(seed, "Begin Define Custom\ndefine Cost;Number;\n"));
  const std::wstring schema = inst.temp() + L"\\QZUser.propdesc";
  ProcessResult r = inst.Run({L"/p:" + seed, L"/r"}, {L"QZTEST_PS_LOG=" + log});
  EXPECT_EQ(r.exitCode, 0u) << r.err;
  EXPECT_EQ(ErrLines(r), std::vector<std::wstring>{});
  EXPECT_TRUE(qztest::FileExists(schema));
  EXPECT_EQ(tallowentest::TakeLog(log), std::vector<std::wstring>{L"register " + schema});
  tallowentest::ClearSchemaRegistrations();
}

// Counts the shell's association-change notifications of this process.
class AssociationChanges {
 public:
  AssociationChanges() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = Procedure;
    wc.lpszClassName = L"QzAssociationChanges";
    RegisterClassW(&wc);
    window_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    SHChangeNotifyEntry entry = {nullptr, TRUE};
    id_ = SHChangeNotifyRegister(window_, SHCNRF_ShellLevel | SHCNRF_InterruptLevel, SHCNE_ASSOCCHANGED, kMessage,
                                 1, &entry);
    count_ = 0;
  }
  ~AssociationChanges() {
    if (id_) SHChangeNotifyDeregister(id_);
    if (window_) DestroyWindow(window_);
  }
  bool registered() const { return window_ && id_; }
  // The notifications delivered since the last call.
  int Take() {
    MSG msg;
    while (PeekMessageW(&msg, window_, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    int n = count_;
    count_ = 0;
    return n;
  }

 private:
  static constexpr UINT kMessage = WM_APP + 7;
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == kMessage) ++count_;
    return DefWindowProcW(window, message, w, l);
  }
  static int count_;
  HWND window_ = nullptr;
  ULONG id_ = 0;
};
int AssociationChanges::count_ = 0;

TEST(SchemaRegistration, ShellToldAfterEveryRegistrationAndUnregistration) {
  tallowentest::ClearSchemaRegistrations();
  AssociationChanges changes;
  if (!changes.registered()) GTEST_SKIP() << "no shell change notifications here";
  qztest::ScratchDir work(L"cli");
  // Nothing of that name is registered.
  EXPECT_EQ(UnregisterPropertySchema((work / L"Nothing.propdesc").c_str()), S_FALSE);
  EXPECT_EQ(changes.Take(), 1);
  // Whatever the property system answers (this process has the platform's).
  RegisterPropertySchema((work / L"Missing.propdesc").c_str());
  EXPECT_EQ(changes.Take(), 1);
  // A null path is refused before anything is registered.
  EXPECT_EQ(RegisterPropertySchema(nullptr), E_INVALIDARG);
  EXPECT_EQ(changes.Take(), 0);
  tallowentest::ClearSchemaRegistrations();
}

}  // namespace
