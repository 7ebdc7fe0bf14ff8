// The CAD application's start-up library: its main window and message loop,
// loaded into the test as the launcher loads it, and the close-after value
// of its command line.
#include <gtest/gtest.h>

#include "CloseAfter.h"
#include "QzStartup.h"
#include "testkit.h"

namespace {

TEST(CloseAfterTest, FirstSwitchWithADecimalValueInRange) {
  using qzstartup::FindCloseAfter;
  using qzstartup::kNoCloseAfter;
  struct Case {
    std::vector<std::wstring> args;
    unsigned long value;
  } cases[] = {
      {{}, kNoCloseAfter},
      {{L"/closeafter:250"}, 250},
      {{L"-CloseAfter:0"}, 0},
      {{L"model.qzp", L"/CLOSEAFTER:86400000"}, 86400000},
      {{L"/closeafter:86400001"}, kNoCloseAfter},
      {{L"/closeafter:99999999999999999999"}, kNoCloseAfter},
      {{L"/closeafter:"}, kNoCloseAfter},
      {{L"/closeafter:-5"}, kNoCloseAfter},
      {{L"/closeafter:12ms"}, kNoCloseAfter},
      {{L"/closeafter: 12"}, kNoCloseAfter},
      {{L"/closeafter"}, kNoCloseAfter},
      {{L"closeafter:12"}, kNoCloseAfter},
      {{L"/closeafterx:12"}, kNoCloseAfter},
      {{L"/closeafter:7", L"/closeafter:9"}, 7},  // the first one counts
      {{L"/closeafter:x", L"/closeafter:9"}, kNoCloseAfter},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += qztest::ToUtf8(a) + " ";
    EXPECT_EQ(c.value, FindCloseAfter(c.args)) << shown;
  }
}

class QzStartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = LoadLibraryW(qztest::ProgramPath(L"qzstartup.dll").c_str());
    ASSERT_NE(nullptr, library_);
    start_ = reinterpret_cast<decltype(&JStartupQuarlinCommon)>(GetProcAddress(library_, "JStartupQuarlinCommon"));
    ASSERT_NE(nullptr, start_);
  }
  void TearDown() override {
    if (library_) {
      EXPECT_TRUE(FreeLibrary(library_));
    }
  }
  bool ClassRegistered() const {
    WNDCLASSEXW wc = {sizeof wc};
    return GetClassInfoExW(library_, L"QuarlinMainWindow", &wc) != FALSE;
  }
  HMODULE library_ = nullptr;
  decltype(&JStartupQuarlinCommon) start_ = nullptr;
};

// The main window (made on this thread) as it was when destroyed, and
// whether the person's timer closed it.
struct Seen {
  HWND hwnd = nullptr;
  bool destroyed = false, visible = false, iconic = false, closedByPerson = false;
  std::wstring title;
};
Seen* g_seen = nullptr;

LRESULT CALLBACK WatchMainWindow(int code, WPARAM wParam, LPARAM lParam) {
  HWND hwnd = reinterpret_cast<HWND>(wParam);
  wchar_t text[64] = {};
  if (g_seen && (code == HCBT_CREATEWND || code == HCBT_DESTROYWND) && GetClassNameW(hwnd, text, 64) &&
      std::wstring(text) == L"QuarlinMainWindow") {
    if (code == HCBT_CREATEWND) {
      g_seen->hwnd = hwnd;
    } else if (hwnd == g_seen->hwnd) {
      g_seen->destroyed = true;
      GetWindowTextW(hwnd, text, 64);
      g_seen->title = text;
      g_seen->visible = IsWindowVisible(hwnd) != FALSE;
      g_seen->iconic = IsIconic(hwnd) != FALSE;
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A person closing the main window (a thread timer, run by the library's
// message loop).
void CALLBACK PersonCloses(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  if (g_seen->hwnd && IsWindow(g_seen->hwnd)) {
    g_seen->closedByPerson = true;
    PostMessageW(g_seen->hwnd, WM_CLOSE, 0, 0);
  }
}

TEST_F(QzStartupTest, MainWindowRunsUntilClosedByItsCloseAfterValueOrByAPerson) {
  struct Case {
    const wchar_t* commandLine;
    int show;
    bool closesItself;
  } cases[] = {
      {L"model.qzp /closeafter:100", SW_SHOWNORMAL, true},
      {L"/closeafter:x", SW_SHOWMINNOACTIVE, false},
  };
  HHOOK hook = SetWindowsHookExW(WH_CBT, WatchMainWindow, nullptr, GetCurrentThreadId());
  ASSERT_NE(nullptr, hook);
  for (const Case& c : cases) {
    Seen seen;
    g_seen = &seen;
    // A window that closes itself gets a person only as a safety net, late
    // enough that a loaded machine never lets the person come first.
    UINT_PTR timer = SetTimer(nullptr, 0, c.closesItself ? 10000 : 500, PersonCloses);
    HRESULT hr = start_(GetModuleHandleW(nullptr), nullptr, c.commandLine, c.show);
    KillTimer(nullptr, timer);
    g_seen = nullptr;
    const std::string name = qztest::ToUtf8(c.commandLine);
    EXPECT_EQ(S_OK, hr) << name;
    ASSERT_TRUE(seen.destroyed) << name;
    EXPECT_EQ(L"Quarlin", seen.title) << name;
    EXPECT_TRUE(seen.visible) << name;
    EXPECT_EQ(c.show == SW_SHOWMINNOACTIVE, seen.iconic) << name;
    EXPECT_EQ(!c.closesItself, seen.closedByPerson) << name;
    EXPECT_FALSE(IsWindow(seen.hwnd)) << name;
    EXPECT_FALSE(ClassRegistered()) << name;
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << name;  // no quit left behind
  }
  UnhookWindowsHookEx(hook);
}

}  // namespace
