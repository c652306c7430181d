/*
 * Hosts the editor in a plain X11 window on a display connection of its own and drives the real
 * pointer over it. Create maps the window and syncs before the id is handed out, FindEditor then
 * looks up the child, and Drag does nothing until a child was found. Run dispatches no events: it
 * syncs this connection and sleeps.
 */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "bench/editor_stall/stall_host.h"

namespace {

// The pointer is moved and pressed with XTest, as a user's hand would, so the
// editor gets the events the server makes, grab included.
class X11HostWindow : public HostWindow {
 public:
  X11HostWindow(Display* display, Window window) : display_(display), window_(window) {}
  ~X11HostWindow() override {
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }

  // The id itself travels in the pointer value; it is not an address to read from.
  void* Parent() const override { return reinterpret_cast<void*>(static_cast<uintptr_t>(window_)); }

  bool FindEditor() override {
    XSync(display_, False);
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    editor_ = 0;
    // The server lists children from bottom to top, so the last one is the topmost.
    if (XQueryTree(display_, window_, &root, &parent, &children, &count) && count > 0)
      editor_ = children[count - 1];
    if (children) XFree(children);
    return editor_ != 0;
  }

  void Drag(int x, int y, int dy, int steps, int stepMs) override {
    if (!editor_) return;
    // A faked button press carries no position, so the pointer must be over the editor first.
    MoveTo(x, y);
    XTestFakeButtonEvent(display_, 1, True, 0);
    XFlush(display_);
    for (int i = 1; i <= steps; ++i) {
      Run(stepMs);
      MoveTo(x, y - dy * i / steps);
    }
    XTestFakeButtonEvent(display_, 1, False, 0);
    XFlush(display_);
  }

  void Run(int ms) override {
    XSync(display_, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }

 private:
  void MoveTo(int x, int y) {
    int rootX = 0, rootY = 0;
    Window child;
    // The faked motion takes root window coordinates, so the editor pixel is translated on each
    // move.
    XTranslateCoordinates(display_, editor_, DefaultRootWindow(display_), x, y, &rootX, &rootY,
                          &child);
    XTestFakeMotionEvent(display_, DefaultScreen(display_), rootX, rootY, 0);
    XFlush(display_);
  }

  Display* display_;
  Window window_;
  Window editor_ = 0;
};

}  // namespace

std::unique_ptr<HostWindow> HostWindow::Create(int width, int height) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return nullptr;
  int eventBase, errorBase, major, minor;
  // No object owns the connection yet, so this path closes it by hand.
  if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
    XCloseDisplay(display);
    return nullptr;
  }
  const int screen = DefaultScreen(display);
  const unsigned long black = BlackPixel(display, screen);
  const Window window =
      XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), 0, black, black);
  XMapWindow(display, window);
  XSync(display, False);
  return std::make_unique<X11HostWindow>(display, window);
}

const char* RaiseToAudioPriority() {
  sched_param param{};
  param.sched_priority = 10;
  // The call returns an error number, with 0 for success; a refusal leaves the thread's scheduling
  // as it was.
  return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0
             ? "real-time (SCHED_FIFO 10)"
             : "ordinary (SCHED_FIFO refused)";
}
