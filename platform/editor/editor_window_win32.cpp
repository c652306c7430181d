// The editor's Win32 window: a child of the host's window, of a window class
// registered once per process (per module) while any editor is open, a timer
// at the frame rate that recomposes what changed, GDI blits of the back
// buffer, and a native edit control for the text box. Everything runs on the
// thread that opened the editor, inside the host's message loop.
//
// Creating and destroying windows waits for the window system (under Wine, for
// its server), so PrepareOpen creates the window, its timer and its first
// picture before the instance mutex is taken, and FinishClose destroys it
// after the mutex is released. Open and Close, under the mutex, only attach
// the view to a window and detach it: the window procedure serves the view
// for the attached window alone.
#include "platform/editor/editor_window.h"

#include <windows.h>
#include <windowsx.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr UINT_PTR kRedrawTimer = 1;
constexpr UINT kCommitTextMessage = WM_APP + 1;
constexpr UINT kCancelTextMessage = WM_APP + 2;
constexpr wchar_t kClassName[] = L"OstrelEditorWindow";

// The window class and how many editors of this module use it.
std::mutex classLock;
int openEditors = 0;

HINSTANCE InstanceOf(void* moduleHandle) {
  return moduleHandle ? static_cast<HINSTANCE>(moduleHandle) : GetModuleHandleW(nullptr);
}

MouseMods ModsOf(WPARAM wParam) {
  MouseMods mods;
  mods.shift = (wParam & MK_SHIFT) != 0;
  mods.ctrl = (wParam & MK_CONTROL) != 0;
  return mods;
}

LRESULT CALLBACK EditorProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TextBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

bool AcquireClass(HINSTANCE instance) {
  std::lock_guard<std::mutex> guard(classLock);
  if (openEditors == 0) {
    WNDCLASSW wc = {};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = EditorProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  }
  ++openEditors;
  return true;
}

void ReleaseClass(HINSTANCE instance) {
  std::lock_guard<std::mutex> guard(classLock);
  if (openEditors > 0 && --openEditors == 0) UnregisterClassW(kClassName, instance);
}

}  // namespace

struct EditorWindow::Native {
  EditorWindow* view = nullptr;
  HWND hwnd = nullptr;      // the open window, attached to the view
  HWND prepared = nullptr;  // made by PrepareOpen, not yet taken by Open
  HWND preparedParent = nullptr;
  std::vector<HWND> closed;  // detached by Close, destroyed by FinishClose
  HWND textBox = nullptr;
  WNDPROC textBoxDefaultProc = nullptr;
  HINSTANCE instance = nullptr;
  // Wheels that scroll finely send less than one notch at a time.
  int wheelRemainder = 0;

  // A window of ours goes, with its share of the class.
  void Destroy(HWND window) {
    KillTimer(window, kRedrawTimer);
    if (GetCapture() == window) ReleaseCapture();
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
    ReleaseClass(instance);
  }

  // The back buffer as GDI takes it: top-down 32-bit rows.
  static void Paint(HDC dc, const PixelBuffer& buffer) {
    if (buffer.pixels.empty()) return;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = buffer.width;
    info.bmiHeader.biHeight = -buffer.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    StretchDIBits(dc, 0, 0, buffer.width, buffer.height, 0, 0, buffer.width, buffer.height,
                  buffer.pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
  }
};

namespace {

EditorWindow::Native* NativeOf(HWND hwnd) {
  return reinterpret_cast<EditorWindow::Native*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

LRESULT CALLBACK EditorProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const CREATESTRUCTW* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  EditorWindow::Native* native = NativeOf(hwnd);
  if (!native || native->hwnd != hwnd) return DefWindowProcW(hwnd, message, wParam, lParam);
  EditorWindow* view = native->view;
  const int x = GET_X_LPARAM(lParam);
  const int y = GET_Y_LPARAM(lParam);
  switch (message) {
    case WM_TIMER:
      if (wParam == kRedrawTimer) {
        for (const PixelRect& area : view->Redraw()) {
          RECT r = {area.left, area.top, area.right, area.bottom};
          ::InvalidateRect(hwnd, &r, FALSE);
        }
      }
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (view->BackBuffer().pixels.empty()) view->Redraw();
      EditorWindow::Native::Paint(dc, view->BackBuffer());
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_PRINTCLIENT:
      if (view->BackBuffer().pixels.empty()) view->Redraw();
      EditorWindow::Native::Paint(reinterpret_cast<HDC>(wParam), view->BackBuffer());
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the back buffer paints every pixel
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetFocus(hwnd);  // so that the wheel comes here
      SetCapture(hwnd);
      view->OnMouseDown(x, y, MouseButton::kLeft, ModsOf(wParam), message == WM_LBUTTONDBLCLK);
      return 0;
    case WM_MOUSEMOVE:
      view->OnMouseMove(x, y, ModsOf(wParam));
      return 0;
    case WM_LBUTTONUP:
      view->OnMouseUp(x, y, MouseButton::kLeft, ModsOf(wParam));
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_CAPTURECHANGED:
      view->EndMouseCapture();
      return 0;
    case WM_RBUTTONDOWN:
      view->OnMouseDown(x, y, MouseButton::kRight, ModsOf(wParam), false);
      return 0;
    case WM_MOUSEWHEEL: {
      // Wheel positions come in screen coordinates, in steps of WHEEL_DELTA.
      POINT p = {x, y};
      ScreenToClient(hwnd, &p);
      native->wheelRemainder += GET_WHEEL_DELTA_WPARAM(wParam);
      const int notches = native->wheelRemainder / WHEEL_DELTA;
      native->wheelRemainder -= notches * WHEEL_DELTA;
      view->OnMouseWheel(p.x, p.y, notches, ModsOf(GET_KEYSTATE_WPARAM(wParam)));
      return 0;
    }
    case kCommitTextMessage:
    case kCancelTextMessage: {
      // Only for the box still open: a box already removed may have posted
      // its focus loss late.
      HWND box = reinterpret_cast<HWND>(lParam);
      if (!view->TextEntryOpen() || !box || box != FindWindowExA(hwnd, nullptr, "EDIT", nullptr))
        return 0;
      if (message == kCancelTextMessage) {
        view->CancelTextEntry();
        return 0;
      }
      char text[64] = {0};
      GetWindowTextA(box, text, static_cast<int>(sizeof text));
      view->CommitTextEntry(text);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

// The text box's own procedure: Enter commits, Escape and focus loss cancel;
// both are posted to the editor, which removes the box.
LRESULT CALLBACK TextBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND editor = GetParent(hwnd);
  WNDPROC original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (message) {
    case WM_KEYDOWN:
      if (wParam == VK_RETURN) {
        PostMessageW(editor, kCommitTextMessage, 0, reinterpret_cast<LPARAM>(hwnd));
        return 0;
      }
      if (wParam == VK_ESCAPE) {
        PostMessageW(editor, kCancelTextMessage, 0, reinterpret_cast<LPARAM>(hwnd));
        return 0;
      }
      break;
    case WM_CHAR:
      if (wParam == '\r' || wParam == 27) return 0;  // no beep
      break;
    case WM_KILLFOCUS:
      PostMessageW(editor, kCancelTextMessage, 0, reinterpret_cast<LPARAM>(hwnd));
      break;
    default:
      break;
  }
  return CallWindowProcW(original, hwnd, message, wParam, lParam);
}

}  // namespace

EditorWindow::EditorWindow(IPlugBase* owner, int width, int height, int frameRate)
    : EditorView(owner, width, height, frameRate), native_(std::make_unique<Native>()) {
  native_->view = this;
}

EditorWindow::~EditorWindow() { Shutdown(); }

void EditorWindow::PrepareOpen(void* parentWindow) {
  Native& n = *native_;
  if (n.prepared) n.Destroy(n.prepared);
  n.prepared = nullptr;
  HWND parent = static_cast<HWND>(parentWindow);
  if (!parent || !IsWindow(parent) || Width() <= 0 || Height() <= 0) return;
  n.closed.reserve(n.closed.size() + 1);  // room for Close without allocating
  n.instance = InstanceOf(ModuleHandle());
  if (!AcquireClass(n.instance)) return;
  // The first picture, so that the window's first paint shows the values now.
  Invalidate();
  Redraw();
  HWND hwnd = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                              Width(), Height(), parent, nullptr, n.instance, native_.get());
  if (!hwnd) {
    ReleaseClass(n.instance);
    return;
  }
  SetTimer(hwnd, kRedrawTimer, static_cast<UINT>(RedrawIntervalMs()), nullptr);
  n.prepared = hwnd;
  n.preparedParent = parent;
}

bool EditorWindow::Open(void* parentWindow) {
  Native& n = *native_;
  if (n.hwnd) Close();
  if (!parentWindow || !n.prepared || n.preparedParent != static_cast<HWND>(parentWindow))
    return false;
  n.hwnd = n.prepared;
  n.prepared = nullptr;
  n.wheelRemainder = 0;
  return true;
}

void EditorWindow::Close() {
  Native& n = *native_;
  if (!n.hwnd) {
    EditorView::Close();
    return;
  }
  n.closed.push_back(n.hwnd);
  n.hwnd = nullptr;
}

void EditorWindow::FinishClose() {
  Native& n = *native_;
  if (!n.closed.empty()) {
    EditorView::Close();  // ends a drag at the host, removes the text box
    for (HWND window : n.closed) n.Destroy(window);
    n.closed.clear();
  }
  if (n.prepared) n.Destroy(n.prepared);
  n.prepared = nullptr;
}

// The window's messages run on the thread that opened it; nothing else runs.
void EditorWindow::Shutdown() {
  if (native_->hwnd) CloseHoldingInstanceMutex();
  FinishClose();
}

bool EditorWindow::IsOpen() const { return native_->hwnd != nullptr; }

void* EditorWindow::NativeHandle() const { return native_->hwnd; }

void EditorWindow::OnTextEntryOpened() {
  if (!native_->hwnd) return;
  const PixelRect r = TextEntryRect();
  HWND box = CreateWindowExA(0, "EDIT", TextEntryText().c_str(),
                             WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r.left, r.top,
                             r.Width(), r.Height(), native_->hwnd, nullptr, native_->instance,
                             nullptr);
  if (!box) {
    CancelTextEntry();
    return;
  }
  SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  WNDPROC original = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TextBoxProc)));
  SetWindowLongPtrW(box, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(original));
  native_->textBox = box;
  SendMessageW(box, EM_SETSEL, 0, -1);
  SetFocus(box);
}

void EditorWindow::OnTextEntryClosed() {
  HWND box = native_->textBox;
  native_->textBox = nullptr;
  if (!box) return;
  // Its focus loss posts a cancel for a box that is gone, which the editor ignores.
  DestroyWindow(box);
}
