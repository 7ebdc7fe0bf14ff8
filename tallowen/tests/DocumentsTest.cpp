// Collection of custom properties from generated documents and folders, and
// the bounded readers underneath it.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "AsciiDecoder.h"
#include "CompoundFileBytes.h"
#include "CompoundFileCheck.h"
#include "CustomProperties.h"
#include "DocumentFixtures.h"
#include "ExposedVariables.h"
#include "FolderWalk.h"
#include "PropertySetBytes.h"
#include "TallowenSteps.h"
#include "UserPropertySet.h"
#include "testkit.h"

namespace {

using fixtures::Document;
using fixtures::ExposedRecord;
using fixtures::Layout;
using fixtures::StoredValue;
using qztest::MakeFolderLink;
using qztest::RemoveFolderLink;
using Entries = std::vector<std::pair<std::wstring, VARTYPE>>;

class ComApartment : public ::testing::Environment {
 public:
  void SetUp() override { CoInitialize(nullptr); }
  void TearDown() override { CoUninitialize(); }
};
// Registering the environment from a namespace-scope initialiser runs before the tests do, and
// gtest takes ownership of the object, so it is never deleted here.
const auto* const kCom = ::testing::AddGlobalTestEnvironment(new ComApartment);

// Copies the global map into a vector of pairs so whole results compare with one EXPECT_EQ. The
// vector follows the map's own iteration order, and every expected list below is written in that
// order, e.g. "Five", "Twelve", "Two".
Entries Collected() { return Entries(CustomPropertyMap.begin(), CustomPropertyMap.end()); }


// Every generated document gets the part class id; ProcessFile answers S_FALSE for a file with
// another class (see FilesThatAreNotDocumentsAddNothing), so without it nothing would be read.
Document PartDocument(std::vector<StoredValue> values, Layout layout = Layout::kStandard) {
  Document d;
  d.classId = fixtures::PartClass();
  d.layout = layout;
  d.values = std::move(values);
  return d;
}

// An ASSERT inside a void helper returns only from the helper, so a failed write is reported but
// the calling test carries on.
void Write(const std::wstring& path, const Document& d) { ASSERT_EQ(fixtures::WriteDocument(path, d), S_OK) << path.c_str(); }

// The collected map is global and shared by every test, so it is emptied on both sides of each
// test. Otherwise entries from one test would show up in the next test's expectations.
class Collection : public ::testing::Test {
 protected:
  void SetUp() override { CustomPropertyMap.clear(); }
  void TearDown() override { CustomPropertyMap.clear(); }
  qztest::ScratchDir dir_{L"docs"};
};

// Every stored type through our own reader of the standard layout, in both
// code pages; the type mapping decides what is entered.
TEST_F(Collection, StandardLayoutEveryTypeBothCodePages) {
  // Ids start at 2, and the last value is stored with its dictionary name turned off (the false
  // field), so nothing is collected for it. Of the 21 values, 15 come out.
  const std::vector<StoredValue> values = {
      {2, VT_R4, u"r4"},      {3, VT_R8, u"r8"},        {4, VT_I1, u"i1"},      {5, VT_I2, u"i2"},
      {6, VT_I4, u"i4"},      {7, VT_I8, u"i8"},        {8, VT_UI1, u"ui1"},    {9, VT_UI2, u"ui2"},
      {10, VT_UI4, u"ui4"},   {11, VT_UI8, u"ui8"},     {12, VT_DATE, u"date"}, {13, VT_FILETIME, u"filetime"},
      {14, VT_BOOL, u"bool"}, {15, VT_LPWSTR, u"wide"}, {16, VT_LPSTR, u"narrow"},
      {17, VT_CY, u"cy"},     {18, VT_BSTR, u"bstr"},   {19, VT_ERROR, u"error"}, {20, VT_INT, u"int"},
      {21, VT_UINT, u"uint"}, {22, VT_I4, u"unnamed", false}};
  // The mapping traced from these pairs: integer types of every width become VT_I4, both reals
  // VT_R8, FILETIME and DATE VT_DATE, and narrow and wide text VT_LPWSTR. CY, BSTR, ERROR, INT and
  // UINT are absent.
  const Entries expected = {{L"bool", VT_BOOL},    {L"date", VT_DATE}, {L"filetime", VT_DATE}, {L"i1", VT_I4},
                            {L"i2", VT_I4},        {L"i4", VT_I4},     {L"i8", VT_I4},         {L"narrow", VT_LPWSTR},
                            {L"r4", VT_R8},        {L"r8", VT_R8},     {L"ui1", VT_I4},        {L"ui2", VT_I4},
                            {L"ui4", VT_I4},       {L"ui8", VT_I4},    {L"wide", VT_LPWSTR}};
  for (uint16_t codePage : {1200, 1252}) {
    // The fixture clears the map only once per test, so each pass through the loop clears it again
    // to compare one code page at a time.
    CustomPropertyMap.clear();
    Document d = PartDocument(values);
    d.codePage = codePage;
    // Each code page gets its own file name, e.g. cp1252.qzp.
    std::wstring path = dir_ / (L"cp" + std::to_wstring(codePage) + L".qzp");
    Write(path, d);
    EXPECT_EQ(ProcessFile(path.c_str()), S_OK) << codePage;
    EXPECT_EQ(Collected(), expected) << codePage;
  }
}

// Sets in the code pages and layouts other writers use, read through the
// platform's conversion: names come out exact; a set whose code page or
// names do not convert adds nothing.
TEST_F(Collection, CodePagesAndSectionLayouts) {
  using fixtures::FirstSection;
  struct Case {
    const char* what;
    uint16_t codePage;
    FirstSection first;
    std::vector<StoredValue> values;
    Entries expected;
  };
  // A case with a raw byte string stores those bytes as the name, in the set's code page, and its
  // expected name is what the conversion must give. An empty expectation means the whole set is
  // refused. In the blobs case only the plain VT_I4 entry survives, while the blob, vector,
  // variant and class id types beside it are skipped.
  const Case cases[] = {
      {"UTF-16", 1200, FirstSection::kCodePage, {{2, VT_I4, u"L\u00e4nge \u4e2d"}, {3, VT_LPSTR, u"\U0001D11E"}},
       {{L"L\u00e4nge \u4e2d", VT_I4}, {L"\U0001D11E", VT_LPWSTR}}},
      {"western, 0x80 is the euro sign", 1252, FirstSection::kCodePage, {{2, VT_R8, u"Gr\u00f6\u00dfe \x80"}},
       {{L"Gr\u00f6\u00dfe \u20ac", VT_R8}}},
      {"UTF-8 after an empty section", 65001, FirstSection::kEmpty,
       {{2, VT_R8, u"Gr\u00f6\u00dfe"}, {3, VT_LPSTR, u"\u65e5\u672c\u8a9e"}, {4, VT_BOOL, u"\U0001D11E"}},
       {{L"Gr\u00f6\u00dfe", VT_R8}, {L"\u65e5\u672c\u8a9e", VT_LPWSTR}, {L"\U0001D11E", VT_BOOL}}},
      {"UTF-8 after vectors", 65001, FirstSection::kVectors, {{2, VT_I4, u"\u00c4"}, {3, VT_LPSTR, u"Plain"}},
       {{L"Plain", VT_LPWSTR}, {L"\u00c4", VT_I4}}},
      {"Japanese", 932, FirstSection::kCodePage,
       {{2, VT_LPSTR, u"", true, "\x93\xfa\x96\x7b\x8c\xea"}, {3, VT_I4, u"", true, "\xb6\xc5"}},
       {{L"\u65e5\u672c\u8a9e", VT_LPWSTR}, {L"\uff76\uff85", VT_I4}}},
      {"Cyrillic after an empty section", 1251, FirstSection::kEmpty,
       {{2, VT_I4, u"", true, "\xd0\xe0\xe7\xec\xe5\xf0"}}, {{L"\u0420\u0430\u0437\u043c\u0435\u0440", VT_I4}}},
      {"Central European after an empty section", 1250, FirstSection::kEmpty,
       {{2, VT_FILETIME, u"", true, "\xa3\xf3\x64\x9f"}}, {{L"\u0141\u00f3d\u017a", VT_DATE}}},
      {"Mac Roman", 10000, FirstSection::kCodePage, {{2, VT_I4, u"", true, "Gr\x9a\xa7" "e"}},
       {{L"Gr\u00f6\u00dfe", VT_I4}}},
      {"blobs, vectors and variants beside", 1252, FirstSection::kVectors,
       {{2, VT_BLOB, u"Blob"}, {3, VT_VECTOR | VT_LPSTR, u"Names"}, {4, VT_VARIANT, u"Any"}, {5, VT_I4, u"Kept"},
        {6, VT_CLSID, u"Class"}},
       {{L"Kept", VT_I4}}},
      {"Japanese after a section of one text", 932, FirstSection::kText,
       {{2, VT_LPSTR, u"", true, "\x93\xfa\x96\x7b\x8c\xea"}, {3, VT_R8, u"Real"}},
       {{L"Real", VT_R8}, {L"\u65e5\u672c\u8a9e", VT_LPWSTR}}},
      {"a code page that does not exist", 4242, FirstSection::kCodePage, {{2, VT_I4, u"Unknown"}}, {}},
      {"a UTF-8 name that does not convert", 65001, FirstSection::kCodePage,
       {{2, VT_I4, u"Good"}, {3, VT_I4, u"", true, "\xc3\x28"}}, {}},
      {"an overlong UTF-8 name", 65001, FirstSection::kCodePage, {{2, VT_I4, u"", true, "\xc0\xaf"}}, {}},
  };
  for (const Case& c : cases) {
    CustomPropertyMap.clear();
    Document d = PartDocument(c.values);
    d.codePage = c.codePage;
    d.firstSection = c.first;
    // Every case overwrites the same file.
    const std::wstring path = dir_ / L"cp.qzp";
    Write(path, d);
    // A one-second bound, so a name that fails to convert must end the read promptly rather than
    // stall it.
    auto start = std::chrono::steady_clock::now();
    const HRESULT hr = ProcessFile(path.c_str());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.what;
    // The expected status follows from the expected entries: none means ProcessFile hands back
    // tallowen::kUnsupportedCodePage as its HRESULT, and any means S_OK.
    EXPECT_EQ(hr, c.expected.empty() ? HRESULT(tallowen::kUnsupportedCodePage) : S_OK) << c.what;
    EXPECT_EQ(Collected(), c.expected) << c.what;
  }
}

// Whether the platform's own property sets open the document's user-defined
// set and list every entry in it.
bool PlatformReadsUserSet(const std::wstring& path, size_t entries) {
  IUnknown* opened = nullptr;
  // STGFMT_STORAGE opens the file as a compound file, shared for reading, as the platform's own
  // reader does.
  if (FAILED(StgOpenStorageEx(path.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, STGFMT_STORAGE, 0, nullptr, nullptr,
                              IID_IPropertySetStorage, reinterpret_cast<void**>(&opened)))) {
    return false;
  }
  // The object handed back need not be the property-set view itself.
  IPropertySetStorage* sets = nullptr;
  HRESULT hr = opened->QueryInterface(IID_IPropertySetStorage, reinterpret_cast<void**>(&sets));
  // The property-set interface holds its own reference, so the first pointer can be released here.
  opened->Release();
  if (FAILED(hr)) return false;
  IPropertyStorage* props = nullptr;
  IEnumSTATPROPSTG* list = nullptr;
  size_t listed = 0;
  // Opens the user-defined set through the platform API, which locates it by its format id.
  bool setOpened = SUCCEEDED(sets->Open(FMTID_UserDefinedProperties, STGM_READ | STGM_SHARE_EXCLUSIVE, &props));
  // Enumeration is attempted only when the set opened; props stays null otherwise and is released
  // only if it was set.
  if (setOpened && SUCCEEDED(props->Enum(&list)) && list) {
    STATPROPSTG entry;
    while (list->Next(1, &entry, nullptr) == S_OK) {
      // Each enumerated name is allocated by the task allocator and must be freed, even though
      // only the count is kept.
      CoTaskMemFree(entry.lpwstrName);
      ++listed;
    }
    list->Release();
  }
  if (props) props->Release();
  sets->Release();
  // True only when the set opened and exactly the expected number of entries came back; a misread
  // listing fewer entries gives false.
  return setOpened && listed == entries;
}

// The types the platform's own property sets carry, written through its API
// in its own layout. Here the platform reads back its own set only when
// every name, with its terminator, has an odd number of characters (an even
// one ahead of other names gets padding that its reader misreads); our
// reader reads both.
TEST_F(Collection, PlatformLayoutThroughTheApi) {
  struct Case {
    std::vector<StoredValue> values;
    bool platformReads;
    Entries expected;
  };
  // Name lengths with the terminator, for the first case: Cost 5, Owners 7, Date 5, all odd, so
  // the platform reads it. For the second: Count 6, Title 6, Due 4, so it does not. Our reader
  // gives all three entries in both cases.
  const Case cases[] = {
      {{{2, VT_I4, u"Cost"}, {3, VT_LPWSTR, u"Owners"}, {4, VT_FILETIME, u"Date"}},
       true,
       {{L"Cost", VT_I4}, {L"Date", VT_DATE}, {L"Owners", VT_LPWSTR}}},
      {{{2, VT_I4, u"Count"}, {3, VT_LPWSTR, u"Title"}, {4, VT_FILETIME, u"Due"}},
       false,
       {{L"Count", VT_I4}, {L"Due", VT_DATE}, {L"Title", VT_LPWSTR}}},
  };
  for (const Case& c : cases) {
    CustomPropertyMap.clear();
    const std::wstring path = dir_ / L"p.qzp";
    Write(path, PartDocument(c.values, Layout::kPlatform));
    // The first expected name labels each case in failure messages.
    const std::wstring what = c.expected[0].first;
    EXPECT_EQ(PlatformReadsUserSet(path, c.values.size()), c.platformReads) << what.c_str();
    EXPECT_EQ(ProcessFile(path.c_str()), S_OK) << what.c_str();
    EXPECT_EQ(Collected(), c.expected) << what.c_str();
  }
}

// Each file here is unreadable for its own reason and gets its own status. A walk of the whole
// folder, lock still held, still returns S_OK and adds nothing.
TEST_F(Collection, FilesThatAreNotDocumentsAddNothing) {
  Document foreign = PartDocument({{2, VT_I4, u"Foreign"}});
  // A class id other than the part class: the file is a compound file but not one of ours, so
  // ProcessFile answers S_FALSE.
  foreign.classId = {0x00020906, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  Write(dir_ / L"foreign.doc", foreign);
  // A document with no property-set stream at all gives STG_E_FILENOTFOUND.
  Write(dir_ / L"noset.qzp", PartDocument({}, Layout::kNone));
  // A summary stream of the document-summary section alone.
  Document summaryOnly = PartDocument({}, Layout::kNone);
  std::vector<uint8_t> summary = fixtures::DocSummaryStream({{2, VT_I4, u"Hidden"}});
  // The header is 28 bytes and each format entry 20, so byte 48 is the first byte of the second
  // entry's 16-byte id.
  summary[28 + 20] = 0x07;  // the second format id is no longer the user-defined one
  summaryOnly.extraStreams = {{L"\005DocumentSummaryInformation", summary}};
  Write(dir_ / L"summaryonly.qzp", summaryOnly);
  // Text and empty files are not compound files at all, and must fail rather than be skipped
  // silently.
  ASSERT_TRUE(qztest::WriteFileBytes(dir_ / L"plain.txt", "Begin Define Custom\r\n"));
  ASSERT_TRUE(qztest::WriteFileBytes(dir_ / L"empty.qzp", ""));
  // A compound file header on garbage: not a readable compound file.
  ASSERT_TRUE(qztest::WriteFileBytes(dir_ / L"torn.qzp", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) +
                                                            std::string(100, '\x01')));
  // A document held open for writing elsewhere.
  Write(dir_ / L"locked.qzp", PartDocument({{2, VT_I4, u"Locked"}}));
  // A share mode of 0 denies every other open for as long as the handle lives, so ProcessFile must
  // fail instead of waiting.
  HANDLE lock = CreateFileW((dir_ / L"locked.qzp").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(FAILED(ProcessFile((dir_ / L"locked.qzp").c_str())));
  EXPECT_EQ(ProcessFile((dir_ / L"foreign.doc").c_str()), S_FALSE);
  EXPECT_EQ(ProcessFile((dir_ / L"noset.qzp").c_str()), STG_E_FILENOTFOUND);
  EXPECT_EQ(ProcessFile((dir_ / L"summaryonly.qzp").c_str()), STG_E_FILENOTFOUND);
  EXPECT_TRUE(FAILED(ProcessFile((dir_ / L"plain.txt").c_str())));
  // The walk runs while the lock is still held, so the locked file is among the failures the walk
  // carries past.
  EXPECT_EQ(ProcessFileOrFolder(dir_.path().c_str()), S_OK);
  EXPECT_TRUE(CustomPropertyMap.empty());
  // The lock is closed only after the walk, so a failed step above still leaves the file usable
  // for the scratch folder's cleanup.
  CloseHandle(lock);
  // Null paths are refused up front with E_INVALIDARG, and a missing path gives
  // STG_E_FILENOTFOUND.
  EXPECT_EQ(ProcessFile(nullptr), E_INVALIDARG);
  EXPECT_EQ(ProcessFileOrFolder(nullptr), E_INVALIDARG);
  EXPECT_EQ(ProcessFileOrFolder((dir_ / L"missing").c_str()), STG_E_FILENOTFOUND);
}

TEST_F(Collection, NestedFoldersAndTrailingSeparator) {
  std::wstring deep = dir_ / L"a";
  ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));
  // Two levels below the walked folder, so the walk must recurse more than once.
  deep += L"\\b";
  ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));
  Write(deep + L"\\deep.qzp", PartDocument({{2, VT_I4, u"Deep"}}));
  Write(dir_ / L"top.qzp", PartDocument({{2, VT_LPWSTR, u"Top"}}));
  // The folder is given with a trailing backslash; both the nested document and the top one are
  // still collected.
  EXPECT_EQ(ProcessFileOrFolder((dir_.path() + L"\\").c_str()), S_OK);
  EXPECT_EQ(Collected(), (Entries{{L"Deep", VT_I4}, {L"Top", VT_LPWSTR}}));
}

// Links inside the walk that lead back to a folder already walked: two of
// them make an unguarded walk branch at every level until the path length
// ends it, which takes for ever.
TEST_F(Collection, LinksBackIntoTheWalkAreNotFollowedAgain) {
  std::wstring sub = dir_ / L"s";
  ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
  Write(sub + L"\\d.qzp", PartDocument({{2, VT_I4, u"Once"}}));
  // Both links sit inside s and point back at the walked folder itself, so s contains the whole
  // tree twice over.
  std::vector<std::wstring> links = {sub + L"\\a", sub + L"\\b"};
  for (const auto& link : links) {
    // If any link cannot be made, those already made are removed before skipping, so no loop is
    // left in the scratch folder. GTEST_SKIP returns from the test.
    if (!MakeFolderLink(link, dir_.path())) {
      for (const auto& made : links) RemoveFolderLink(made);
      GTEST_SKIP() << "no folder links here";
    }
  }
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ProcessFileOrFolder(dir_.path().c_str()), S_OK);
  // The map merges equal names, so a single "Once" alone would not show that the links were left
  // alone; the time bound is what does.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_EQ(Collected(), (Entries{{L"Once", VT_I4}}));
  // EXPECT failures do not return, so the links are always removed here.
  for (const auto& link : links) RemoveFolderLink(link);
}

// Records of the exposed-variable stream against the properties 2, 5 and 12.
TEST_F(Collection, ExclusionsByStreamRecords) {
  struct Case {
    const char* what;
    std::vector<uint8_t> stream;
    Entries expected;
  };
  const Entries all = {{L"Five", VT_I4}, {L"Twelve", VT_I4}, {L"Two", VT_I4}};
  // Each record holds flags, property id, key and two extra words. A record with any of bits 24–31
  // set leaves its property id out; bits 0–23 alone do not. Key 0 is dropped, and a repeated key
  // keeps its first record (here one with no flags). With a huge count but two records, both
  // records are read and only Five stays. A header cut short excludes nothing.
  const Case cases[] = {
      {"bit 24 on id 5", fixtures::ExposedStream(1, 1, {{0x01000000, 5, 1, 0, 0}}),
       {{L"Twelve", VT_I4}, {L"Two", VT_I4}}},
      {"bit 31 on id 12", fixtures::ExposedStream(1, 1, {{0x80000000, 12, 9, 0, 0}}),
       {{L"Five", VT_I4}, {L"Two", VT_I4}}},
      {"bits 0-23 only", fixtures::ExposedStream(1, 1, {{0x00FFFFFF, 5, 1, 0, 0}}), all},
      {"key 0 is dropped", fixtures::ExposedStream(1, 1, {{0xFF000000, 5, 0, 0, 0}}), all},
      {"repeated key keeps the first", fixtures::ExposedStream(2, 1, {{0, 5, 7, 0, 0}, {0xFF000000, 12, 7, 0, 0}}),
       all},
      {"count 0", fixtures::ExposedStream(0, 1, {{0xFF000000, 5, 1, 0, 0}}), all},
      {"stream ends inside the third record",
       [] {
         auto s = fixtures::ExposedStream(3, 1, {{0x01000000, 2, 1, 0, 0}, {0x02000000, 5, 2, 0, 0},
                                                 {0x04000000, 12, 3, 0, 0}});
         // Records take 24 bytes after an 8-byte header, so cutting 10 bytes leaves 14 of the
         // third. Only ids 2 and 5 are excluded, leaving Twelve.
         s.resize(s.size() - 10);
         return s;
       }(),
       {{L"Twelve", VT_I4}}},
      {"huge count on two records",
       fixtures::ExposedStream(0xFFFFFFFF, 1, {{0x01000000, 2, 1, 0, 0}, {0x01000000, 12, 2, 0, 0}}),
       {{L"Five", VT_I4}}},
      {"stream ends inside the header", {1, 0, 0}, all},
  };
  for (const Case& c : cases) {
    CustomPropertyMap.clear();
    Document d = PartDocument({{2, VT_I4, u"Two"}, {5, VT_I4, u"Five"}, {12, VT_I4, u"Twelve"}});
    d.hasExposedStream = true;
    d.exposedStream = c.stream;
    std::wstring path = dir_ / L"x.qzp";
    Write(path, d);
    // A crafted count of 0xFFFFFFFF must end when the stream ends, within five seconds.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ProcessFile(path.c_str()), S_OK) << c.what;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.what;
    EXPECT_EQ(Collected(), c.expected) << c.what;
  }
}

// Two documents, read in order, name the same property.
TEST_F(Collection, MergeRuleAcrossDocuments) {
  struct Case {
    VARTYPE first, second, stored;
    const wchar_t* name;
  };
  // Each case writes the name in one spelling in the first document and in another in the second.
  // The map ignores letter case and keeps the spelling of the first document that adds the name.
  // The pairs show the rule: R8 over I4, DATE over text and BOOL, BOOL over I4, I4 over text. Two
  // integer types stay VT_I4. CY adds nothing, so the second document's spelling "COST" is kept.
  const Case cases[] = {
      {VT_I4, VT_R8, VT_R8, L"Cost"},         {VT_R8, VT_I4, VT_R8, L"Cost"},
      {VT_LPWSTR, VT_FILETIME, VT_DATE, L"Cost"}, {VT_DATE, VT_LPWSTR, VT_DATE, L"Cost"},
      {VT_DATE, VT_BOOL, VT_DATE, L"Cost"},   {VT_BOOL, VT_I4, VT_BOOL, L"Cost"},
      {VT_LPSTR, VT_I4, VT_I4, L"Cost"},      {VT_I4, VT_LPSTR, VT_I4, L"Cost"},
      {VT_I2, VT_UI8, VT_I4, L"Cost"},        {VT_CY, VT_BOOL, VT_BOOL, L"COST"},  // CY is not collected
  };
  for (const Case& c : cases) {
    CustomPropertyMap.clear();
    Write(dir_ / L"1.qzp", PartDocument({{2, c.first, u"Cost"}}));
    Write(dir_ / L"2.qzp", PartDocument({{2, c.second, u"COST"}}));
    // Return values are not checked here, since only the merged map matters.
    ProcessFileOrFolder((dir_ / L"1.qzp").c_str());
    ProcessFileOrFolder((dir_ / L"2.qzp").c_str());
    EXPECT_EQ(Collected(), (Entries{{c.name, c.stored}})) << c.first << " then " << c.second;
  }
}

TEST(AddCustomProperty, MergeRuleAndSeedTypes) {
  struct Case {
    VARTYPE old, added, stored;
  };
  // VT_EMPTY as the first type stays VT_EMPTY whatever follows. Added over text it also wins, but
  // added over VT_I4 it leaves VT_I4. Narrow over wide text stays wide.
  const Case cases[] = {
      {VT_LPWSTR, VT_EMPTY, VT_EMPTY}, {VT_I4, VT_EMPTY, VT_I4}, {VT_EMPTY, VT_LPWSTR, VT_EMPTY},
      {VT_EMPTY, VT_I4, VT_EMPTY},     {VT_LPWSTR, VT_LPSTR, VT_LPWSTR},
  };
  for (const Case& c : cases) {
    CustomPropertyMap.clear();
    AddCustomProperty(L"Name", c.old);
    AddCustomProperty(L"name", c.added);
    EXPECT_EQ(Collected(), (Entries{{L"Name", c.stored}})) << c.old << " then " << c.added;
  }
  CustomPropertyMap.clear();
  // The empty name, a tab and a valid surrogate pair are accepted. A control character such as
  // 0x01 and a lone high surrogate are rejected without an error, leaving no entry.
  AddCustomProperty(L"", VT_I4);
  AddCustomProperty(L"Bad\x01Name", VT_I4);
  AddCustomProperty(L"Lone\xD800", VT_I4);
  AddCustomProperty(L"Pair\xD83D\xDE00", VT_I4);
  AddCustomProperty(L"Tab\tName", VT_I4);
  EXPECT_EQ(Collected(), (Entries{{L"", VT_I4}, {L"Pair\xD83D\xDE00", VT_I4}, {L"Tab\tName", VT_I4}}));
  CustomPropertyMap.clear();
}

using tallowentest::AsciiDecoder;

// The parser of the stored set, on every prefix of a valid stream and on
// crafted fields.
TEST(UserPropertySetParser, BoundedOnTruncatedAndCraftedStreams) {
  // The decoder counts its calls, which the end of the test uses to show UTF-16 sets never reach
  // it.
  AsciiDecoder decoder;
  std::vector<uint8_t> valid =
      fixtures::DocSummaryStream({{2, VT_I4, u"A"}, {3, VT_LPWSTR, u"Bee"}, {4, VT_LPSTR, u"C"}});
  std::vector<tallowen::StoredProperty> out;
  ASSERT_EQ(tallowen::ParseUserDefinedProperties(valid.data(), valid.size(), decoder, &out), tallowen::kOk);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[1].name, u"Bee");
  EXPECT_EQ(out[1].type, VT_LPWSTR);
  // The whole stream's result is kept for comparison, since out is overwritten by every later
  // call.
  const std::vector<tallowen::StoredProperty> whole = out;
  // What each prefix of the stream, padded at its end, yields: the sections'
  // sizes reach the end of the unpadded stream (the user-defined section
  // comes last), so a prefix that cuts into it fails with nothing listed,
  // and one that cuts only padding lists exactly the whole stream's
  // properties. Nothing is invented from a cut section.
  std::vector<uint8_t> padded = valid;
  // Sixteen zero bytes past the end give prefixes longer than the stream, which must parse exactly
  // as the unpadded stream does.
  padded.resize(valid.size() + 16, 0);
  for (size_t n = 1; n <= padded.size(); ++n) {
    tallowen::Status s = tallowen::ParseUserDefinedProperties(padded.data(), n, decoder, &out);
    if (n < valid.size()) {
      EXPECT_EQ(s, tallowen::kCorrupt) << n;
      // out still holds the previous call's results when a call starts, so this check shows that a
      // failed parse clears it.
      EXPECT_TRUE(out.empty()) << n;
      continue;
    }
    ASSERT_EQ(s, tallowen::kOk) << n;
    ASSERT_EQ(out.size(), whole.size()) << n;
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].id, whole[i].id) << n;
      EXPECT_EQ(out[i].type, whole[i].type) << n;
      EXPECT_EQ(out[i].name, whole[i].name) << n;
    }
  }

  // Writes a little-endian 32-bit word over a copy of the valid stream, leaving the original
  // untouched for the other cases.
  auto withU32 = [&](size_t offset, uint32_t value) {
    std::vector<uint8_t> s = valid;
    for (int i = 0; i < 4; ++i) s[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    return s;
  };
  // Offsets in the stream: header 28, two format entries of 20, the first
  // section (8 + 8 + 8 = 24 bytes), then the user-defined section at 92.
  const size_t user = 28 + 40 + 24;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    tallowen::Status status;
  };
  std::vector<uint8_t> noUser = valid;
  noUser[28 + 20] = 0x07;  // the second format id is no longer the user-defined one
  std::vector<uint8_t> badOrder = valid;
  badOrder[0] = 0xFF;
  // Offset 24 is the section count in the header. 28 + 20 + 16 is the offset word of the second
  // format entry. user + 4 is the section's property count. user + 8 + 8 * 5 is the word after the
  // section's 8-byte header and five 8-byte id/offset pairs, where the case expects the
  // dictionary's count.
  const Case cases[] = {
      {"set count huge", withU32(24, 0xFFFFFFFF), tallowen::kCorrupt},
      {"set count 0", withU32(24, 0), tallowen::kCorrupt},
      {"section offset outside", withU32(28 + 20 + 16, 0x7FFFFFF0), tallowen::kCorrupt},
      {"section size beyond the stream", withU32(user, 0x10000), tallowen::kCorrupt},
      {"property count huge", withU32(user + 4, 0x20000000), tallowen::kCorrupt},
      {"dictionary count huge", withU32(user + 8 + 8 * 5, 0x40000000), tallowen::kCorrupt},
      {"no user-defined section", noUser, tallowen::kNoUserDefinedSection},
      {"byte order", badOrder, tallowen::kCorrupt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tallowen::ParseUserDefinedProperties(c.bytes.data(), c.bytes.size(), decoder, &out), c.status) << c.what;
  }
  // The stream made without a code page argument is read in UTF-16, per the message below, so the
  // decoder's counter must still read zero.
  EXPECT_EQ(decoder.calls, 0) << "UTF-16 sets are read without the decoder";
  // A stream holding only the user-defined section, with no section ahead of it, still parses.
  std::vector<uint8_t> single =
      fixtures::DocSummaryStream({{2, VT_BOOL, u"Flag"}}, 1200, fixtures::FirstSection::kNone);
  ASSERT_EQ(tallowen::ParseUserDefinedProperties(single.data(), single.size(), decoder, &out), tallowen::kOk);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].name, u"Flag");
}

// Sets in a code page of the decoder: a code page or a name it refuses
// leaves the whole set out; a narrow text value it refuses leaves that
// property out.
TEST(UserPropertySetParser, TextThroughTheDecoder) {
  AsciiDecoder decoder;
  std::vector<tallowen::StoredProperty> out;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    tallowen::Status status;
    std::vector<std::u16string> names;
  };
  const std::vector<StoredValue> values = {{2, VT_I4, u"Count"}, {3, VT_LPSTR, u"Vendor"}};
  std::vector<uint8_t> badValue = fixtures::DocSummaryStream(values, 1252);
  // The value of Vendor is its name again, after the dictionary.
  const std::string text(badValue.begin(), badValue.end());
  // rfind finds the last "Vendor", which is the value. Its second byte becomes a byte above 0x7F,
  // which this case expects the decoder to refuse, so only that property is left out.
  badValue[text.rfind("Vendor") + 1] = 0xE9;
  // The user-defined section listed first, ahead of the document-summary one.
  std::vector<uint8_t> listedFirst = fixtures::DocSummaryStream(values, 1252);
  // Only the two 20-byte format entries swap, ids with offsets, so the section bodies stay in
  // place and the user-defined one is simply listed first.
  std::swap_ranges(listedFirst.begin() + 28, listedFirst.begin() + 48, listedFirst.begin() + 48);
  // A refused name or code page gives kUnsupportedCodePage with an empty result. This holds even
  // with no dictionary at all, since the code page itself is refused. A refused value drops only
  // its own property.
  const Case cases[] = {
      {"ASCII", fixtures::DocSummaryStream(values, 1252), tallowen::kOk, {u"Count", u"Vendor"}},
      {"listed first", listedFirst, tallowen::kOk, {u"Count", u"Vendor"}},
      {"after vectors", fixtures::DocSummaryStream(values, 1252, fixtures::FirstSection::kVectors), tallowen::kOk,
       {u"Count", u"Vendor"}},
      {"after an empty section", fixtures::DocSummaryStream(values, 1252, fixtures::FirstSection::kEmpty),
       tallowen::kOk, {u"Count", u"Vendor"}},
      {"a value that does not convert", badValue, tallowen::kOk, {u"Count"}},
      {"a name that does not convert", fixtures::DocSummaryStream({{2, VT_I4, u"Count"}, {3, VT_I4, u"Größe"}}, 1252),
       tallowen::kUnsupportedCodePage, {}},
      {"a code page it refuses", fixtures::DocSummaryStream(values, 932), tallowen::kUnsupportedCodePage, {}},
      {"a code page it refuses, no dictionary", fixtures::DocSummaryStream({{2, VT_I4, u"", false}}, 932),
       tallowen::kUnsupportedCodePage, {}},
  };
  for (const Case& c : cases) {
    // out is reused, so each case's names are read straight after its own call.
    EXPECT_EQ(tallowen::ParseUserDefinedProperties(c.bytes.data(), c.bytes.size(), decoder, &out), c.status)
        << c.what;
    std::vector<std::u16string> names;
    for (const auto& p : out) names.push_back(p.name);
    EXPECT_EQ(names, c.names) << c.what;
  }
}

std::vector<uint8_t> ReadBytes(const std::wstring& path) {
  std::string bytes;
  // An EXPECT rather than an ASSERT, so a failed read is reported and an empty vector returned.
  EXPECT_TRUE(qztest::ReadFileBytes(path, &bytes)) << path.c_str();
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  ASSERT_TRUE(qztest::WriteFileBytes(path, std::string(bytes.begin(), bytes.end()))) << path.c_str();
}

using Damage = std::function<void(fixtures::CompoundEditor&)>;
// A named edit of a compound file, applied to a fresh editor over the sound bytes.
struct DamageCase {
  const char* what;
  Damage damage;
};

// Damage of a document's structures that the platform's storage would
// follow for good, or that makes its structures meaningless.
std::vector<DamageCase> DocumentDamage() {
  using E = fixtures::CompoundEditor;
  // Each edit leaves a chain or tree that loops or points outside the file. Header offset 44 is
  // the FAT sector count, and setting it to 0x01000000 claims far more sectors than the file has.
  // ASSERTs inside these lambdas return only from the lambda, so the caller checks for a fatal
  // failure after each.
  return {
      {"directory sector pointing at itself", [](E& e) { e.SetFat(e.DirectorySectors()[0], e.DirectorySectors()[0]); }},
      {"two-sector directory cycle",
       [](E& e) {
         auto d = e.DirectorySectors();
         ASSERT_GE(d.size(), 2u);
         // The second directory sector now leads back to the first, a cycle of two.
         e.SetFat(d[1], d[0]);
       }},
      {"directory chain past the end", [](E& e) { e.SetFat(e.DirectorySectors().back(), e.SectorCount() + 40); }},
      {"mini stream chain looping",
       [](E& e) {
         auto m = e.MiniStreamSectors();
         ASSERT_GE(m.size(), 2u);
         // The last mini stream sector now leads back to its first.
         e.SetFat(m.back(), m.front());
       }},
      {"mini FAT chain looping", [](E& e) { e.SetFat(e.MiniFatSectors().back(), e.MiniFatSectors().front()); }},
      {"a stream's mini chain looping",
       [](E& e) {
         uint32_t i = e.Find(u"\u0005DocumentSummaryInformation");
         ASSERT_NE(i, E::kNoEntry);
         auto c = e.MiniChain(e.Entry(i, E::kStart));
         ASSERT_GE(c.size(), 2u);
         // The chain of the document-summary stream inside the mini FAT now loops.
         e.SetMiniFat(c.back(), c.front());
       }},
      {"directory tree linking back", [](E& e) { e.SetEntry(e.Entry(0, E::kChild), E::kLeft, e.Entry(0, E::kChild)); }},
      {"more FAT sectors than the file has", [](E& e) { e.SetHeader(44, 0x01000000); }},
  };
}

// Damaged copies of a document beside a good one: each damaged copy ends at
// once and adds nothing; the good document is still collected.
TEST_F(Collection, DamagedDocumentsEndAtOnceAndTheOthersStillCount) {
  Document base = PartDocument({{2, VT_I4, u"Damaged"}});
  // A single record with no flags on property 2, so the exposed-variable stream exists but
  // excludes nothing.
  base.hasExposedStream = true;
  base.exposedStream = fixtures::ExposedStream(1, 1, {{0, 2, 1, 0, 0}});
  // Enough entries for two directory sectors, enough bytes for a mini
  // stream of several sectors.
  for (int i = 0; i < 4; ++i) base.extraStreams.push_back({L"Extra" + std::to_wstring(i), std::vector<uint8_t>(300, 7)});
  const std::wstring basePath = dir_ / L"base.bin";
  Write(basePath, base);
  // The undamaged document is checked first, so a later failure comes from the damage alone.
  EXPECT_EQ(ProcessFile(basePath.c_str()), S_OK);
  EXPECT_EQ(Collected(), (Entries{{L"Damaged", VT_I4}})) << "the document before the damage";
  // The sound bytes are kept in memory and the file removed, so every damaged copy starts from the
  // same bytes.
  const std::vector<uint8_t> sound = ReadBytes(basePath);
  DeleteFileW(basePath.c_str());

  const std::wstring folder = dir_ / L"mixed";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  Write(folder + L"\\good.qzp", PartDocument({{2, VT_LPWSTR, u"Kept"}}));
  const auto cases = DocumentDamage();
  for (size_t i = 0; i < cases.size(); ++i) {
    fixtures::CompoundEditor editor(sound);
    // Each case edits its own editor built from the sound bytes, so damage never piles up between
    // cases.
    cases[i].damage(editor);
    // A fatal ASSERT inside the damage lambda returns only from the lambda, so the test ends here
    // instead of writing a half-edited copy.
    if (HasFatalFailure()) return;
    const std::wstring path = folder + L"\\damaged" + std::to_wstring(i) + L".qzp";
    WriteBytes(path, editor.bytes());
    CustomPropertyMap.clear();
    auto start = std::chrono::steady_clock::now();
    // Each damaged copy must be rejected as corrupt within five seconds, and add nothing to the
    // map.
    EXPECT_EQ(ProcessFile(path.c_str()), STG_E_DOCFILECORRUPT) << cases[i].what;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << cases[i].what;
    EXPECT_TRUE(CustomPropertyMap.empty()) << cases[i].what;
  }
  CustomPropertyMap.clear();
  auto start = std::chrono::steady_clock::now();
  // The folder holds the good document and every damaged copy. The walk still returns S_OK, within
  // ten seconds, and collects only Kept.
  EXPECT_EQ(ProcessFileOrFolder(folder.c_str()), S_OK);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(Collected(), (Entries{{L"Kept", VT_LPWSTR}}));
}

// A compound file spec with the part class id and a document-summary stream of Count and Title;
// any extra streams follow it.
fixtures::CompoundSpec PartFile(uint16_t majorVersion, std::vector<fixtures::CompoundStream> extra = {}) {
  const CLSID part = fixtures::PartClass();
  fixtures::CompoundSpec spec;
  spec.majorVersion = majorVersion;
  spec.classId = fixtures::ClassIdBytes(part.Data1, part.Data2, part.Data3, part.Data4);
  spec.streams = {{u"\u0005DocumentSummaryInformation",
                   fixtures::DocSummaryStream({{2, VT_I4, u"Count"}, {3, VT_LPWSTR, u"Title"}})}};
  spec.streams.insert(spec.streams.end(), extra.begin(), extra.end());
  return spec;
}

// Files laid out as the format allows, whoever wrote them: both sector
// sizes, FAT sectors beyond the header's in DIFAT sectors, a stream in
// regular sectors, size words whose high half version 3 ignores. They pass
// the check and the platform's storage reads them.
TEST_F(Collection, FilesOfOtherWritersPassTheCheckAndAreRead) {
  struct Case {
    const char* what;
    fixtures::CompoundSpec spec;
  };
  // Cases 2 and 5 are changed by index just below, so reordering this list changes what they test.
  std::vector<Case> cases = {
      {"512-byte sectors", PartFile(3)},
      {"4096-byte sectors", PartFile(4)},
      {"FAT sectors in a DIFAT sector", PartFile(3)},
      {"a stream in regular sectors", PartFile(3, {{u"Geometry", std::vector<uint8_t>(9000, 3)}})},
      {"4096-byte sectors, a stream in regular sectors", PartFile(4, {{u"Geometry", std::vector<uint8_t>(9000, 3)}})},
      {"size words with a high half", PartFile(3, {{u"Geometry", std::vector<uint8_t>(5000, 3)}})},
      {"an empty stream", PartFile(3, {{u"Empty", {}}})},
  };
  // The header has room for 109 FAT sector locations, so 110 FAT sectors need a DIFAT sector.
  cases[2].spec.minFatSectors = 110;
  cases[5].spec.garbageSizeHighBits = true;
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = fixtures::CompoundFileBytes(c.spec);
    // The same bytes go first through the check in memory, then through ProcessFile from a file.
    tallowen::MemorySource source(bytes.data(), bytes.size());
    EXPECT_EQ(tallowen::CheckCompoundFile(source), tallowen::kOk) << c.what;
    const std::wstring path = dir_ / L"other.qzp";
    WriteBytes(path, bytes);
    CustomPropertyMap.clear();
    EXPECT_EQ(ProcessFile(path.c_str()), S_OK) << c.what;
    EXPECT_EQ(Collected(), (Entries{{L"Count", VT_I4}, {L"Title", VT_LPWSTR}})) << c.what;
  }
}

// Reads through to a memory source and counts the bytes read.
class CountingSource : public tallowen::ByteSource {
 public:
  explicit CountingSource(const std::vector<uint8_t>& bytes) : inner_(bytes.data(), bytes.size()) {}
  uint64_t Size() const override { return inner_.Size(); }
  tallowen::Status ReadAt(uint64_t offset, void* buffer, uint32_t size, uint32_t* got) override {
    tallowen::Status s = inner_.ReadAt(offset, buffer, size, got);
    // Adds whatever *got reports after each read.
    read += *got;
    return s;
  }
  uint64_t read = 0;

 private:
  tallowen::MemorySource inner_;
};

// The check's answers on damaged structures, without the platform: each
// comes back having read no more than a few times the file.
TEST(CompoundFileCheck, DamagedStructures) {
  using E = fixtures::CompoundEditor;
  fixtures::CompoundSpec big = PartFile(3, {{u"Geometry", std::vector<uint8_t>(9000, 3)}});
  // The header lists 109 FAT sectors, and each 512-byte DIFAT sector lists 127 more, its last word
  // being the next-DIFAT link. 109 + 127 = 236, so 237 needs a second DIFAT sector.
  big.minFatSectors = 237;  // two DIFAT sectors
  const std::vector<uint8_t> small = fixtures::CompoundFileBytes(PartFile(3)), large = fixtures::CompoundFileBytes(big);
  struct Case {
    const char* what;
    const std::vector<uint8_t>* file;
    Damage damage;
    tallowen::Status status;
  };
  // Sets only the low 16 bits of the 32-bit header word at `at`, keeping the high half, so the
  // two-byte header fields can be set through the editor's 32-bit setter.
  auto header16 = [](size_t at, uint16_t v) {
    return [=](E& e) { e.SetHeader(at, (e.Header(at) & 0xFFFF0000u) | v); };
  };
  // Header offset 68 holds the first DIFAT sector's number.
  const uint32_t difat = fixtures::CompoundEditor(large).Header(68);
  // Header fields used: 28 byte order, 30 sector shift (12 means 4096-byte sectors), 26 major
  // version, 32 mini sector shift (5 means 32-byte mini sectors), 56 mini stream cutoff, 44 FAT
  // sector count. Each case pairs a field with a value that contradicts the others.
  const Case cases[] = {
      {"sound", &small, [](E&) {}, tallowen::kOk},
      {"sound, two DIFAT sectors", &large, [](E&) {}, tallowen::kOk},
      {"byte order", &small, header16(28, 0xFEFF), tallowen::kCorrupt},
      {"version 3 with 4096-byte sectors", &small, header16(30, 12), tallowen::kCorrupt},
      {"version 4 with 512-byte sectors", &small, header16(26, 4), tallowen::kCorrupt},
      {"mini sectors of 32 bytes", &small, header16(32, 5), tallowen::kCorrupt},
      {"mini stream cutoff 2048", &small, [](E& e) { e.SetHeader(56, 2048); }, tallowen::kCorrupt},
      {"no FAT sector", &small, [](E& e) { e.SetHeader(44, 0); }, tallowen::kCorrupt},
      {"a FAT sector listed twice", &small,
       [](E& e) {
         e.SetHeader(44, 2);
         // Offsets 76 and 80 are the first two FAT sector locations in the header, so the same
         // sector is now listed twice.
         e.SetHeader(80, e.Header(76));
       },
       tallowen::kCorrupt},
      {"DIFAT sector pointing at itself", &large,
       [&](E& e) { e.SetU32At(size_t(difat + 1) * 512 + 508, difat); }, tallowen::kCorrupt},
      {"DIFAT chain past the end", &large, [&](E& e) { e.SetU32At(size_t(difat + 1) * 512 + 508, 0x00FFFFFF); },
       tallowen::kCorrupt},
      {"a stream's chain into the directory", &large,
       [](E& e) { e.SetEntry(e.Find(u"Geometry"), E::kStart, e.DirectorySectors()[0]); }, tallowen::kCorrupt},
      {"a stream's chain looping", &large,
       [](E& e) {
         auto c = e.Chain(e.Entry(e.Find(u"Geometry"), E::kStart));
         // The last sector of Geometry's chain now leads back to its second sector.
         e.SetFat(c.back(), c[1]);
       },
       tallowen::kCorrupt},
      {"a mini chain past the mini stream", &small,
       [](E& e) { e.SetEntry(e.Find(u"\u0005DocumentSummaryInformation"), E::kStart, 5000); }, tallowen::kCorrupt},
      {"a tree link out of range", &small, [](E& e) { e.SetEntry(e.Entry(0, E::kChild), E::kRight, 4000); },
       tallowen::kCorrupt},
      {"a tree link to an unused entry", &small, [](E& e) { e.SetEntry(e.Entry(0, E::kChild), E::kRight, 3); },
       tallowen::kCorrupt},
      {"the first entry not the root", &small, [](E& e) { e.SetEntry(0, 64, 0x00010016); }, tallowen::kCorrupt},
  };
  for (const Case& c : cases) {
    E editor(*c.file);
    c.damage(editor);
    // Offset 64 of a directory entry is the two-byte name length, followed by the type byte.
    // 0x00010016 keeps a length of 22 but sets type 1, a storage, where the root is expected.
    CountingSource source(editor.bytes());
    EXPECT_EQ(tallowen::CheckCompoundFile(source), c.status) << c.what;
    // However the structures are damaged, the check may read at most three times the file's size.
    EXPECT_LE(source.read, 3 * editor.bytes().size()) << c.what;
  }

  const std::string text = "Begin Define Custom\r\n";
  const std::vector<uint8_t> signatureOnly = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0, 0};
  struct Short {
    const char* what;
    std::vector<uint8_t> bytes;
    tallowen::Status status;
  };
  // Bytes without the signature are not a compound file. The signature without a readable
  // structure after it, even a full 512-byte header, is corrupt.
  const Short shorts[] = {
      {"empty", {}, tallowen::kNotCompoundFile},
      {"text", std::vector<uint8_t>(text.begin(), text.end()), tallowen::kNotCompoundFile},
      {"the signature alone", signatureOnly, tallowen::kCorrupt},
      {"the header alone", std::vector<uint8_t>(small.begin(), small.begin() + 512), tallowen::kCorrupt},
  };
  for (const Short& c : shorts) {
    tallowen::MemorySource source(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(tallowen::CheckCompoundFile(source), c.status) << c.what;
  }
}

// The walk's folder identities: a file index of 0 (a file system without
// file ids) is no identity, and the folder's normalised path stands in.
TEST(FolderWalk, ZeroIndexFallsBackToThePath) {
  struct Step {
    FolderIdentity folder;
    bool entered;
  };
  // With a zero index the path is compared, ignoring letter case. With a nonzero index the volume
  // and index are compared, so a different path with the same pair is not entered again, while
  // another volume with the same index is. A zero index with an empty path is entered every time.
  const Step steps[] = {
      {{7, 0, L"C:\\docs"}, true},
      {{7, 0, L"C:\\docs\\a"}, true},
      {{7, 0, L"C:\\docs\\b"}, true},
      {{7, 0, L"c:\\DOCS\\A"}, false},  // the same path in other letter case
      {{7, 41, L"C:\\docs\\c"}, true},
      {{7, 41, L"C:\\elsewhere"}, false},  // a link to c: same volume and index
      {{8, 41, L"D:\\other"}, true},
      {{7, 0, L""}, true},  // nothing to know it by
      {{7, 0, L""}, true},
  };
  // Holds every folder identity entered so far; Enter reports whether a folder is new, and records
  // it.
  WalkedFolders walked;
  for (const Step& s : steps) {
    EXPECT_EQ(walked.Enter(s.folder), s.entered) << s.folder.fullPath.c_str() << " " << s.folder.index;
  }
}

// A stream that fails after two good records.
class FailingStream : public IStream {
 public:
  // failAt_ is a byte offset, and any read starting at or beyond it fails. A read starting before
  // it may cross it, so the tests put it on a record boundary.
  explicit FailingStream(std::vector<uint8_t> bytes, size_t failAt) : bytes_(std::move(bytes)), failAt_(failAt) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // No reference counting: the object lives on the stack and Release never deletes it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* got) override {
    if (offset_ >= failAt_) return STG_E_READFAULT;
    // At the end of the bytes n is 0 and S_OK comes back with nothing read.
    ULONG n = static_cast<ULONG>(std::min<size_t>(size, bytes_.size() - offset_));
    memcpy(buffer, bytes_.data() + offset_, n);
    offset_ += n;
    if (got) *got = n;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

 private:
  std::vector<uint8_t> bytes_;
  size_t failAt_;
  size_t offset_ = 0;
};

TEST(ExposedVariableReader, RecordsKeysAndFailures) {
  // Four records, header word 9. Key 7 appears twice, and the first record (property 12) is kept
  // over property 99. Key 0 is dropped, which leaves two properties.
  auto bytes = fixtures::ExposedStream(
      4, 9, {{0x80000000, 12, 7, 1, 2}, {0, 3, 3, 0, 0x1122334455667788ull}, {0, 99, 7, 0, 0}, {0, 4, 0, 0, 0}});
  {
    ExposedVariableProperties c;
    tallowen::MemoryReader reader(bytes.data(), bytes.size());
    EXPECT_EQ(c.ReadFrom(reader), tallowen::kOk);
    EXPECT_EQ(c.headerWord, 9u);
    ASSERT_EQ(c.properties.size(), 2u);
    // The map is ordered by key, so key 3 comes first.
    EXPECT_EQ(c.properties.begin()->first, 3u);
    EXPECT_EQ(c.properties.begin()->second.extra64, 0x1122334455667788ull);
    EXPECT_EQ(c.properties.at(7).propId, 12u);  // the first record of key 7
    EXPECT_EQ(c.properties.at(7).extra32, 1u);
    uint32_t flags = 0;
    EXPECT_EQ(c.properties.at(7).GetFlags(&flags), S_OK);
    EXPECT_EQ(flags, 0x80000000u);
    // The target already holds key 55 and ends with two entries, so GetProperties replaces the
    // map's contents rather than adding to them.
    ExposedVariableMap copy = {{55, ExposedVariableProperty()}};
    EXPECT_EQ(c.GetProperties(copy), S_OK);
    EXPECT_EQ(copy.size(), 2u);
    // Clear resets both the count read from the header and the records.
    c.Clear();
    EXPECT_EQ(c.count, 0u);
    EXPECT_TRUE(c.properties.empty());
  }
  {
    // Two records whole, then the stream fails: the failure comes back and
    // the two records stay.
    FailingStream stream(bytes, 8 + 48);
    // The stream fails at 8 + 48, after the header and two whole 24-byte records. Those two
    // records are kept, and the count of 4 read from the header stays.
    ExposedVariableProperties c;
    EXPECT_EQ(c.ReadFromStream(&stream), STG_E_READFAULT);
    EXPECT_EQ(c.properties.size(), 2u);
    EXPECT_EQ(c.count, 4u);
  }
  {
    ExposedVariableProperties c;
    // With a null stream the reader returns E_INVALIDARG, and headerWord still reads 1 afterwards.
    EXPECT_EQ(c.ReadFromStream(nullptr), E_INVALIDARG);
    EXPECT_EQ(c.headerWord, 1u);
  }
  {
    // A crafted count on a short platform stream ends at once.
    auto shortOne = fixtures::ExposedStream(0xFFFFFFF0, 1, {{0, 1, 1, 0, 0}});
    // The header claims 0xFFFFFFF0 records but holds one. The reader must stop at the stream's end
    // with S_FALSE and keep that one record.
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    stream->Write(shortOne.data(), static_cast<ULONG>(shortOne.size()), nullptr);
    LARGE_INTEGER zero = {};
    // Writing leaves the position at the end of the stream, so it is moved back to the start
    // before reading.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ExposedVariableProperties c;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(c.ReadFromStream(stream), S_FALSE);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(c.properties.size(), 1u);
    // CreateStreamOnHGlobal was given TRUE, so releasing the stream frees its memory as well.
    stream->Release();
  }
}

}  // namespace
