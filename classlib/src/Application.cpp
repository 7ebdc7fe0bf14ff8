#include "classlib/Application.h"

#include "classlib/Window.h"

namespace classlib {
namespace {
Application* g_current = nullptr;

// The thread message that carries the end of the program to the
// application's thread.
UINT EndMessage() {
  static const UINT message = RegisterWindowMessageW(L"classlib.EndUnlockedApplication");
  return message;
}

}  // namespace

Application::Application() : thread_(GetCurrentThreadId()) { g_current = this; }

Application::~Application() {
  if (g_current == this) g_current = nullptr;
}

Application* Application::Current() { return g_current; }

int Application::Run() {
  RunMessageLoop();
  return ExitInstance();
}

void Application::RunMessageLoop() {
  MSG msg;
  for (;;) {
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      if (!exitCodeSet_) exitCode_ = static_cast<int>(msg.wParam);
      return;
    }
    if (got == -1) return;
    if (!msg.hwnd && msg.message == EndMessage()) {
      EndUnlocked();
      continue;
    }
    if (!PreTranslateMessage(&msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

BOOL Application::PreTranslateMessage(MSG* msg) {
  for (HWND hwnd = msg->hwnd; hwnd; hwnd = GetParent(hwnd)) {
    if (Window* window = Window::FromHandle(hwnd)) {
      if (window->PreTranslateMessage(msg)) return TRUE;
    }
    if (!(GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD)) break;
  }
  Window* main = m_pMainWnd;
  if (main && main->GetSafeHwnd() && Window::FromHandle(msg->hwnd) != main &&
      !IsChild(main->GetSafeHwnd(), msg->hwnd)) {
    return main->PreTranslateMessage(msg);
  }
  return FALSE;
}

LRESULT Application::ProcessWndProcException(const MSG* msg) {
  if (msg->message == WM_CREATE) return -1;
  if (msg->message == WM_PAINT) ValidateRect(msg->hwnd, nullptr);
  return 0;
}

void Application::BeginWaitCursor() {
  if (waitCursorDepth_++ == 0) savedCursor_ = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
}

void Application::EndWaitCursor() {
  if (waitCursorDepth_ == 0) return;
  if (--waitCursorDepth_ == 0) SetCursor(savedCursor_ ? savedCursor_ : LoadCursorW(nullptr, IDC_ARROW));
}

void Application::UnlockApp() {
  LONG count;
  do {
    count = appLocks_;
    if (count == 0) return;  // not locked: nothing to give back
  } while (InterlockedCompareExchange(&appLocks_, count - 1, count) != count);
  if (count != 1 || userControl_) return;
  if (GetCurrentThreadId() == thread_) {
    EndUnlocked();
  } else {
    PostThreadMessageW(thread_, EndMessage(), 0, 0);
  }
}

void Application::EndUnlocked() {
  if (appLocks_ != 0 || userControl_) return;
  if (Window* main = m_pMainWnd; main && main->GetSafeHwnd()) {
    main->DestroyWindow();
  } else {
    PostQuitMessage(0);
  }
}

void Application::ParseCommandLine(CommandLineInfo& info) {
  ParseArguments(info, SplitCommandLine(GetCommandLineW()));
}

int RunApplication(Application* app, HINSTANCE instance, HINSTANCE, const wchar_t* commandLine,
                   int showCommand) {
  if (!app) return -1;
  app->m_hInstance = instance;
  app->m_lpCmdLine = commandLine ? commandLine : L"";
  app->m_nCmdShow = showCommand;
  // The thread's message queue, for an end posted before any window exists.
  MSG msg;
  PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  if (!app->InitInstance()) {
    if (Window* main = app->GetMainWnd()) main->DestroyWindow();
    return app->ExitInstance();
  }
  return app->Run();
}

}  // namespace classlib
