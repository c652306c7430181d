/*
 * Hosts the editor in a borderless popup window and plays the user by posting mouse messages to
 * the editor's child window. FindEditor has to succeed first, since Drag returns at once without a
 * child handle. Posted messages wait in the creating thread's queue until Run dispatches them, so
 * Create, Drag and the destructor all pump through Run.
 */
#include <windows.h>

#include <chrono>

#include "bench/editor_stall/stall_host.h"

namespace {

constexpr wchar_t kHostClass[] = L"OstrelStallHostWindow";

// The mouse messages a user's drag makes are posted to the editor's window
// and run through this thread's message loop, as in a host.
class Win32HostWindow : public HostWindow {
 public:
  explicit Win32HostWindow(HWND window) : window_(window) {}
  ~Win32HostWindow() override {
    DestroyWindow(window_);
    Run(0);
  }

  void* Parent() const override { return window_; }

  bool FindEditor() override {
    editor_ = GetWindow(window_, GW_CHILD);
    return editor_ != nullptr;
  }

  void Drag(int x, int y, int dy, int steps, int stepMs) override {
    if (!editor_) return;
    PostMessageW(editor_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    for (int i = 1; i <= steps; ++i) {
      Run(stepMs);
      // Multiplying before dividing puts the last step exactly at y - dy: with dy 60 and 6 steps
      // the offsets are 10, 20 and so on to 60.
      PostMessageW(editor_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y - dy * i / steps));
    }
    PostMessageW(editor_, WM_LBUTTONUP, 0, MAKELPARAM(x, y - dy));
    Run(0);
  }

  void Run(int ms) override {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    // The queue is emptied before the clock is read, so Run(0) still dispatches whatever is
    // pending.
    for (;;) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
      if (left.count() <= 0) return;
      // Sleeps until input arrives or the time left runs out, so a message is not held back for
      // the rest of the wait.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left.count()), QS_ALLINPUT);
    }
  }

 private:
  HWND window_;
  HWND editor_ = nullptr;
};

}  // namespace

std::unique_ptr<HostWindow> HostWindow::Create(int width, int height) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kHostClass;
  RegisterClassW(&wc);  // fails harmlessly when already registered
  HWND window = CreateWindowExW(0, kHostClass, L"host", WS_POPUP | WS_VISIBLE, 0, 0, width, height,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!window) return nullptr;
  auto host = std::make_unique<Win32HostWindow>(window);
  host->Run(0);
  return host;
}

const char* RaiseToAudioPriority() {
  if (!SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL)) return "ordinary";
  // Wine gives the thread a real-time priority only where its server may.
  return "time-critical (under Wine often an ordinary thread)";
}
