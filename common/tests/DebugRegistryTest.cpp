/*
 * Tests for the product's registry helpers: the fixed key texts under the version root, the DWORD
 * preference writer that picks Global or General, the low-level DWORD read and write, two string
 * helpers, a memory probe, and the cached debug-entry query in each query mode. Every test works
 * inside a RegistrySandbox, so HKEY_CURRENT_USER writes land in a private tree. The query-mode
 * tests share a fixture that restarts the named caches around each test. Each mode is driven by
 * changing a value in the registry behind a cached answer, then seeing whether the query notices.
 */
#include <gtest/gtest.h>

#include <string>

#include "AllocationFailure.h"
#include "DebugRegistry.h"
#include "ProductRegistry.h"
#include "RegistryQueryCaches.h"
#include "RegistrySandbox.h"

namespace {

// Expected version root; every key text compared below is built by appending to it.
const std::wstring kVersionRoot = L"Software\\Brindlow\\Quarlin\\Version 221";

// Must stay the first test of this program: the debug key is the first key
// text asked for in the process.
TEST(ProductKeys, DebugKeyFirstStillBuildsTheWholePath) {
  // Asking for the debug key before any other key shows that its text comes out whole even when no
  // shorter key text was built first.
  EXPECT_EQ(kVersionRoot + L"\\DEBUG", GetProductDebugKey());
  // Each case pairs a key getter with the full text it must return.
  struct Case {
    const wchar_t* (*function)();
    std::wstring text;
  } cases[] = {
      {GetProductRegistryRoot, L"Software\\Brindlow\\Quarlin"},
      {GetProductVersionRoot, kVersionRoot},
      {GetProductGeneralKey, kVersionRoot + L"\\General"},
      {GetProductGlobalKey, kVersionRoot + L"\\Global"},
      {GetProductDebugKey, kVersionRoot + L"\\DEBUG"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.text, c.function());
    // EXPECT_EQ on two const wchar_t* compares addresses, so this passes only when repeated calls
    // return the very same pointer.
    EXPECT_EQ(c.function(), c.function());  // one process-wide buffer
  }
}

// Only flag 1 sends the value to Global; 0, 2 and -1 all land under General, and the other key
// must not receive a copy.
TEST(SetUserPreferenceDword, GlobalFlagOneWritesUnderGlobalEveryOtherUnderGeneral) {
  struct Case {
    int flag;
    const wchar_t* key;
  } cases[] = {{1, L"\\Global"}, {0, L"\\General"}, {2, L"\\General"}, {-1, L"\\General"}};
  for (const Case& c : cases) {
    // A fresh sandbox per case, so the absence check below cannot see a value that an earlier case
    // left behind.
    RegistrySandbox sandbox;
    EXPECT_EQ(0, SetUserPreferenceDword(7, L"QZDM_RebuildIndexRequired", c.flag));
    auto v = RegistrySandbox::Get(kVersionRoot + c.key, L"QZDM_RebuildIndexRequired");
    EXPECT_TRUE(v.exists) << c.flag;
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), v.type);
    EXPECT_EQ(4u, v.size);
    EXPECT_EQ(7u, v.dword);
    // The key the writer creates carries the class string "REG_DWORD".
    EXPECT_EQ(L"REG_DWORD", RegistrySandbox::KeyClass(kVersionRoot + c.key));
    // Flag 1 wrote under Global, so General must lack the value; any other flag wrote under
    // General, so Global must lack it.
    const wchar_t* other = c.flag == 1 ? L"\\General" : L"\\Global";
    EXPECT_FALSE(RegistrySandbox::Get(kVersionRoot + other, L"QZDM_RebuildIndexRequired").exists);
  }
}

// A REG_SZ "1" is replaced by a REG_DWORD even though the text matches, and writing the same DWORD
// twice still reports 0.
TEST(SetUserPreferenceDword, ReplacesAValueOfAnotherTypeAndOverwritesAnEqualOne) {
  RegistrySandbox sandbox;
  const std::wstring global = kVersionRoot + L"\\Global";
  // Four bytes: L"1" and its terminator, two wide characters of two bytes each.
  RegistrySandbox::SetRaw(global, L"Flag", REG_SZ, L"1", 4);
  EXPECT_EQ(0, SetUserPreferenceDword(1, L"Flag", 1));
  auto v = RegistrySandbox::Get(global, L"Flag");
  EXPECT_EQ(static_cast<DWORD>(REG_DWORD), v.type);
  EXPECT_EQ(1u, v.dword);
  EXPECT_EQ(0, SetUserPreferenceDword(1, L"Flag", 1));
  EXPECT_EQ(1u, RegistrySandbox::Get(global, L"Flag").dword);
}

TEST(SetUserPreferenceDword, ReportsAKeyThatCannotBeCreated) {
  // HKCU redirected to a key that has been deleted: nothing can be created
  // below it.
  RegistrySandbox sandbox;
  // The handle stays open after the key is deleted, which leaves HKCU pointing at a key below
  // which every create fails.
  HKEY doomed = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, L"doomed", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                           &doomed, nullptr));
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyW(HKEY_CURRENT_USER, L"doomed"));
  // Maps HKEY_CURRENT_USER for this process onto the deleted key's handle, so the writer's key
  // creation goes below it.
  RegOverridePredefKey(HKEY_CURRENT_USER, doomed);
  int status = SetUserPreferenceDword(1, L"Flag", 1);
  RegCloseKey(doomed);
  RegistrySandbox restore;  // HKCU back on a live sandbox
  EXPECT_EQ(1, status);
}

TEST(SetUserPreferenceDword, ReportsAFailedWrite) {
  // A value name beyond the registry's limit: the key opens, the write fails.
  RegistrySandbox sandbox;
  // 20000 wide characters is far beyond the registry's value-name limit.
  std::wstring tooLong(20000, L'n');
  EXPECT_EQ(1, SetUserPreferenceDword(1, tooLong.c_str(), 0));
  // Flag 0 routes to General, and that key exists afterwards: the open succeeded and only the
  // write failed.
  EXPECT_TRUE(RegistrySandbox::KeyExists(kVersionRoot + L"\\General"));
}

// How the value under test is placed before a call: kNone writes only an unrelated value, so the
// key exists without the name; kNoKey leaves the key itself absent.
enum Stored { kNone, kDword, kShortDword, kString, kQword, kBinary, kNoKey };

// Every kind except kDword fails the 4-byte REG_DWORD test: a 2-byte REG_DWORD, a 6-byte REG_SZ
// (two characters plus terminator), an 8-byte REG_QWORD, or 4 bytes typed REG_BINARY.
void Store(const std::wstring& key, const wchar_t* name, Stored stored) {
  const DWORD dword = 41;
  const WORD word = 0x2A2A;
  const ULONGLONG qword = 43;
  const BYTE binary[4] = {44, 0, 0, 0};
  switch (stored) {
    case kNone: RegistrySandbox::SetDword(key, L"other", 1); break;
    case kDword: RegistrySandbox::SetRaw(key, name, REG_DWORD, &dword, 4); break;
    case kShortDword: RegistrySandbox::SetRaw(key, name, REG_DWORD, &word, 2); break;
    case kString: RegistrySandbox::SetRaw(key, name, REG_SZ, L"41", 6); break;
    case kQword: RegistrySandbox::SetRaw(key, name, REG_QWORD, &qword, 8); break;
    case kBinary: RegistrySandbox::SetRaw(key, name, REG_BINARY, binary, 4); break;
    case kNoKey: break;
  }
}

// Only a stored 4-byte REG_DWORD is read back (41). Anything else gives the default 5. Without
// create, that result comes with status 1 and the stored value is left alone. With create, the
// call stores 5 as a proper DWORD and reports status 0. For example, {kString, 1, 0}: REG_SZ "41"
// is not a DWORD, so the result is 5 and "V" becomes DWORD 5. Write alone cannot replace a wrong
// type or make a missing key.
TEST(ReadWriteRegistryDword, OnlyAFourByteDwordCountsAsPresent) {
  struct Case {
    Stored stored;
    int create;
    int write;
    DWORD result;
    int status;
    bool dwordAfter;  // the value is a 4-byte REG_DWORD afterwards
    DWORD valueAfter;
  } cases[] = {
      {kDword, 0, 0, 41, 0, true, 41},      {kDword, 0, 1, 5, 0, true, 5},
      {kDword, 1, 0, 41, 0, true, 41},      {kNone, 0, 0, 5, 1, false, 0},
      {kNone, 1, 0, 5, 0, true, 5},         {kShortDword, 0, 0, 5, 1, false, 0},
      {kShortDword, 1, 0, 5, 0, true, 5},   {kString, 0, 0, 5, 1, false, 0},
      {kString, 1, 0, 5, 0, true, 5},       {kString, 0, 1, 5, 1, false, 0},
      {kQword, 0, 0, 5, 1, false, 0},       {kQword, 1, 0, 5, 0, true, 5},
      {kBinary, 0, 0, 5, 1, false, 0},      {kBinary, 1, 0, 5, 0, true, 5},
      {kNoKey, 0, 0, 5, 1, false, 0},       {kNoKey, 0, 1, 5, 1, false, 0},
      {kNoKey, 1, 0, 5, 0, true, 5},
  };
  for (const Case& c : cases) {
    RegistrySandbox sandbox;
    const std::wstring key = DebugKeyPath(L"rw");
    Store(key, L"V", c.stored);
    // The 0xDEAD sentinel never survives: even the status-1 rows expect 5, so *result receives the
    // default on failure too.
    DWORD result = 0xDEAD;
    int status = ReadWriteRegistryDword(L"V", 5, key.c_str(), &result, c.create, c.write, HKEY_CURRENT_USER);
    SCOPED_TRACE(testing::Message() << "stored " << c.stored << " create " << c.create << " write " << c.write);
    EXPECT_EQ(c.result, result);
    EXPECT_EQ(c.status, status);
    auto v = RegistrySandbox::Get(key, L"V");
    EXPECT_EQ(c.dwordAfter, v.exists && v.type == REG_DWORD && v.size == 4);
    if (c.dwordAfter) {
      EXPECT_EQ(c.valueAfter, v.dword);
    }
    if (c.stored == kNoKey) {
      // The key itself appears only when create is set, and then with the class string
      // "REG_DWORD".
      EXPECT_EQ(c.create != 0, RegistrySandbox::KeyExists(key));
      if (c.create) {
        EXPECT_EQ(L"REG_DWORD", RegistrySandbox::KeyClass(key));
      }
    }
  }
}

TEST(LowerCaseAsciiCopy, FoldsOnlyAToZ) {
  wchar_t out[32];
  // Returns the count copied: 11 ASCII characters, then Ä, '@' and '[' make 14. Only A to Z fold;
  // Ä and the neighbours of that range, '@' and '[', stay as they are.
  EXPECT_EQ(14, LowerCaseAsciiCopy(out, L"ShowHelpID_\u00C4@["));
  EXPECT_STREQ(L"showhelpid_\u00C4@[", out);
  EXPECT_EQ(0, LowerCaseAsciiCopy(out, L""));
  EXPECT_STREQ(L"", out);
  out[0] = L'x';
  // A null source returns 0 and leaves the destination untouched; a null destination also returns
  // 0.
  EXPECT_EQ(0, LowerCaseAsciiCopy(out, nullptr));
  EXPECT_EQ(L'x', out[0]);
  EXPECT_EQ(0, LowerCaseAsciiCopy(nullptr, L"A"));
}

// Null and empty subkeys both give the bare debug key. The fits string is sized so that debug,
// backslash, fits and terminator fill exactly kDebugKeyPathUnits; one more character makes the
// call return null with an empty buffer.
TEST(BuildDebugKeyPath, AppendsANonEmptySubkeyAndRefusesWhatDoesNotFit) {
  wchar_t buffer[kDebugKeyPathUnits];
  const std::wstring debug = GetProductDebugKey();
  EXPECT_EQ(debug, BuildDebugKeyPath(buffer, nullptr));
  EXPECT_EQ(debug, BuildDebugKeyPath(buffer, L""));
  EXPECT_EQ(debug + L"\\General\\Help", BuildDebugKeyPath(buffer, L"General\\Help"));
  std::wstring fits(kDebugKeyPathUnits - 2 - debug.size(), L's');
  EXPECT_EQ(debug + L"\\" + fits, BuildDebugKeyPath(buffer, fits.c_str()));
  std::wstring tooLong = fits + L"s";
  EXPECT_EQ(nullptr, BuildDebugKeyPath(buffer, tooLong.c_str()));
  EXPECT_EQ(L'\0', buffer[0]);
}

// The third argument asks for write access: a read-only page passes with 0 and fails with 1.
TEST(IsAccessiblePointer, RejectsNullAndUnreadableMemory) {
  int local = 0;
  EXPECT_EQ(1, IsAccessiblePointer(&local, sizeof(local), 1));
  EXPECT_EQ(0, IsAccessiblePointer(nullptr, 8, 0));
  // A committed PAGE_NOACCESS page is a real address that still cannot be read.
  void* page = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS);
  EXPECT_EQ(0, IsAccessiblePointer(page, 8, 0));
  DWORD old = 0;
  VirtualProtect(page, 4096, PAGE_READONLY, &old);
  EXPECT_EQ(1, IsAccessiblePointer(page, 8, 0));
  EXPECT_EQ(0, IsAccessiblePointer(page, 8, 1));
  VirtualFree(page, 0, MEM_RELEASE);
}

// Each test of the query modes starts with empty named caches, caching on,
// in a private registry. The never-purged caches of modes 1 and 2 live on
// between tests: those tests use value names of their own.
class QueryModeTest : public testing::Test {
 protected:
  // Ending and then starting the caches empties them, so no test inherits entries from the one
  // before.
  void SetUp() override {
    EndRegistryQueryCaches();
    StartRegistryQueryCaches();
    SetRegistryQueryCacheEnabled(true);
  }
  // Reversed order: caching off and mode 0 before the caches end, so later tests, fixture or not,
  // meet neither.
  void TearDown() override {
    SetRegistryQueryCacheEnabled(false);
    SetRegistryQueryMode(0);
    EndRegistryQueryCaches();
  }
  static std::wstring Debug(const wchar_t* subkey = nullptr) { return DebugKeyPath(subkey); }
  // Defaults are value 0, no subkey, no create, no write and the cache in use, so most tests name
  // only the value.
  static DWORD Query(const wchar_t* name, DWORD value = 0, const wchar_t* subkey = nullptr, int create = 0,
                     int write = 0, bool useCache = true) {
    return JCheckRegDebugEntryDWORD(name, value, subkey, create, write, useCache);
  }
  // Constructed before SetUp and destroyed after TearDown, so every cache operation of a test runs
  // inside this sandbox.
  RegistrySandbox sandbox_;
};

// With caching switched off, each listed mode rereads the registry, so the changed value 2 is
// seen. Mode 5 reports E_FAIL in its record, and none of the three maps gets an entry.
TEST_F(QueryModeTest, SwitchOffEveryQueryReachesTheRegistryInEveryMode) {
  SetRegistryQueryCacheEnabled(false);
  for (int mode : {0, 1, 2, 3, 4, 5, 6, 9}) {
    SetRegistryQueryMode(mode);
    std::wstring name = L"SwitchOff" + std::to_wstring(mode);
    RegistrySandbox::SetDword(Debug(), name.c_str(), 1);
    EXPECT_EQ(1u, Query(name.c_str())) << mode;
    RegistrySandbox::SetDword(Debug(), name.c_str(), 2);
    EXPECT_EQ(2u, Query(name.c_str())) << mode;
    if (mode == 5) {
      EXPECT_EQ(E_FAIL, TheRegistryQueryRecord().status);
    }
  }
  EXPECT_TRUE(TheRegistryQueryCaches().lcdw.empty());
  EXPECT_TRUE(TheRegistryQueryCaches().cidw.empty());
  EXPECT_TRUE(TheRegistryQueryCaches().timdw.entries.empty());
}

TEST_F(QueryModeTest, MissingKeyIsCreatedOnlyWithCreate) {
  for (int mode : {1, 3, 4, 5, 6}) {
    SetRegistryQueryMode(mode);
    std::wstring sub = L"made" + std::to_wstring(mode);
    // Without create, a missing key yields the value argument 3 and nothing is made; with create,
    // the key is made with class "REG_DWORD" and holds 4.
    EXPECT_EQ(3u, Query(L"Missing", 3, sub.c_str(), 0, 0, false)) << mode;
    EXPECT_FALSE(RegistrySandbox::KeyExists(Debug(sub.c_str())));
    EXPECT_EQ(4u, Query(L"Missing", 4, sub.c_str(), 1, 0, false)) << mode;
    EXPECT_EQ(L"REG_DWORD", RegistrySandbox::KeyClass(Debug(sub.c_str())));
    EXPECT_EQ(4u, RegistrySandbox::Get(Debug(sub.c_str()), L"Missing").dword);
  }
}

TEST_F(QueryModeTest, WrongTypedAndShortValuesAreMissingAndReplacedWithCreate) {
  for (Stored stored : {kShortDword, kString, kQword, kBinary}) {
    for (int mode : {1, 4, 6}) {
      SetRegistryQueryMode(mode);
      // The name joins stored kind and mode, so no case can meet a value cached or stored by
      // another.
      std::wstring name = L"Typed" + std::to_wstring(stored) + L"_" + std::to_wstring(mode);
      Store(Debug(), name.c_str(), stored);
      // A wrong-typed or short value counts as missing: the default 9 comes back, and without
      // create the stored value stays as it was.
      EXPECT_EQ(9u, Query(name.c_str(), 9, nullptr, 0, 0, false));
      auto before = RegistrySandbox::Get(Debug(), name.c_str());
      EXPECT_FALSE(before.type == REG_DWORD && before.size == 4);  // left as it was
      EXPECT_EQ(8u, Query(name.c_str(), 8, nullptr, 1, 0, false));
      auto v = RegistrySandbox::Get(Debug(), name.c_str());
      EXPECT_EQ(static_cast<DWORD>(REG_DWORD), v.type);
      EXPECT_EQ(4u, v.size);
      EXPECT_EQ(8u, v.dword);
    }
  }
}

TEST_F(QueryModeTest, WriteStoresAndReturnsTheValueArgument) {
  SetRegistryQueryMode(6);
  RegistrySandbox::SetDword(Debug(), L"Written", 1);
  EXPECT_EQ(77u, Query(L"Written", 77, nullptr, 0, 1, false));
  EXPECT_EQ(77u, RegistrySandbox::Get(Debug(), L"Written").dword);
}

// An empty subkey string reaches the same value as a null subkey.
TEST_F(QueryModeTest, EmptySubkeyIsNoSubkey) {
  SetRegistryQueryMode(1);
  RegistrySandbox::SetDword(Debug(), L"Plain", 12);
  EXPECT_EQ(12u, Query(L"Plain", 0, L"", 0, 0, false));
  EXPECT_EQ(12u, Query(L"Plain", 0, nullptr, 0, 0, false));
}

TEST_F(QueryModeTest, ModeIsReadAtStartUpUnchecked) {
  struct Case {
    bool stored;
    DWORD value;
    int mode;
  } cases[] = {{false, 0, 6}, {true, 0, 0}, {true, 9, 9}, {true, 3, 3}};
  for (const Case& c : cases) {
    // Nested inside the fixture's sandbox, so each case starts without a stored mode.
    RegistrySandbox local;
    if (c.stored) RegistrySandbox::SetDword(Debug(), L"DEBUG_REGISTRY_QUERY_MODE", c.value);
    // Resetting to 0 first shows that the read, not the previous case, set the mode.
    SetRegistryQueryMode(0);
    ReadRegistryQueryMode();
    EXPECT_EQ(c.mode, GetRegistryQueryMode());
    EXPECT_EQ(c.stored, RegistrySandbox::Get(Debug(), L"DEBUG_REGISTRY_QUERY_MODE").exists);
  }
}

TEST_F(QueryModeTest, UnknownModesQueryThroughTheLegacyCache) {
  for (int mode : {0, 9, -1}) {
    SetRegistryQueryMode(mode);
    // mode + 1 keeps the name free of a minus sign: -1, 0 and 9 give Unknown0, Unknown1 and
    // Unknown10, which are distinct names across modes.
    std::wstring name = L"Unknown" + std::to_wstring(mode + 1);
    RegistrySandbox::SetDword(Debug(), name.c_str(), 1);
    EXPECT_EQ(1u, Query(name.c_str()));
    RegistrySandbox::SetDword(Debug(), name.c_str(), 2);
    EXPECT_EQ(1u, Query(name.c_str())) << mode;  // never read again
    EXPECT_TRUE(TheRegistryQueryCaches().cidw.empty());
    EXPECT_TRUE(TheRegistryQueryCaches().lcdw.empty());
  }
}

// Mode 1: a write of the value already cached (5) leaves the registry at 1, while a write of a new
// value, spelled in lower case, reaches both the registry and the cache, which then answers 6 over
// the registry's 1.
TEST_F(QueryModeTest, Mode1WriteOfTheCachedValueDoesNotReachTheRegistry) {
  SetRegistryQueryMode(1);
  RegistrySandbox::SetDword(Debug(), L"LegacyWrite", 5);
  EXPECT_EQ(5u, Query(L"LegacyWrite"));
  RegistrySandbox::SetDword(Debug(), L"LegacyWrite", 1);
  EXPECT_EQ(5u, Query(L"LegacyWrite", 5, nullptr, 0, 1));
  EXPECT_EQ(1u, RegistrySandbox::Get(Debug(), L"LegacyWrite").dword);
  EXPECT_EQ(6u, Query(L"legacywrite", 6, nullptr, 0, 1));  // case does not matter
  EXPECT_EQ(6u, RegistrySandbox::Get(Debug(), L"LegacyWrite").dword);
  RegistrySandbox::SetDword(Debug(), L"LegacyWrite", 1);
  EXPECT_EQ(6u, Query(L"LegacyWrite"));  // holds the written value
}

// Mode 2 folds name and subkey only for the cache lookup: "LOWERINPUT" under "SUB" hits the entry
// that "LowerInput" under "Sub" filled, so the stale 5 returns.
TEST_F(QueryModeTest, Mode2FoldsNameAndSubkeyForTheCacheOnly) {
  SetRegistryQueryMode(2);
  RegistrySandbox::SetDword(Debug(L"Sub"), L"LowerInput", 5);
  EXPECT_EQ(5u, Query(L"LowerInput", 0, L"Sub"));
  RegistrySandbox::SetDword(Debug(L"Sub"), L"LowerInput", 6);
  EXPECT_EQ(5u, Query(L"LOWERINPUT", 0, L"SUB"));
}

// Mode 3 uses cidw, where one entry serves every spelling. Its key and stored name keep
// "ShowHelpID" as first queried, and two queries make hits 2.
TEST_F(QueryModeTest, Mode3SharesOneEntryAcrossCaseKeepingTheFirstSpelling) {
  SetRegistryQueryMode(3);
  RegistrySandbox::SetDword(Debug(), L"ShowHelpID", 1);
  EXPECT_EQ(1u, Query(L"ShowHelpID"));
  RegistrySandbox::SetDword(Debug(), L"ShowHelpID", 2);
  EXPECT_EQ(1u, Query(L"SHOWHELPID"));
  auto& cidw = TheRegistryQueryCaches().cidw;
  ASSERT_EQ(1u, cidw.size());
  EXPECT_EQ(L"ShowHelpID", cidw.begin()->first);
  EXPECT_EQ(L"ShowHelpID", cidw.begin()->second.name);
  EXPECT_EQ(2u, cidw.begin()->second.hits);
  // A write goes to the registry and refreshes the entry.
  EXPECT_EQ(3u, Query(L"showhelpid", 3, nullptr, 0, 1));
  EXPECT_EQ(3u, RegistrySandbox::Get(Debug(), L"ShowHelpID").dword);
  EXPECT_EQ(3u, Query(L"ShowHelpID"));
}

// Mode 4 keys lcdw by the lower-case name, keeps the first spelling in the entry, and records each
// spelling seen in mixedToLowerNameMap (2 here). Unlike mode 3, a write leaves the cached 1 in
// place.
TEST_F(QueryModeTest, Mode4MeetsInTheLowerCaseEntry) {
  SetRegistryQueryMode(4);
  RegistrySandbox::SetDword(Debug(), L"ShowHelpID", 1);
  EXPECT_EQ(1u, Query(L"ShowHelpID"));
  RegistrySandbox::SetDword(Debug(), L"ShowHelpID", 2);
  EXPECT_EQ(1u, Query(L"SHOWHELPID"));
  auto& c = TheRegistryQueryCaches();
  ASSERT_EQ(1u, c.lcdw.size());
  EXPECT_EQ(L"showhelpid", c.lcdw.begin()->first);
  EXPECT_EQ(L"ShowHelpID", c.lcdw.begin()->second.name);
  EXPECT_EQ(2u, c.lcdw.begin()->second.hits);
  EXPECT_EQ(2u, c.mixedToLowerNameMap.size());
  // A write reaches the registry and leaves the entry alone.
  EXPECT_EQ(7u, Query(L"ShowHelpID", 7, nullptr, 0, 1));
  EXPECT_EQ(7u, RegistrySandbox::Get(Debug(), L"ShowHelpID").dword);
  EXPECT_EQ(1u, Query(L"ShowHelpID"));
}

TEST_F(QueryModeTest, Modes3To6KeyByNameOnlyNotBySubkey) {
  for (int mode : {3, 4, 5, 6}) {
    // Restarts the caches for each mode, since the fixture's own SetUp runs once per test.
    SetUp();
    SetRegistryQueryMode(mode);
    RegistrySandbox::SetDword(Debug(L"first"), L"Shared", 10);
    RegistrySandbox::SetDword(Debug(L"second"), L"Shared", 20);
    // These modes key the cache by value name alone, so the second subkey is answered with the
    // first subkey's 10.
    EXPECT_EQ(10u, Query(L"Shared", 0, L"first")) << mode;
    EXPECT_EQ(10u, Query(L"Shared", 0, L"second")) << mode;
  }
}

TEST_F(QueryModeTest, Modes3To6ReadAgainAfterTheCounterReset) {
  for (int mode : {3, 4, 5, 6}) {
    SetUp();
    SetRegistryQueryMode(mode);
    RegistrySandbox::SetDword(Debug(), L"Counted", 1);
    EXPECT_EQ(1u, Query(L"Counted"));
    RegistrySandbox::SetDword(Debug(), L"Counted", 2);
    EXPECT_EQ(1u, Query(L"Counted", 0, nullptr, 0, 0, true)) << mode;
    // Command 1 resets the counter; the next query then rereads the registry and sees 2.
    JProcessDebugRegistryQueryCommand(1, 0);
    // Mode 5 answers a repetition from its record: vary the value argument.
    EXPECT_EQ(2u, Query(L"Counted", mode == 5 ? 1 : 0)) << mode;
  }
}

// Mode 5: the first query fills the record (status 0, entry set). The repeat, and each query with
// value 4, still count in lcdw, taking hits to 2, 3 and 4.
TEST_F(QueryModeTest, Mode5AnswersARepetitionFromItsRecord) {
  SetRegistryQueryMode(5);
  RegistrySandbox::SetDword(Debug(), L"Recent", 1);
  EXPECT_EQ(1u, Query(L"Recent"));
  RegistryQueryRecordData& record = TheRegistryQueryRecord();
  EXPECT_EQ(0, record.status);
  ASSERT_NE(nullptr, record.entry);
  EXPECT_EQ(1u, Query(L"Recent"));
  auto& lcdw = TheRegistryQueryCaches().lcdw;
  EXPECT_EQ(2u, lcdw.at(L"recent").hits);
  // Only the value argument differs: through lcdw again, counted there.
  EXPECT_EQ(1u, Query(L"Recent", 4));
  EXPECT_EQ(3u, lcdw.at(L"recent").hits);
  EXPECT_EQ(1u, Query(L"Recent", 4));
  EXPECT_EQ(4u, lcdw.at(L"recent").hits);
  // A purge forgets the record's entry: the record still answers, uncounted.
  JProcessDebugRegistryQueryCommand(2, 0);
  EXPECT_EQ(nullptr, record.entry);
  EXPECT_EQ(1u, Query(L"Recent", 4));
}

// Mode 6: the exact last spelling "TiName" takes the short cut, and "TINAME" folds to the same
// "tiname" entry, so hits reach 3. The last key then holds "TINAME".
TEST_F(QueryModeTest, Mode6ShortCutsTheSameNameAndFoldsOtherSpellings) {
  SetRegistryQueryMode(6);
  RegistrySandbox::SetDword(Debug(), L"TiName", 1);
  EXPECT_EQ(1u, Query(L"TiName"));
  RegistrySandbox::SetDword(Debug(), L"TiName", 2);
  EXPECT_EQ(1u, Query(L"TiName"));
  EXPECT_EQ(1u, Query(L"TINAME"));
  TiMap& map = TheRegistryQueryCaches().timdw;
  ASSERT_EQ(1u, map.entries.size());
  EXPECT_EQ(3u, map.entries.at(L"tiname").hits);
  EXPECT_EQ(2u, map.lowerCaseNames.size());  // "TiName" went by the short cut
  EXPECT_EQ(L"TINAME", map.lastKey);
  map.Purge();
  EXPECT_FALSE(map.lastValid);
  EXPECT_EQ(nullptr, map.lastEntry);
  EXPECT_TRUE(map.lowerCaseNames.empty());
  // unordered_map::clear keeps its bucket count, so matching a fresh TiMap's count shows that
  // Purge also gives back the grown table.
  EXPECT_EQ(TiMap().lowerCaseNames.bucket_count(), map.lowerCaseNames.bucket_count());
}

// Modes 4 and 6 fail to allocate the caches object, and mode 5 its record; each query still
// answers from the registry, and a create still writes. Value arguments 1 and 2 differ so that
// mode 5's record cannot answer the last query, which must come from the cache's stale 5.
TEST_F(QueryModeTest, ACacheWithoutMemoryAnswersFromTheRegistry) {
  struct Case {
    int mode;
    size_t size;  // of the allocation that fails
  } cases[] = {{4, sizeof(RegistryQueryCaches)}, {5, sizeof(RegistryQueryRecordData)}, {6, sizeof(RegistryQueryCaches)}};
  for (const Case& c : cases) {
    // Ends the caches so that this query must allocate them again.
    EndRegistryQueryCaches();
    SetRegistryQueryMode(c.mode);
    std::wstring name = L"NoMemory" + std::to_wstring(c.mode);
    RegistrySandbox::SetDword(Debug(), name.c_str(), 5);
    FailNextAllocationOfSize(c.size);
    EXPECT_EQ(5u, Query(name.c_str(), 1)) << c.mode;
    // The query did hit the failing allocation, so the failure is not left pending.
    EXPECT_FALSE(AllocationFailurePending()) << c.mode;
    FailNextAllocationOfSize(c.size);
    EXPECT_EQ(2u, Query(L"NoMemoryCreated", 2, nullptr, 1)) << c.mode;
    EXPECT_FALSE(AllocationFailurePending()) << c.mode;
    EXPECT_EQ(2u, RegistrySandbox::Get(Debug(), L"NoMemoryCreated").dword);
    RegistrySandbox::DeleteValue(Debug(), L"NoMemoryCreated");
    // With memory again the query is cached as usual.
    EXPECT_EQ(5u, Query(name.c_str(), 1)) << c.mode;
    RegistrySandbox::SetDword(Debug(), name.c_str(), 6);
    EXPECT_EQ(5u, Query(name.c_str(), 2)) << c.mode;
  }
}

TEST_F(QueryModeTest, OversizedNamesAndPathsAreBoundedNotOverrun) {
  std::wstring longName(1500, L'N');
  std::wstring longSubkey(1500, L'k');
  SetRegistryQueryMode(4);
  RegistrySandbox::SetDword(Debug(), longName.c_str(), 3);
  // The 1500-character name is answered from the registry, but lcdw stays empty.
  EXPECT_EQ(3u, Query(longName.c_str()));  // answered, not cached
  EXPECT_TRUE(TheRegistryQueryCaches().lcdw.empty());
  // A key path that does not fit: the value argument, nothing created.
  for (int mode : {1, 3, 4, 6}) {
    SetRegistryQueryMode(mode);
    // The subkey makes a path too long for the key buffer, so each mode returns the value argument
    // 8 even with create and write set.
    EXPECT_EQ(8u, Query(L"Deep", 8, longSubkey.c_str(), 1, 1, false));
  }
  EXPECT_EQ(8u, Query(L"Deep", 8, longSubkey.c_str(), 1, 1, true));
}

}  // namespace
