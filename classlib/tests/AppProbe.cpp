// A program on the application object; what it does is chosen by its first
// argument, and it reports on its standard output.
#include <string>
#include <thread>

#include "classlib/Application.h"
#include "classlib/Window.h"

namespace {

void Say(const std::string& text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
            &written, nullptr);
}

// A plain window whose procedure runs through the layer's guard; it throws
// on WM_USER and destroys itself on WM_USER + 1.
class ProbeWindow : public classlib::Window {
 public:
  bool Create() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &ProbeWindow::Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ClasslibProbe";
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowExW(0, L"ClasslibProbe", L"probe", WS_OVERLAPPED, 0, 0, 10, 10,
                                nullptr, nullptr, wc.hInstance, this);
    return hwnd != nullptr;
  }
  void OnWindowGone() override { Say("gone\n"); }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      auto* self = static_cast<ProbeWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
      self->Attach(hwnd);
    }
    auto* self = static_cast<ProbeWindow*>(Window::FromHandle(hwnd));
    return classlib::GuardedMessage(hwnd, message, wParam, lParam, [&]() -> LRESULT {
      if (message == WM_USER) throw std::string("thrown");
      if (message == WM_USER + 1) {
        ::DestroyWindow(hwnd);
        return 0;
      }
      if (message == WM_NCDESTROY && self) {
        LRESULT r = DefWindowProcW(hwnd, message, wParam, lParam);
        self->HandleFinalMessage();
        return r;
      }
      return DefWindowProcW(hwnd, message, wParam, lParam);
    });
  }
};

class ProbeApp : public classlib::Application {
 public:
  BOOL InitInstance() override {
    auto args = classlib::SplitCommandLine(GetCommandLineW());
    const std::wstring mode = args.empty() ? L"" : args[0];
    auto number = [&](size_t i) { return i < args.size() ? _wtoi(args[i].c_str()) : 0; };
    if (mode == L"init-false") {
      if (args.size() > 1) SetExitCode(number(1));
      return FALSE;
    }
    if (mode == L"quit") {
      if (args.size() > 2) SetExitCode(number(2));
      PostQuitMessage(number(1));
      return TRUE;
    }
    if (mode == L"main-window") {
      // The main window's end ends the loop, with exit code 0.
      if (!window_.Create()) return FALSE;
      SetMainWnd(&window_);
      PostMessageW(window_.GetSafeHwnd(), WM_USER + 1, 0, 0);
      return TRUE;
    }
    if (mode == L"throw") {
      // An exception in a handler reaches ProcessWndProcException; the
      // program goes on.
      if (!window_.Create()) return FALSE;
      SetMainWnd(&window_);
      LRESULT r = SendMessageW(window_.GetSafeHwnd(), WM_USER, 0, 0);
      Say(hooked_ ? "hooked " + std::to_string(r) + "\n" : "not hooked\n");
      PostMessageW(window_.GetSafeHwnd(), WM_USER + 1, 0, 0);
      return TRUE;
    }
    if (mode == L"app-lock") {
      // The application lock ends the program at its last release unless the
      // user controls it ("user"); without a main window the loop ends. The
      // last releases may come on another thread ("thread"), while a modal
      // loop of the program's own runs ("modal").
      auto flag = [&](const wchar_t* name) {
        for (size_t i = 1; i < args.size(); ++i)
          if (args[i] == name) return true;
        return false;
      };
      const bool user = flag(L"user");
      const bool window = !flag(L"no-window");
      SetUserControl(user);
      if (window) {
        if (!window_.Create()) return FALSE;
        SetMainWnd(&window_);
      }
      LockApp();
      LockApp();
      UnlockApp();
      Say("locks " + std::to_string(GetAppLockCount()) + "\n");
      auto unlock = [this] {
        UnlockApp();
        UnlockApp();  // one too many: ignored
      };
      if (flag(L"thread")) {
        std::thread(unlock).join();
      } else {
        unlock();
      }
      Say("unlocked " + std::to_string(GetAppLockCount()) + "\n");
      if (user) PostMessageW(window_.GetSafeHwnd(), WM_USER + 1, 0, 0);
      if (flag(L"modal")) {
        // As a modal dialog's loop: it dispatches, and hands WM_QUIT on.
        const UINT_PTR guard = SetTimer(nullptr, 0, 10000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(7); });
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
        KillTimer(nullptr, guard);
        Say("modal loop ended\n");
        PostQuitMessage(static_cast<int>(msg.wParam));
      }
      return TRUE;
    }
    if (mode == L"cmdline") {
      Say(std::string("cmdline=") + Narrow(m_lpCmdLine) + "\n");
      return FALSE;
    }
    return FALSE;
  }

  LRESULT ProcessWndProcException(const MSG* msg) override {
    try {
      throw;
    } catch (const std::string& text) {
      hooked_ = text == "thrown" && msg->message == WM_USER;
    }
    return 42;
  }

 private:
  static std::string Narrow(const wchar_t* text) {
    std::string out;
    for (; text && *text; ++text) out += static_cast<char>(*text);
    return out;
  }
  ProbeWindow window_;
  bool hooked_ = false;
};

ProbeApp theApp;

}  // namespace
