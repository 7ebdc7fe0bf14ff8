// The application object of a windowed program: one global instance, whose
// InitInstance runs at start and, when it returns TRUE, Run after it. The
// program's exit code is what these leave; 0 unless the program sets one.
#pragma once

#include <windows.h>

#include "classlib/CommandLine.h"

namespace classlib {

class Window;

class Application {
 public:
  Application();
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The application object of the process (the last one constructed).
  static Application* Current();

  virtual BOOL InitInstance() { return TRUE; }
  // The message loop, then ExitInstance's value.
  virtual int Run();
  // The exit code.
  virtual int ExitInstance() { return exitCode_; }
  // Called from the catch block of a window procedure when an exception
  // escapes a message handler: `throw;` passes it on. The default keeps the
  // program running: -1 for WM_CREATE, the window validated for WM_PAINT,
  // 0 otherwise.
  virtual LRESULT ProcessWndProcException(const MSG* msg);
  // Before dispatch: the windows from the message's target up to its top
  // level, then the main window, each given the message until one takes it.
  virtual BOOL PreTranslateMessage(MSG* msg);

  // Runs the message loop until WM_QUIT; its wParam becomes the exit code
  // unless the program has set one.
  void RunMessageLoop();

  void SetExitCode(int code) {
    exitCode_ = code;
    exitCodeSet_ = true;
  }
  int GetExitCode() const { return exitCode_; }

  // Where dialog templates and texts are loaded from: the program unless a
  // resource module was set.
  HINSTANCE GetResourceHandle() const { return resource_ ? resource_ : m_hInstance; }
  void SetResourceHandle(HINSTANCE module) { resource_ = module; }

  Window* GetMainWnd() const { return m_pMainWnd; }
  void SetMainWnd(Window* window) { m_pMainWnd = window; }

  // The wait cursor, nested: shown from the first Begin to the last End.
  void BeginWaitCursor();
  void EndWaitCursor();

  // The process's own command line, argument by argument.
  void ParseCommandLine(CommandLineInfo& info);

  // Runs work(context) on the application's thread, the one that made the
  // application object: at once when called there, else posted to a window
  // of the application's, so that any message loop of that thread (a modal
  // one too) runs it. That window is made on the application's thread by
  // RunApplication or by the first LockApp there; before it, at once.
  void RunOnAppThread(void (*work)(void*), void* context);

  // The application lock, taken by the objects that keep the program
  // serving its clients. When the count falls back to 0 while the user does
  // not control the program (it was started for its clients), the program
  // ends: its main window is destroyed, which ends the message loop (with
  // no main window, the loop is ended). The lock may be given back on any
  // thread (a client's last release can arrive on one of the platform's);
  // the end is carried out on the application's thread (RunOnAppThread),
  // unless the lock has been taken again by then.
  void LockApp();
  void UnlockApp();
  LONG GetAppLockCount() const { return appLocks_; }
  // Whether the user controls the program: true unless set otherwise.
  void SetUserControl(bool user) { userControl_ = user; }
  bool GetUserControl() const { return userControl_; }

  HINSTANCE m_hInstance = nullptr;
  const wchar_t* m_lpCmdLine = L"";
  int m_nCmdShow = SW_SHOWNORMAL;
  Window* m_pMainWnd = nullptr;

 private:
  int exitCode_ = 0;
  bool exitCodeSet_ = false;
  HINSTANCE resource_ = nullptr;
  int waitCursorDepth_ = 0;
  HCURSOR savedCursor_ = nullptr;
  // The end of a program started for its clients, on the application's
  // thread, while no lock is held.
  void EndUnlocked();
  static void EndUnlockedOn(void* app) { static_cast<Application*>(app)->EndUnlocked(); }

  friend int RunApplication(Application*, HINSTANCE, HINSTANCE, const wchar_t*, int);

  DWORD thread_;
  HWND runner_ = nullptr;  // carries RunOnAppThread's work to the thread
  volatile LONG appLocks_ = 0;
  bool userControl_ = true;
};

// For ComObject: an object whose last release may arrive on another thread
// (the platform's, for a release a client makes inside a callback) is
// deleted on the application's thread, where its destructor may touch the
// windows and the apartment's references.
struct DeleteOnAppThread {
  template <class Object>
  static void Delete(Object* object) {
    auto work = [](void* context) { delete static_cast<Object*>(context); };
    if (Application* app = Application::Current())
      app->RunOnAppThread(work, object);
    else
      work(object);
  }
};

// The program's start: InitInstance, then Run when it returned TRUE, else
// the main window (if any) destroyed and ExitInstance. The library's
// wWinMain calls this with the process's own values.
int RunApplication(Application* app, HINSTANCE instance, HINSTANCE previous,
                   const wchar_t* commandLine, int showCommand);

// Calls `handler` for a window's message and routes an exception that
// escapes it to the application's ProcessWndProcException.
template <class Handler>
LRESULT GuardedMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, Handler&& handler) {
  try {
    return handler();
  } catch (...) {
    MSG msg = {};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    Application* app = Application::Current();
    if (!app) throw;
    return app->ProcessWndProcException(&msg);
  }
}

}  // namespace classlib
