// The automation object, the application lock and the main dialog in
// process: the program's own dialog templates are linked into this test.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>

#include "DlgProxy.h"
#include "FenwoldDlg.h"
#include "ResourceIds.h"
#include "classlib/Application.h"
#include "windriver.h"

namespace {

class TestApp : public classlib::Application {};

// Handles what is queued for the thread's windows (the dialog manager
// answers a close with a posted Cancel).
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) && msg.message != WM_QUIT) {
    PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

bool QuitPosted() {
  MSG msg;
  return PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}

class DialogLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.m_hInstance = GetModuleHandleW(nullptr);
    ASSERT_TRUE(dialog.Create());
    app.SetMainWnd(&dialog);
    hwnd = dialog.GetSafeHwnd();
  }
  IDispatch* NewObject() {
    IDispatch* object = nullptr;
    EXPECT_EQ(S_OK, fenwold::CreateAutomationObject(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object)));
    return object;
  }
  TestApp app;
  CFenwoldDlg dialog;
  HWND hwnd = nullptr;
};

TEST_F(DialogLinkTest, WhileAnObjectLivesTheDialogOnlyHidesAndItsReleaseEndsTheProgram) {
  app.SetUserControl(false);  // started for a client
  EXPECT_FALSE(IsWindowVisible(hwnd));
  wchar_t item[64] = {};
  GetMenuStringW(GetSystemMenu(hwnd, FALSE), IDM_ABOUTBOX, item, 64, MF_BYCOMMAND);
  EXPECT_STREQ(L"&About Fenwold...", item);

  IDispatch* object = NewObject();
  EXPECT_EQ(1, app.GetAppLockCount());
  ASSERT_NE(nullptr, dialog.m_pAutoProxy);
  EXPECT_EQ(&dialog, dialog.m_pAutoProxy->m_pDialog);
  for (UINT message : {UINT(WM_CLOSE), UINT(WM_COMMAND)}) {
    for (WPARAM command : {WPARAM(IDOK), WPARAM(IDCANCEL)}) {
      ShowWindow(hwnd, SW_SHOWNA);
      SendMessageW(hwnd, message, message == WM_COMMAND ? command : 0, 0);
      Pump();
      EXPECT_TRUE(IsWindow(hwnd));
      EXPECT_FALSE(IsWindowVisible(hwnd)) << message << " " << command;
    }
  }
  EXPECT_FALSE(QuitPosted());
  EXPECT_EQ(0u, object->Release());
  EXPECT_EQ(0, app.GetAppLockCount());
  EXPECT_FALSE(IsWindow(hwnd)) << "the last release destroys the main window";
  EXPECT_EQ(nullptr, dialog.GetSafeHwnd());
  EXPECT_TRUE(QuitPosted());
}

TEST_F(DialogLinkTest, ALastReleaseOnAnotherThreadEndsTheProgramOnItsOwn) {
  app.SetUserControl(false);
  IDispatch* object = NewObject();
  std::thread([object] { object->Release(); }).join();
  // The object goes on this thread, its own: until the loop runs, it lives.
  EXPECT_EQ(1, app.GetAppLockCount());
  EXPECT_NE(nullptr, dialog.m_pAutoProxy);
  EXPECT_TRUE(IsWindow(hwnd)) << "the window is its thread's to destroy";
  // The loop carries out the end; a timer ends a loop that got none.
  const UINT_PTR guard = SetTimer(nullptr, 0, 10000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(7); });
  app.RunMessageLoop();
  KillTimer(nullptr, guard);
  EXPECT_EQ(0, app.GetAppLockCount());
  EXPECT_EQ(nullptr, dialog.m_pAutoProxy) << "the link goes with the object";
  EXPECT_EQ(0, app.GetExitCode());
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(nullptr, dialog.GetSafeHwnd());
}

TEST_F(DialogLinkTest, UnderTheUsersControlTheProgramStaysAndTheLinkGoesWithTheDialog) {
  IDispatch* object = NewObject();
  EXPECT_EQ(0u, object->Release());
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_FALSE(QuitPosted());

  // With no object, Close gets the dialog's default: a modeless dialog is
  // hidden by it.
  ShowWindow(hwnd, SW_SHOWNA);
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_FALSE(IsWindowVisible(hwnd));

  // The dialog's end clears the object's link; the object lives on.
  object = NewObject();
  CFenwoldDlgAutoProxy* proxy = dialog.m_pAutoProxy;
  ASSERT_NE(nullptr, proxy);
  dialog.DestroyWindow();
  EXPECT_EQ(nullptr, proxy->m_pDialog);
  EXPECT_EQ(nullptr, dialog.m_pAutoProxy);
  EXPECT_TRUE(QuitPosted());  // it was the main window
  EXPECT_EQ(0u, object->Release());
}

TEST_F(DialogLinkTest, TheSystemMenusItemShowsTheAboutBox) {
  std::wstring caption, version;
  std::thread closer([&] {
    HWND about = nullptr;
    qztest::win::WaitUntil([&] { return (about = FindWindowW(L"#32770", L"About Fenwold")) != nullptr; }, 10000);
    if (!about) return;
    caption = qztest::win::TextOf(about);
    HWND child = nullptr;
    while ((child = FindWindowExW(about, child, L"Static", nullptr)) != nullptr) {
      std::wstring text = qztest::win::TextOf(child);
      if (text.find(L"Version") != std::wstring::npos) version = text;
    }
    PostMessageW(about, WM_COMMAND, IDOK, 0);
  });
  SendMessageW(hwnd, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);  // modal until closed
  closer.join();
  EXPECT_EQ(L"About Fenwold", caption);
  EXPECT_EQ(L"Fenwold Version 1.0", version);
  EXPECT_TRUE(IsWindow(hwnd));
}

}  // namespace
