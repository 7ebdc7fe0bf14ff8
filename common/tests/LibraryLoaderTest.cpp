#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ErrorTrace.h"
#include "LibraryLoader.h"
#include "LoadCache.h"
#include "testkit.h"

namespace {

struct TraceRecord {
  HRESULT hr;
  std::string file;
  int line;
  std::string function;
};
std::vector<TraceRecord> g_traces;

}  // namespace

void QzTraceError(HRESULT hr, const char* file, int line, const char* function) {
  g_traces.push_back({hr, file, line, function});
}

namespace {

std::vector<std::string> CachedNames() {
  std::vector<std::string> names;
  ChainedHashTable* table = TheLoadCache().libraries;
  if (!table) return names;
  HashTableEndIteration(table);
  while (void* e = HashTableNext(table)) names.push_back(static_cast<tagINFOINPROCPATH*>(e)->name);
  return names;
}

int Count(const std::vector<std::string>& lines, const std::string& line) {
  int n = 0;
  for (const auto& l : lines) n += l == line;
  return n;
}

// Each test starts with a fresh, empty load cache.
class LoaderTest : public testing::Test {
 protected:
  void SetUp() override {
    ReleaseLoadCache(1);
    StartLoadCache();
    g_traces.clear();
  }
  void TearDown() override {
    SetDllDirectoryW(nullptr);
    TheLoadCache().baseFolder[0] = 0;
    ReleaseLoadCache(1);
    StartLoadCache();
  }
  // A copy of loadprobe.dll under another name in the scratch folder.
  std::wstring ProbeCopy(const std::wstring& name) {
    std::wstring path = scratch_ / name;
    CopyFileW(qztest::TestProgramPath(L"loadprobe.dll").c_str(), path.c_str(), FALSE);
    return path;
  }
  qztest::ScratchDir scratch_{L"loader"};
};

TEST_F(LoaderTest, NamesDifferingInCaseShareOneEntryAndOneLoad) {
  qztest::DebugOutputCapture capture;
  HMODULE first = LoadServiceLibrary(L"loadprobe.dll", 1);
  HMODULE second = LoadServiceLibrary(L"LoadProbe.DLL", 1);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(first, second);
  EXPECT_EQ(std::vector<std::string>{"LOADPROBE.DLL"}, CachedNames());
  EXPECT_EQ(1, Count(capture.lines(), "loadprobe.dll: attach")) << capture.text();
  // Callers free their own handles; the cache keeps the library loaded.
  EXPECT_TRUE(JFreeLibrary(first));
  EXPECT_TRUE(JFreeLibrary(second));
  EXPECT_NE(nullptr, GetModuleHandleW(L"loadprobe.dll"));
  EXPECT_EQ(0, Count(capture.lines(), "loadprobe.dll: detach"));
  ReleaseLoadCache(1);
  EXPECT_EQ(nullptr, GetModuleHandleW(L"loadprobe.dll"));
  EXPECT_EQ(1, Count(capture.lines(), "loadprobe.dll: detach"));
}

TEST_F(LoaderTest, AFailedCachedLoadLeavesAnEntryThatIsTriedAgain) {
  EXPECT_EQ(nullptr, LoadServiceLibrary(L"lateprobe.dll", 0));
  EXPECT_TRUE(CachedNames().empty());
  EXPECT_EQ(nullptr, LoadServiceLibrary(L"lateprobe.dll", 1));
  tagINFOINPROCPATH* entry = FindOrAddLibraryEntry("LATEPROBE.DLL", 0);
  ASSERT_NE(nullptr, entry);
  EXPECT_EQ(nullptr, entry->module);
  ProbeCopy(L"lateprobe.dll");
  SetDllDirectoryW(scratch_.path().c_str());
  HMODULE module = LoadServiceLibrary(L"lateprobe.dll", 1);
  ASSERT_NE(nullptr, module);
  EXPECT_EQ(module, entry->module);
  EXPECT_EQ(1u, CachedNames().size());
  JFreeLibrary(module);
}

TEST_F(LoaderTest, ReleaseWithoutForceKeepsEntriesInUse) {
  qztest::DebugOutputCapture capture;
  ProbeCopy(L"keptprobe.dll");
  ProbeCopy(L"droppedprobe.dll");
  SetDllDirectoryW(scratch_.path().c_str());
  tagINFOINPROCPATH* kept = nullptr;
  FARPROC classObject = reinterpret_cast<FARPROC>(1);
  ASSERT_NE(nullptr, GetCachedLibrary("keptprobe.dll", 1, 1, &classObject, &kept));
  EXPECT_EQ(nullptr, classObject);  // the probe exports no DllGetClassObject
  EXPECT_EQ(1, kept->inUse);
  ASSERT_NE(nullptr, GetCachedLibrary("droppedprobe.dll", 0, 1, nullptr, nullptr));
  ReleaseLoadCache(0);
  EXPECT_EQ(std::vector<std::string>{"KEPTPROBE.DLL"}, CachedNames());
  EXPECT_NE(nullptr, TheLoadCache().libraries);
  EXPECT_EQ(nullptr, TheLoadCache().classObjects);
  EXPECT_EQ(1, Count(capture.lines(), "droppedprobe.dll: detach"));
  EXPECT_EQ(0, Count(capture.lines(), "keptprobe.dll: detach"));
  EXPECT_EQ(0, TheLoadCache().busy);
}

TEST_F(LoaderTest, AfterAForcedReleaseCachedLoadsFailAndPlainLoadsWork) {
  ReleaseLoadCache(1);
  EXPECT_EQ(nullptr, TheLoadCache().libraries);
  EXPECT_EQ(nullptr, TheLoadCache().classObjects);
  EXPECT_EQ(nullptr, LoadServiceLibrary(L"loadprobe.dll", 1));
  HMODULE plain = LoadServiceLibrary(L"loadprobe.dll", 0);
  EXPECT_NE(nullptr, plain);
  JFreeLibrary(plain);
  EXPECT_FALSE(JFreeLibrary(nullptr));
}

TEST_F(LoaderTest, ANameTheCodePageCannotHoldIsLoadedByThePlainSearch) {
  const std::wstring name = L"\u4E2D\u6587probe.dll";
  ProbeCopy(name);
  SetDllDirectoryW(scratch_.path().c_str());
  HMODULE module = LoadServiceLibrary(name.c_str(), 1);
  EXPECT_NE(nullptr, module);
  EXPECT_TRUE(CachedNames().empty());
  JFreeLibrary(module);
}

TEST_F(LoaderTest, UpperCasingIsBoundedAndTreatsBytesAsUnsigned) {
  std::string tooLong(kUpperCaseKeyBytes, 'a');
  EXPECT_EQ(nullptr, GetCachedLibrary(tooLong.c_str(), 0, 1, nullptr, nullptr));
  EXPECT_TRUE(CachedNames().empty());
  tagINFOINPROCPATH* entry = nullptr;
  GetCachedLibrary("caf\xE9probe.dll", 0, 1, nullptr, &entry);
  ASSERT_NE(nullptr, entry);
  EXPECT_STREQ("CAF\xE9PROBE.DLL", entry->name);
  // Without upper-casing the name is its own key.
  GetCachedLibrary("lower.dll", 0, 0, nullptr, &entry);
  EXPECT_STREQ("lower.dll", entry->name);
  EXPECT_EQ(nullptr, GetCachedLibrary(nullptr, 0, 1, nullptr, nullptr));
}

TEST_F(LoaderTest, BaseFolderIsTriedLastAndOnlyForBareNames) {
  ProbeCopy(L"baseprobe.dll");
  CreateDirectoryW((scratch_ / L"sub").c_str(), nullptr);
  CopyFileW((scratch_ / L"baseprobe.dll").c_str(), (scratch_ / L"sub\\baseprobe.dll").c_str(), FALSE);
  EXPECT_EQ(nullptr, LoadLibraryWithFallbacks(L"baseprobe.dll", 1));  // folder empty: no join
  std::wstring folder = scratch_.path() + L"\\";
  wcscpy(TheLoadCache().baseFolder, folder.c_str());
  HMODULE joined = LoadLibraryWithFallbacks(L"baseprobe.dll", 1);
  EXPECT_NE(nullptr, joined);
  JFreeLibrary(joined);
  EXPECT_EQ(nullptr, LoadLibraryWithFallbacks(L"baseprobe.dll", 0));
  EXPECT_EQ(nullptr, LoadLibraryWithFallbacks(L"sub\\baseprobe.dll", 1));
  // A joined path that would not fit is not tried.
  std::wstring longName(kJoinedPathUnits, L'x');
  EXPECT_EQ(nullptr, LoadLibraryWithFallbacks(longName.c_str(), 1));
}

TEST_F(LoaderTest, AlteredSearchPathIsTheSecondTry) {
  // probedep.dll needs probedepbase.dll, which lies only beside it.
  std::wstring dependent = qztest::TestBinDir() + L"\\loaderfixtures\\probedep.dll";
  HMODULE direct = LoadLibraryW(dependent.c_str());
  if (direct) FreeLibrary(direct);
  HMODULE module = LoadLibraryWithFallbacks(dependent.c_str(), 0);
  ASSERT_NE(nullptr, module);
  typedef int (*ValueFunction)();
  auto value = reinterpret_cast<ValueFunction>(GetProcAddress(module, "ProbeDependentValue"));
  ASSERT_NE(nullptr, value);
  EXPECT_EQ(8, value());
  JFreeLibrary(module);
  EXPECT_EQ(nullptr, direct) << "the plain search already finds the dependency here";
}

TEST_F(LoaderTest, SetInProcServerCopiesTheNameOnceAndReportsMisuse) {
  tagINFOINPROCPATH entry = {};
  struct Case {
    const char* name;
    HRESULT hr;
    int line;
  } cases[] = {{nullptr, E_INVALIDARG, 243}, {"", E_INVALIDARG, 243}, {"A.DLL", S_OK, 0}, {"B.DLL", E_UNEXPECTED, 240}};
  for (const Case& c : cases) {
    g_traces.clear();
    EXPECT_EQ(c.hr, entry.SetInProcServer(c.name));
    if (FAILED(c.hr)) {
      ASSERT_EQ(1u, g_traces.size());
      EXPECT_EQ(c.hr, g_traces[0].hr);
      EXPECT_EQ("utils\\src\\wexley\\dev\\jcache", g_traces[0].file);
      EXPECT_EQ(c.line, g_traces[0].line);
      EXPECT_EQ("tagINFOINPROCPATH::SetInProcServer", g_traces[0].function);
    } else {
      EXPECT_TRUE(g_traces.empty());
    }
  }
  EXPECT_STREQ("A.DLL", entry.name);
  EXPECT_EQ(1, entry.ownsName);
  free(entry.name);
}

TEST_F(LoaderTest, AddLibraryEntryNeedsTheTable) {
  tagINFOINPROCPATH* entry = FindOrAddLibraryEntry("TWICE.DLL", 1);
  ASSERT_NE(nullptr, entry);
  EXPECT_EQ(entry, FindOrAddLibraryEntry("TWICE.DLL", 1));
  EXPECT_EQ(nullptr, FindOrAddLibraryEntry("ABSENT.DLL", 0));
  ReleaseLoadCache(1);
  tagINFOINPROCPATH orphan = {};
  EXPECT_EQ(E_UNEXPECTED, AddLibraryEntry(&orphan));
  EXPECT_EQ(nullptr, FindOrAddLibraryEntry("TWICE.DLL", 1));
}

TEST_F(LoaderTest, DriveTypesAreRecordedPerLetter) {
  RecordDriveTypes();
  const DriveTypeMasks& d = TheDriveTypeMasks();
  EXPECT_EQ(GetLogicalDrives(), d.logicalDrives);
  DWORD all = 0;
  for (int type = 0; type < kDriveTypeCount; ++type) {
    EXPECT_EQ(0u, d.masks[type] & all) << "a letter in two masks";
    all |= d.masks[type];
  }
  EXPECT_EQ(d.logicalDrives, all);
  EXPECT_TRUE(d.masks[DRIVE_FIXED] & (1u << ('c' - 'a')));
}

}  // namespace
