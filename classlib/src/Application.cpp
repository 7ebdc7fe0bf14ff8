#include "classlib/Application.h"

#include "classlib/Window.h"

namespace classlib {
namespace {
Application* g_current = nullptr;

// The window that runs posted work on the application's thread: the work
// in wParam, its context in lParam.
const wchar_t kRunnerClass[] = L"classlib.ApplicationThread";
constexpr UINT kRunMessage = WM_APP + 1;

LRESULT CALLBACK RunnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRunMessage) {
    reinterpret_cast<void (*)(void*)>(wParam)(reinterpret_cast<void*>(lParam));
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND MakeRunner(HINSTANCE instance) {
  WNDCLASSEXW type = {sizeof(type)};
  type.lpfnWndProc = RunnerProc;
  type.hInstance = instance;
  type.lpszClassName = kRunnerClass;
  RegisterClassExW(&type);  // fails harmlessly when already registered
  return CreateWindowExW(0, kRunnerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
}

}  // namespace

Application::Application() : thread_(GetCurrentThreadId()) { g_current = this; }

Application::~Application() {
  if (runner_ && GetCurrentThreadId() == thread_) DestroyWindow(runner_);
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
  RunOnAppThread(EndUnlockedOn, this);
}

void Application::LockApp() {
  InterlockedIncrement(&appLocks_);
  if (!runner_ && GetCurrentThreadId() == thread_)
    runner_ = MakeRunner(m_hInstance ? m_hInstance : GetModuleHandleW(nullptr));
}

void Application::RunOnAppThread(void (*work)(void*), void* context) {
  if (GetCurrentThreadId() != thread_ && runner_ &&
      PostMessageW(runner_, kRunMessage, reinterpret_cast<WPARAM>(work), reinterpret_cast<LPARAM>(context)))
    return;
  work(context);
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
  if (!app->runner_) app->runner_ = MakeRunner(instance);
  int code;
  if (!app->InitInstance()) {
    if (Window* main = app->GetMainWnd()) main->DestroyWindow();
    code = app->ExitInstance();
  } else {
    code = app->Run();
  }
  if (app->runner_) DestroyWindow(app->runner_);
  app->runner_ = nullptr;
  return code;
}

}  // namespace classlib
