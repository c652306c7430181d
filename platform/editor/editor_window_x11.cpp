// The editor's X11 window. PrepareOpen, outside the instance mutex, makes a
// session: an own connection to the display and a shown child window of the
// host's window. Open hands the session to the editor's thread, which reads
// that window's events and redraws it every tick, so the editor lives whether
// or not the host gives it an event loop or calls the editor-idle opcode.
// Close marks the session closing; FinishClose, outside the mutex again,
// destroys the window, so it is gone when the host has the close back, and
// wakes the thread, which ends the session by itself (ends a drag at the
// host, closes the connection) and runs the next one. It is the only thread
// that handles the view's gestures and draws its back buffer, one session
// after the other, from the first PrepareOpen until Shutdown.
//
// Locks: whoever holds the instance mutex here (Open, Close) only hands over
// a session or sets a flag; it never waits for the X server or the thread,
// nor wakes the thread. A session's lock guards its connection: whoever uses
// Xlib on it (the thread; PrepareOpen and FinishClose on the user-interface
// thread) holds it, and nobody holding it calls into the plug-in. The thread
// handles events, which may take the instance mutex, without it. The queue
// lock guards the list of sessions and is held only to read or change it.
#include "platform/editor/editor_window.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kDoubleClickMs = 400;
constexpr int kDoubleClickSlop = 4;

// Position and width of one colour channel in a visual's pixel.
struct ChannelMask {
  int shift = 0;
  int bits = 0;
  explicit ChannelMask(unsigned long mask) {
    if (!mask) return;
    while (!(mask & 1)) {
      mask >>= 1;
      ++shift;
    }
    while (mask & 1) {
      mask >>= 1;
      ++bits;
    }
  }
  unsigned long Place(uint32_t value8) const {
    if (bits <= 0) return 0;
    const uint32_t v = bits >= 8 ? value8 << (bits - 8) : value8 >> (8 - bits);
    return static_cast<unsigned long>(v) << shift;
  }
};

struct Session {
  Session(EditorWindow* view, Window parentWindow) : editor(view), parent(parentWindow) {}
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  EditorWindow* editor;
  Window parent;
  Display* display = nullptr;
  Window window = 0;         // 0 once destroyed
  Window createdWindow = 0;  // the id, for NativeHandle
  GC gc = nullptr;
  XFontStruct* font = nullptr;
  XImage* image = nullptr;
  std::vector<char> imageData;
  ChannelMask red{0}, green{0}, blue{0};

  std::mutex lock;                   // guards the connection
  std::atomic<bool> closing{false};  // Close: the session is to end
  std::atomic<bool> ended{false};    // the thread is done with it, for good

  // Thread only.
  PixelRect exposed;
  Time lastPressTime = 0;
  int lastPressX = -100;
  int lastPressY = -100;
  bool lastPressWasDouble = false;

  unsigned long Pixel(uint32_t rgb) const {
    return red.Place((rgb >> 16) & 0xff) | green.Place((rgb >> 8) & 0xff) | blue.Place(rgb & 0xff);
  }
};

MouseMods ModsOf(unsigned int state) {
  MouseMods mods;
  mods.shift = (state & ShiftMask) != 0;
  mods.ctrl = (state & ControlMask) != 0;
  return mods;
}

// A busy X server can turn a connection away for a moment (the socket's
// queue is full); a few tries a few milliseconds apart get through.
Display* OpenDisplay() {
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (Display* display = XOpenDisplay(nullptr)) return display;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return nullptr;
}

// Session lock held. Copies part of the back buffer into the window.
void PutArea(Session& s, const PixelBuffer& buffer, const PixelRect& rect) {
  const PixelRect area = rect.Intersect(buffer.Bounds());
  if (area.Empty() || !s.image) return;
  const bool direct = s.image->bits_per_pixel == 32;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const unsigned long pixel = s.Pixel(buffer.At(x, y));
      if (direct) {
        std::memcpy(s.image->data + y * s.image->bytes_per_line + x * 4, &pixel, 4);
      } else {
        XPutPixel(s.image, x, y, pixel);
      }
    }
  }
  XPutImage(s.display, s.window, s.gc, s.image, area.left, area.top, area.left, area.top,
            static_cast<unsigned>(area.Width()), static_cast<unsigned>(area.Height()));
}

// Session lock held. The text box over the control being typed into.
void DrawTextBox(Session& s, const EditorView& view) {
  const PixelRect r = view.TextEntryRect();
  XSetForeground(s.display, s.gc, s.Pixel(0xffffff));
  XFillRectangle(s.display, s.window, s.gc, r.left, r.top, static_cast<unsigned>(r.Width()),
                 static_cast<unsigned>(r.Height()));
  XSetForeground(s.display, s.gc, s.Pixel(0x000000));
  XDrawRectangle(s.display, s.window, s.gc, r.left, r.top, static_cast<unsigned>(r.Width() - 1),
                 static_cast<unsigned>(r.Height() - 1));
  const std::string& text = view.TextEntryText();
  const int length = static_cast<int>(text.size());
  int ascent = 10;
  int descent = 3;
  int textWidth = 6 * length;
  if (s.font) {
    ascent = s.font->ascent;
    descent = s.font->descent;
    textWidth = XTextWidth(s.font, text.c_str(), length);
  }
  const int baseline = r.top + (r.Height() + ascent - descent) / 2;
  const int x = r.left + 4;
  XDrawString(s.display, s.window, s.gc, x, baseline, text.c_str(), length);
  // The caret after the text.
  XDrawLine(s.display, s.window, s.gc, x + textWidth + 1, baseline - ascent, x + textWidth + 1,
            baseline + descent);
}

// Thread, session lock not held: one event into the editor's gestures.
void HandleEvent(Session& s, const XEvent& event) {
  EditorWindow& view = *s.editor;
  switch (event.type) {
    case Expose: {
      const XExposeEvent& e = event.xexpose;
      s.exposed = s.exposed.Union(PixelRect(e.x, e.y, e.x + e.width, e.y + e.height));
      break;
    }
    case ButtonPress: {
      const XButtonEvent& e = event.xbutton;
      if (e.button == Button4 || e.button == Button5) {
        view.OnMouseWheel(e.x, e.y, e.button == Button4 ? 1 : -1, ModsOf(e.state));
        break;
      }
      if (e.button != Button1 && e.button != Button3) break;
      const MouseButton button = e.button == Button1 ? MouseButton::kLeft : MouseButton::kRight;
      bool doubleClick = false;
      if (button == MouseButton::kLeft) {
        // X11 has no double-click of its own: a second press soon after and
        // close to the first one is one.
        doubleClick = !s.lastPressWasDouble &&
                      e.time - s.lastPressTime <= static_cast<Time>(kDoubleClickMs) &&
                      std::abs(e.x - s.lastPressX) <= kDoubleClickSlop &&
                      std::abs(e.y - s.lastPressY) <= kDoubleClickSlop;
        s.lastPressTime = e.time;
        s.lastPressX = e.x;
        s.lastPressY = e.y;
        s.lastPressWasDouble = doubleClick;
      }
      view.OnMouseDown(e.x, e.y, button, ModsOf(e.state), doubleClick);
      if (view.TextEntryOpen()) {
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.window && !s.closing.load(std::memory_order_acquire))
          XSetInputFocus(s.display, s.window, RevertToParent, CurrentTime);
      }
      break;
    }
    case ButtonRelease: {
      const XButtonEvent& e = event.xbutton;
      if (e.button == Button1) view.OnMouseUp(e.x, e.y, MouseButton::kLeft, ModsOf(e.state));
      break;
    }
    case MotionNotify: {
      const XMotionEvent& e = event.xmotion;
      view.OnMouseMove(e.x, e.y, ModsOf(e.state));
      break;
    }
    case KeyPress: {
      if (!view.TextEntryOpen()) break;
      XKeyEvent key = event.xkey;
      char chars[16] = {0};
      KeySym sym = NoSymbol;
      const int count = XLookupString(&key, chars, sizeof chars - 1, &sym, nullptr);
      if (sym == XK_Return || sym == XK_KP_Enter) {
        view.OnTextEntryKey(TextKey::kEnter);
      } else if (sym == XK_Escape) {
        view.OnTextEntryKey(TextKey::kEscape);
      } else if (sym == XK_BackSpace) {
        view.OnTextEntryKey(TextKey::kBackspace);
      } else {
        for (int i = 0; i < count; ++i) view.OnTextEntryChar(chars[i]);
      }
      break;
    }
    case FocusOut:
      if (event.xfocus.detail != NotifyInferior && event.xfocus.detail != NotifyPointer)
        view.CancelTextEntry();
      break;
    default:
      break;
  }
}

// Session lock held: releases what the connection holds and closes it, which
// also destroys a window of the connection still there.
void CloseConnection(Session& s) {
  if (!s.display) return;
  if (s.image) {
    s.image->data = nullptr;  // the pixels are imageData's
    XDestroyImage(s.image);
    s.image = nullptr;
  }
  if (s.font) XFreeFont(s.display, s.font);
  if (s.gc) XFreeGC(s.display, s.gc);
  XCloseDisplay(s.display);
  s.font = nullptr;
  s.gc = nullptr;
  s.display = nullptr;
  s.window = 0;
}

// Nobody else uses the session any more.
Session::~Session() {
  std::lock_guard<std::mutex> guard(lock);
  CloseConnection(*this);
}

// Session lock held: the window goes, unless the host destroyed it already
// (with its parent), which the server has told this connection by now.
void DestroyWindow(Session& s) {
  if (!s.display || !s.window) return;
  XSync(s.display, False);
  XEvent event;
  const bool gone = XCheckTypedWindowEvent(s.display, s.window, DestroyNotify, &event);
  if (!gone) XDestroyWindow(s.display, s.window);
  XSync(s.display, False);
  s.window = 0;
}

// User-interface thread, instance mutex not held: connects to the display and
// shows the session's window, width x height, in its parent.
bool OpenWindow(Session& s, int width, int height) {
  std::lock_guard<std::mutex> guard(s.lock);
  s.display = OpenDisplay();
  if (!s.display) return false;
  XWindowAttributes parentAttributes;
  if (!XGetWindowAttributes(s.display, s.parent, &parentAttributes) || !parentAttributes.visual)
    return false;
  Visual* visual = parentAttributes.visual;
  s.red = ChannelMask(visual->red_mask);
  s.green = ChannelMask(visual->green_mask);
  s.blue = ChannelMask(visual->blue_mask);

  XSetWindowAttributes attributes;
  std::memset(&attributes, 0, sizeof attributes);
  attributes.background_pixmap = None;  // the back buffer paints every pixel
  attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | ButtonMotionMask |
                          KeyPressMask | FocusChangeMask | StructureNotifyMask;
  s.window = XCreateWindow(s.display, s.parent, 0, 0, static_cast<unsigned>(width),
                           static_cast<unsigned>(height), 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWBackPixmap | CWEventMask, &attributes);
  s.gc = XCreateGC(s.display, s.window, 0, nullptr);
  s.font = XLoadQueryFont(s.display, "fixed");
  if (s.font) XSetFont(s.display, s.gc, s.font->fid);
  s.image = XCreateImage(s.display, visual, static_cast<unsigned>(parentAttributes.depth), ZPixmap,
                         0, nullptr, static_cast<unsigned>(width), static_cast<unsigned>(height),
                         32, 0);
  if (!s.window || !s.gc || !s.image) {
    DestroyWindow(s);
    return false;
  }
  s.imageData.assign(static_cast<size_t>(s.image->bytes_per_line) * height, 0);
  s.image->data = s.imageData.data();
  // Pixels are written in this machine's byte order; Xlib converts for the server.
  const uint16_t probe = 1;
  s.image->byte_order = *reinterpret_cast<const unsigned char*>(&probe) ? LSBFirst : MSBFirst;
  s.createdWindow = s.window;
  XMapWindow(s.display, s.window);
  XSync(s.display, False);
  return true;
}

// Thread: the session's events and redraws until Close marks it closing; a
// write to wakeFd ends the wait for the next event or tick at once.
void RunSession(Session& s, int wakeFd) {
  EditorWindow& view = *s.editor;
  view.Invalidate();  // the new window shows everything at its first tick
  const auto interval = std::chrono::milliseconds(view.RedrawIntervalMs());
  auto nextTick = Clock::now();
  std::vector<XEvent> events;
  while (!s.closing.load(std::memory_order_acquire)) {
    events.clear();
    {
      std::lock_guard<std::mutex> guard(s.lock);
      while (XPending(s.display)) {
        XEvent event;
        XNextEvent(s.display, &event);
        if (event.type == DestroyNotify && event.xdestroywindow.window == s.window) s.window = 0;
        events.push_back(event);
      }
    }
    for (const XEvent& event : events) {
      if (s.closing.load(std::memory_order_acquire)) break;
      HandleEvent(s, event);
    }
    bool queued = false;
    {
      std::lock_guard<std::mutex> guard(s.lock);
      if (s.closing.load(std::memory_order_acquire)) break;
      const auto now = Clock::now();
      // A window destroyed under us (with the host's) waits for Close.
      if (s.window && (now >= nextTick || !s.exposed.Empty())) {
        if (now >= nextTick) nextTick = now + interval;
        std::vector<PixelRect> areas = view.Redraw();
        if (!s.exposed.Empty()) areas.push_back(s.exposed);
        s.exposed = PixelRect();
        for (const PixelRect& area : areas) PutArea(s, view.BackBuffer(), area);
        if (view.TextEntryOpen()) DrawTextBox(s, view);
        XFlush(s.display);
      }
      // Events Xlib read while drawing wait in its queue, not on the socket.
      queued = XEventsQueued(s.display, QueuedAlready) > 0;
    }
    if (Clock::now() >= nextTick) nextTick = Clock::now() + interval;
    if (queued) continue;
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - Clock::now());
    pollfd fds[2] = {{ConnectionNumber(s.display), POLLIN, 0}, {wakeFd, POLLIN, 0}};
    poll(fds, 2, static_cast<int>(wait.count() > 0 ? wait.count() : 0));
    eventfd_t count;
    if (fds[1].revents & POLLIN) eventfd_read(wakeFd, &count);
  }
}

// Thread: a closed session ends. A drag in it ends its gesture at the host.
void EndSession(Session& s) {
  s.editor->EndMouseCapture();
  s.editor->CancelTextEntry();
  {
    std::lock_guard<std::mutex> guard(s.lock);
    CloseConnection(s);
  }
  s.ended.store(true, std::memory_order_release);
}

}  // namespace

struct EditorWindow::Native {
  ~Native() {
    if (wakeFd >= 0) close(wakeFd);
  }

  // User-interface thread only.
  std::unique_ptr<Session> prepared;  // made by PrepareOpen, not yet taken by Open
  Session* open = nullptr;            // the open window's session, one of sessions
  std::thread thread;
  int wakeFd = -1;  // an eventfd in the thread's poll set

  // Written by the user-interface thread under queueLock, read by the thread
  // under it; the user-interface thread reads it without.
  std::mutex queueLock;
  std::vector<std::unique_ptr<Session>> sessions;  // in the order opened
  bool quit = false;                               // end the thread once every session ended

  // Any thread: the thread looks at its sessions again.
  void Wake() {
    if (wakeFd >= 0) eventfd_write(wakeFd, 1);
  }

  bool StartThread() {
    if (thread.joinable()) return true;
    if (wakeFd < 0) wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd < 0) return false;
    quit = false;
    try {
      thread = std::thread(&Native::Run, this);
    } catch (const std::system_error&) {
      return false;
    }
    return true;
  }

  // Instance mutex not held: waits until the thread has ended every session.
  void StopThread() {
    if (!thread.joinable()) return;
    {
      std::lock_guard<std::mutex> guard(queueLock);
      quit = true;
    }
    Wake();
    thread.join();
    FreeEndedSessions();
  }

  void FreeEndedSessions() {
    std::lock_guard<std::mutex> guard(queueLock);
    sessions.erase(std::remove_if(sessions.begin(), sessions.end(),
                                  [](const std::unique_ptr<Session>& s) {
                                    return s->ended.load(std::memory_order_acquire);
                                  }),
                   sessions.end());
  }

  // The thread: runs the sessions in the order opened, each until it closes.
  void Run() {
    for (;;) {
      Session* next = nullptr;
      bool quitting;
      {
        std::lock_guard<std::mutex> guard(queueLock);
        for (const std::unique_ptr<Session>& s : sessions) {
          if (!s->ended.load(std::memory_order_relaxed)) {
            next = s.get();
            break;
          }
        }
        quitting = quit;
      }
      if (next) {
        RunSession(*next, wakeFd);
        EndSession(*next);
        continue;
      }
      if (quitting) return;
      pollfd fd = {wakeFd, POLLIN, 0};
      poll(&fd, 1, -1);
      eventfd_t count;
      eventfd_read(wakeFd, &count);
    }
  }
};

EditorWindow::EditorWindow(IPlugBase* owner, int width, int height, int frameRate)
    : EditorView(owner, width, height, frameRate), native_(std::make_unique<Native>()) {}

EditorWindow::~EditorWindow() { Shutdown(); }

void EditorWindow::PrepareOpen(void* parentWindow) {
  Native& n = *native_;
  n.prepared.reset();
  n.FreeEndedSessions();
  const Window parent = static_cast<Window>(reinterpret_cast<uintptr_t>(parentWindow));
  if (!parent || Width() <= 0 || Height() <= 0 || !n.StartThread()) return;
  auto session = std::make_unique<Session>(this, parent);
  if (!OpenWindow(*session, Width(), Height())) return;
  {
    // Room for Open to hand the session over without allocating.
    std::lock_guard<std::mutex> guard(n.queueLock);
    n.sessions.reserve(n.sessions.size() + 1);
  }
  n.prepared = std::move(session);
}

bool EditorWindow::Open(void* parentWindow) {
  Native& n = *native_;
  if (n.open) Close();
  const Window parent = static_cast<Window>(reinterpret_cast<uintptr_t>(parentWindow));
  if (!parent || !n.prepared || n.prepared->parent != parent) return false;
  Session* session = n.prepared.get();
  {
    std::lock_guard<std::mutex> guard(n.queueLock);
    n.sessions.push_back(std::move(n.prepared));
  }
  n.open = session;
  return true;
}

void EditorWindow::Close() {
  Native& n = *native_;
  Session* session = n.open;
  if (!session) {
    // With no thread, nobody else handles the gestures.
    if (!n.thread.joinable()) EditorView::Close();
    return;
  }
  n.open = nullptr;
  session->closing.store(true, std::memory_order_release);
}

void EditorWindow::FinishClose() {
  Native& n = *native_;
  n.prepared.reset();
  // The closed windows go now, before the host may destroy its own.
  for (const std::unique_ptr<Session>& s : n.sessions) {
    if (!s->closing.load(std::memory_order_acquire)) continue;
    std::lock_guard<std::mutex> guard(s->lock);
    DestroyWindow(*s);
  }
  n.FreeEndedSessions();
  // Woken only now, without the mutex: a thread woken under it may take the
  // processor from the thread that holds it, and the audio thread waits.
  n.Wake();
}

void EditorWindow::Shutdown() {
  if (native_->open) CloseHoldingInstanceMutex();
  FinishClose();
  // Without the mutex, so that a thread waiting for it can finish and end.
  native_->StopThread();
}

bool EditorWindow::IsOpen() const { return native_->open != nullptr; }

void* EditorWindow::NativeHandle() const {
  if (!native_->open) return nullptr;
  return reinterpret_cast<void*>(static_cast<uintptr_t>(native_->open->createdWindow));
}

// The X11 window draws the text box itself, at every tick while it is open.
void EditorWindow::OnTextEntryOpened() {}
void EditorWindow::OnTextEntryClosed() {}
