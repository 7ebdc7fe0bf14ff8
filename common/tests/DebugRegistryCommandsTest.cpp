#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AllocationFailure.h"
#include "DebugRegistry.h"
#include "RegistryQueryCaches.h"
#include "RegistrySandbox.h"
#include "testkit.h"

namespace {

using Lines = std::vector<std::string>;

const char kMode3Line[] = "JDebugRegistryQueryMode = JDRQ_MODE_STL_LEGACY(3) - case insensitive comparitor query mode.";

class DebugCommandTest : public testing::Test {
 protected:
  void SetUp() override {
    EndRegistryQueryCaches();
    StartRegistryQueryCaches();
    SetRegistryQueryCacheEnabled(true);
    SetRegistryQueryMode(6);
  }
  void TearDown() override {
    SetRegistryQueryCacheEnabled(false);
    SetRegistryQueryMode(0);
    EndRegistryQueryCaches();
  }
  // Runs f and returns the debugger output it made, as raw text.
  template <typename F>
  std::string Output(F f) {
    qztest::DebugOutputCapture capture;
    f();
    return capture.text();
  }
  template <typename F>
  Lines OutputLines(F f) {
    qztest::DebugOutputCapture capture;
    f();
    return capture.lines();
  }
  static void QueryTimes(const wchar_t* name, int times) {
    for (int i = 0; i < times; ++i) JCheckRegDebugEntryDWORD(name, 0, nullptr, 0, 0, true);
  }
  RegistrySandbox sandbox_;
};

TEST_F(DebugCommandTest, HelpPrintsTwelveLinesEachWithItsLineEnd) {
  std::string text = Output([] { JProcessDebugRegistryQueryCommand(-1, 0); });
  EXPECT_EQ(
      "DRQM/JDebugRegistryQueryMode [Mode]\r\n"
      "    1 - legacy (pre-RV11) query mode.\r\n"
      "    2 - pre-lowercase modification query mode.\r\n"
      "    3 - case insensitive comparitor query mode.\r\n"
      "    4 - mixedcase to lowercase map query mode.\r\n"
      "    5 - mixedcase to lowercase map query mode with mru lookup.\r\n"
      "DRQC/JProcessDebugRegistryQueryCommand [Command] [Limit]\r\n"
      "   -1 - this help message.\r\n"
      "    0 - report current setting.\r\n"
      "    1 - reset cacje hit counters.\r\n"
      "    2 - purge all cache entries.\r\n"
      "    3 - run profiling against all cache types for existing entries [TBD].\r\n",
      text);
}

TEST_F(DebugCommandTest, ModeLineNamesTheModeInForce) {
  struct Case {
    int mode;
    const char* line;
  } cases[] = {
      {1, "JDebugRegistryQueryMode = JDRQ_MODE_GUT_LEGACY(1) - legacy (pre-RV11) query mode.\r\n"},
      {2, "JDebugRegistryQueryMode = JDRQ_MODE_GUT_LCMAP_LCINPUT(2) - pre-lowercase modification query mode.\r\n"},
      {3, "JDebugRegistryQueryMode = JDRQ_MODE_STL_LEGACY(3) - case insensitive comparitor query mode.\r\n"},
      {4, "JDebugRegistryQueryMode = JDRQ_MODE_STL_LCMAP_MCLCMAP(4) - mixedcase to lowercase map query mode.\r\n"},
      {5, "JDebugRegistryQueryMode = JDRQ_MODE_STL_LCMAP_MCLCMAP_MRU(5) - mixedcase to lowercase map query mode with "
          "mru lookup.\r\n"},
      {6, "JDebugRegistryQueryMode = JDRQ_MODE_STL_TIMAP(6) - template utility case insensitive map.\r\n"},
      {0, "JDebugRegistryQueryMode = unknown query mode!\r\n"},
      {9, "JDebugRegistryQueryMode = unknown query mode!\r\n"},
      {-3, "JDebugRegistryQueryMode = unknown query mode!\r\n"},
  };
  for (const Case& c : cases) {
    SetRegistryQueryMode(c.mode);
    EXPECT_EQ(c.line, Output([] { JProcessDebugRegistryQueryCommand(0, 0); })) << c.mode;
  }
}

TEST_F(DebugCommandTest, ModeReadAsNineReportsUnknown) {
  RegistrySandbox::SetDword(DebugKeyPath(), L"DEBUG_REGISTRY_QUERY_MODE", 9);
  ReadRegistryQueryMode();
  EXPECT_EQ(Lines{"JDebugRegistryQueryMode = unknown query mode!"},
            OutputLines([] { JProcessDebugRegistryQueryCommand(0, 0); }));
}

TEST_F(DebugCommandTest, SelectTakesOnlyModesOneToFive) {
  struct Case {
    int argument;
    int before;
    int after;
  } cases[] = {{3, 6, 3}, {6, 3, 3}, {0, 3, 3}, {-1, 2, 2}, {7, 4, 4}, {1, 6, 1}, {5, 1, 5}};
  for (const Case& c : cases) {
    SetRegistryQueryMode(c.before);
    int returned = 0;
    Lines lines = OutputLines([&] { returned = JSelectDebugRegistryQueryMode(c.argument); });
    EXPECT_EQ(c.after, returned) << c.argument;
    EXPECT_EQ(c.after, GetRegistryQueryMode());
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("(" + std::to_string(c.after) + ")")) << lines[0];
  }
  SetRegistryQueryMode(6);
  EXPECT_EQ(Lines{kMode3Line}, OutputLines([] { JSelectDebugRegistryQueryMode(3); }));
}

TEST_F(DebugCommandTest, ReportWithoutAPositiveLimitPrintsTheModeLineOnly) {
  QueryTimes(L"Busy", 20);
  for (int limit : {0, -5}) {
    Lines lines = OutputLines([&] { JProcessDebugRegistryQueryCommand(0, limit); });
    EXPECT_EQ(1u, lines.size()) << limit;
  }
}

TEST_F(DebugCommandTest, ReportListsEntriesWithMoreHitsThanTheLimitInCacheOrder) {
  SetRegistryQueryMode(4);
  QueryTimes(L"LcBusy", 12);
  QueryTimes(L"LcQuiet", 10);
  SetRegistryQueryMode(3);
  QueryTimes(L"CiBusy", 11);
  SetRegistryQueryMode(6);
  QueryTimes(L"TiBusy", 15);
  QueryTimes(L"AaTiBusy", 13);
  // Command 10 is a report with limit 10; the limit argument is ignored.
  std::string text = Output([] { JProcessDebugRegistryQueryCommand(10, 99); });
  EXPECT_EQ(
      "JDebugRegistryQueryMode = JDRQ_MODE_STL_TIMAP(6) - template utility case insensitive map.\r\n"
      "    LcBusy - high frequency query indicator (12)!\r\n"
      "    CiBusy - high frequency query indicator (11)!\r\n"
      "    AaTiBusy - high frequency query indicator (13)!\r\n"
      "    TiBusy - high frequency query indicator (15)!\r\n",
      text);
  EXPECT_EQ(5u, OutputLines([] { JProcessDebugRegistryQueryCommand(0, 10); }).size());
  EXPECT_EQ(2u, OutputLines([] { JProcessDebugRegistryQueryCommand(0, 13); }).size());
}

TEST_F(DebugCommandTest, ReportPrintsTheFullSixtyFourBitCountAndComparesItsLowWordSigned) {
  QueryTimes(L"Big", 1);
  DebugDwordEntry& entry = TheRegistryQueryCaches().timdw.entries.at(L"big");
  entry.hits = 0x100000005ull;  // low word 5
  EXPECT_EQ(Lines({"JDebugRegistryQueryMode = JDRQ_MODE_STL_TIMAP(6) - template utility case insensitive map.",
                   "    Big - high frequency query indicator (4294967301)!"}),
            OutputLines([] { JProcessDebugRegistryQueryCommand(0, 4); }));
  EXPECT_EQ(1u, OutputLines([] { JProcessDebugRegistryQueryCommand(5, 0); }).size());
  entry.hits = 0x80000000ull;  // negative as a signed low word
  EXPECT_EQ(1u, OutputLines([] { JProcessDebugRegistryQueryCommand(0, 1); }).size());
}

TEST_F(DebugCommandTest, ResetZeroesEveryCountButKeepsTheEntries) {
  SetRegistryQueryMode(3);
  QueryTimes(L"One", 3);
  SetRegistryQueryMode(6);
  QueryTimes(L"Two", 4);
  EXPECT_EQ("Resetting reqistry query counters ...\r\n", Output([] { JProcessDebugRegistryQueryCommand(1, 0); }));
  auto& c = TheRegistryQueryCaches();
  EXPECT_EQ(0u, c.cidw.at(L"One").hits);
  EXPECT_EQ(0u, c.timdw.entries.at(L"two").hits);
  EXPECT_EQ(L"Two", c.timdw.entries.at(L"two").name);
}

TEST_F(DebugCommandTest, PurgeReportsWhatEachNonEmptyCacheLost) {
  SetRegistryQueryMode(4);
  QueryTimes(L"A", 1);
  QueryTimes(L"B", 1);
  SetRegistryQueryMode(6);
  QueryTimes(L"C", 1);
  std::string text = Output([] { JProcessDebugRegistryQueryCommand(2, 0); });
  EXPECT_EQ(
      "Purging reqistry query caches ...\r\n"
      "    lcdw : removed 2 entries.\r\n"
      "    timdw : removed 1 entries.\r\n",
      text);
  auto& c = TheRegistryQueryCaches();
  EXPECT_TRUE(c.lcdw.empty());
  EXPECT_TRUE(c.timdw.entries.empty());
  EXPECT_TRUE(c.timdw.lowerCaseNames.empty());
  EXPECT_FALSE(c.mixedToLowerNameMap.empty());  // never purged
  EXPECT_EQ("Purging reqistry query caches ...\r\n", Output([] { JProcessDebugRegistryQueryCommand(2, 0); }));
}

TEST_F(DebugCommandTest, WithCachingOffListingsAreEmptyAndPurgeHasOnlyItsHeader) {
  SetRegistryQueryCacheEnabled(false);
  for (int mode : {3, 4, 5, 6}) {
    SetRegistryQueryMode(mode);
    QueryTimes(L"Off", 30);
  }
  EXPECT_EQ(1u, OutputLines([] { JProcessDebugRegistryQueryCommand(0, 1); }).size());
  EXPECT_EQ("Purging reqistry query caches ...\r\n", Output([] { JProcessDebugRegistryQueryCommand(2, 0); }));
}

TEST_F(DebugCommandTest, AFailureEndsTheCommandWithALineAndRaisesNothing) {
  qztest::DebugOutputCapture capture;
  JProcessDebugRegistryQueryCommand(-1, 0);  // the capture's buffer grows here, not below
  for (int command : {0, 1, 2}) {
    EndRegistryQueryCaches();
    capture.clear();
    FailNextAllocationOfSize(sizeof(RegistryQueryCaches));
    JProcessDebugRegistryQueryCommand(command, 5);
    EXPECT_FALSE(AllocationFailurePending()) << command;
    Lines lines = capture.lines();
    ASSERT_EQ(2u, lines.size()) << command;
    EXPECT_EQ("JProcessDebugRegistryQueryCommand failed: 0x8007000E", lines[1]) << command;
  }
  // The next command finds memory again.
  capture.clear();
  JProcessDebugRegistryQueryCommand(2, 0);
  EXPECT_EQ("Purging reqistry query caches ...\r\n", capture.text());
}

TEST_F(DebugCommandTest, ProfilingAndCommandsBelowHelpPrintNothing) {
  for (int command : {3, -2, -100}) {
    EXPECT_EQ("", Output([&] { JProcessDebugRegistryQueryCommand(command, 5); })) << command;
  }
}

}  // namespace
