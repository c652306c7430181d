// The Windows build's editor in a real Win32 window (under Wine with a
// display): a test host loads Varnok.dll, opens the editor through the
// dispatcher inside a window of its own, sends it the mouse messages a user's
// clicks make, and reads the window back.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/plugin_library.h"
#include "tests/editor/window_test_support.h"

namespace {

using vst2::Effect;

// The tests look up the editor's child window and query its registration by this class name, so it
// has to match the name the library registers.
constexpr wchar_t kEditorClass[] = L"OstrelEditorWindow";

// effEditGetRect hands back a pointer that is read through this layout, so the field order and the
// 16-bit widths have to match what the plug-in fills in.
struct EditorRect {
  int16_t top, left, bottom, right;
};

// Empties this thread's message queue without blocking. Input posted with PostMessageW reaches the
// editor's window procedure only through a loop like this, which is why the tests pass Pump to
// WaitUntil or call it before they check a result.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// One plug-in instance and the host window its editor opens in.
class HostedInstance {
 public:
  // If the entry returns null, the constructor stops early and parent stays null as well, so a
  // test should check effect or a successful OpenEditor before going on.
  explicit HostedInstance(vst2::EntryProc entry) {
    effect = entry(&HostRecorder::Callback);
    if (!effect) return;
    Dispatch(vst2::effOpen);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"OstrelTestHostWindow";
    RegisterClassW(&wc);  // fails harmlessly when already registered
    // A popup has no frame, so its client area is the full 900 x 400 and the 800 x 312 editor fits
    // inside it unclipped.
    parent = CreateWindowExW(0, L"OstrelTestHostWindow", L"host", WS_POPUP | WS_VISIBLE, 0, 0, 900, 400,
                             nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    Pump();
  }
  // The order matters: the editor closes first, then the instance, then the host window, because
  // destroying the parent would also destroy the editor's child window beneath a live instance. A
  // test that has already sent effClose sets effect to null to skip both dispatches.
  ~HostedInstance() {
    if (effect) {
      Dispatch(vst2::effEditClose);
      Dispatch(vst2::effClose);
    }
    if (parent) DestroyWindow(parent);
    Pump();
  }
  HostedInstance(const HostedInstance&) = delete;
  HostedInstance& operator=(const HostedInstance&) = delete;

  intptr_t Dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr) {
    return effect->dispatcher(effect, opcode, index, value, ptr, 0.0f);
  }
  // Succeeds only when the dispatcher answers 1 and a direct child of the editor's class exists
  // under parent. Each successful call replaces the stored handle, so a test that needs the old
  // window must save it first.
  bool OpenEditor() {
    if (Dispatch(vst2::effEditOpen, 0, 0, parent) != 1) return false;
    editor = FindWindowExW(parent, nullptr, kEditorClass, nullptr);
    Pump();
    return editor != nullptr;
  }
  // The editor member keeps its old handle after this, which lets a test ask IsWindow whether the
  // window is really gone.
  void CloseEditor() {
    Dispatch(vst2::effEditClose);
    Pump();
  }
  float Param(int index) { return effect->getParameter(effect, index); }

  Effect* effect = nullptr;
  HWND parent = nullptr;
  HWND editor = nullptr;
};

class Win32EditorTest : public ::testing::Test {
 protected:
  // HostRecorder is one object shared by the tests, so it is cleared here; otherwise the exact
  // counts of begin and end edits would include those of an earlier test.
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display (DISPLAY is not set)";
    ASSERT_TRUE(library_.Load(VARNOK_LIBRARY_PATH)) << library_.Error();
    entry_ = library_.FindEntry();
    ASSERT_NE(entry_, nullptr);
    HostRecorder::Instance().Clear();
  }

  // What the editor's window shows in a rectangle, as 0x00RRGGBB words,
  // printed by the window itself into a bitmap of ours.
  static std::vector<uint32_t> Capture(HWND editor, int left, int top, int width, int height) {
    std::vector<uint32_t> out;
    RECT client;
    GetClientRect(editor, &client);
    // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
    const int w = client.right, h = client.bottom;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // The negative height makes the bitmap top-down, so pixel x, y lies at y * w + x. With 32 bits
    // per pixel the rows need no padding.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // If the bitmap could not be made or the window does not print itself, the result stays empty.
    if (bits && PrintWindow(editor, memory, PW_CLIENTONLY)) {
      // GDI may batch its drawing, so it must be flushed before the bitmap's memory is read
      // directly.
      GdiFlush();
      const uint32_t* pixels = static_cast<const uint32_t*>(bits);
      // The rectangle is clipped to the client area, so one that reaches outside gives fewer than
      // width * height pixels, and a comparison with a full picture then fails.
      for (int y = top; y < top + height && y < h; ++y)
        for (int x = left; x < left + width && x < w; ++x)
          out.push_back(pixels[static_cast<size_t>(y) * w + x] & 0xffffff);
    }
    // A bitmap still selected into a device context cannot be deleted, so the old one goes back in
    // first.
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
    ReleaseDC(nullptr, screen);
    return out;
  }

  // Compares pixel for pixel. The check for an empty expectation keeps a missing image and a
  // failed capture, both empty, from counting as a match.
  static bool Shows(HWND editor, const PanelSpot& spot, int frame) {
    const std::vector<uint32_t> expected = ExpectedSpot(spot, frame);
    return !expected.empty() && Capture(editor, spot.left, spot.top, spot.width, spot.height) == expected;
  }

  // Only posts the two messages; nothing happens in the editor until the queue is pumped. The
  // release carries no MK_LBUTTON because the button is already up by then.
  static void Click(HWND editor, int x, int y) {
    PostMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessageW(editor, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }

  // Asks for the class as registered under the given module, which here is the loaded library and
  // not the test program.
  static bool ClassRegistered(HINSTANCE module) {
    WNDCLASSW wc;
    return GetClassInfoW(module, kEditorClass, &wc) != 0;
  }

  // Has to outlive each HostedInstance, whose dispatcher is code inside the library. The instances
  // are locals of the test bodies, so they are destroyed before this member.
  PluginLibrary library_;
  vst2::EntryProc entry_ = nullptr;
};

TEST_F(Win32EditorTest, ClickOnBrightBSwitchesParameterAndLightInTheWindow) {
  HostedInstance host(entry_);
  ASSERT_NE(host.effect, nullptr);
  EditorRect* rect = nullptr;
  ASSERT_EQ(host.Dispatch(vst2::effEditGetRect, 0, 0, &rect), 1);
  EXPECT_EQ(rect->right - rect->left, 800);
  EXPECT_EQ(rect->bottom - rect->top, 312);

  // The refused open must also leave the instance able to open properly, which the next line
  // relies on.
  EXPECT_EQ(host.Dispatch(vst2::effEditOpen, 0, 0, nullptr), 0) << "a null parent window opens nothing";
  ASSERT_TRUE(host.OpenEditor()) << "the editor did not open a child of the host's window";
  RECT client;
  GetClientRect(host.editor, &client);
  EXPECT_EQ(client.right, 800) << "the window must be exactly the editor's size";
  EXPECT_EQ(client.bottom, 312);
  EXPECT_TRUE(GetWindowLongW(host.editor, GWL_STYLE) & WS_CHILD);

  ASSERT_FALSE(ExpectedSpot(kBrightBLight, 0).empty()) << "cannot read the panel's images";
  EXPECT_TRUE(WaitUntil([&] { return Shows(host.editor, kBrightBLight, 0); }, Pump))
      << "the editor never showed the dark light";
  EXPECT_FALSE(Shows(host.editor, kBrightBLight, 1)) << "the lit and the dark light must look different";

  Click(host.editor, 618, 197);
  EXPECT_TRUE(WaitUntil([&] { return HostRecorder::Instance().SawAutomation(kBrightBParam, 1.0f); }, Pump))
      << "the host was not told of the click on \"Bright B\"";
  EXPECT_EQ(host.Param(kBrightBParam), 1.0f);
  // One click must make exactly one begin and one end, so the host sees a single closed gesture.
  EXPECT_EQ(HostRecorder::Instance().Count(vst2::audioMasterBeginEdit, kBrightBParam), 1);
  EXPECT_EQ(HostRecorder::Instance().Count(vst2::audioMasterEndEdit, kBrightBParam), 1);
  EXPECT_TRUE(WaitUntil([&] { return Shows(host.editor, kBrightBLight, 1) && Shows(host.editor, kBrightBButton, 1); },
                        Pump))
      << "the window does not show the lit light and the pressed button";

  // Closed and opened again: the same controls, still showing the state.
  HWND first = host.editor;
  host.CloseEditor();
  EXPECT_FALSE(IsWindow(first)) << "the editor's window stayed after the close";
  ASSERT_TRUE(host.OpenEditor());
  EXPECT_TRUE(WaitUntil([&] { return Shows(host.editor, kBrightBLight, 1); }, Pump));
  // The parameter is still 1 from before the close, so this second click turns it back to 0.
  Click(host.editor, 618, 197);
  EXPECT_TRUE(WaitUntil([&] { return Shows(host.editor, kBrightBLight, 0); }, Pump));
  EXPECT_EQ(host.Param(kBrightBParam), 0.0f);

  host.effect->setParameter(host.effect, kBrightBParam, 1.0f);
  EXPECT_TRUE(WaitUntil([&] { return Shows(host.editor, kBrightBLight, 1); }, Pump))
      << "a host's set-parameter did not reach the window";
}

TEST_F(Win32EditorTest, WindowClassLivesWhileAnEditorIsOpen) {
  HINSTANCE module = static_cast<HINSTANCE>(library_.NativeHandle());
  HostedInstance first(entry_);
  HostedInstance second(entry_);
  // Creating instances alone must not register the class; that happens with the first open editor.
  EXPECT_FALSE(ClassRegistered(module));
  ASSERT_TRUE(first.OpenEditor());
  ASSERT_TRUE(second.OpenEditor());
  EXPECT_TRUE(ClassRegistered(module));
  // Two editors share the class: closing the first leaves one user, and only closing the second
  // may unregister it.
  first.CloseEditor();
  EXPECT_TRUE(ClassRegistered(module)) << "the class went while the second editor was open";
  EXPECT_TRUE(IsWindow(second.editor));
  second.CloseEditor();
  EXPECT_FALSE(ClassRegistered(module)) << "the class stayed after the last editor closed";
  ASSERT_TRUE(first.OpenEditor()) << "the class could not be registered again";
}

TEST_F(Win32EditorTest, DragWheelDoubleClickTextAndClosingDuringADrag) {
  HostedInstance host(entry_);
  ASSERT_TRUE(host.OpenEditor());
  HWND editor = host.editor;
  const LPARAM at = MAKELPARAM(kMidAX, kMidAY);

  PostMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, at);
  // The knob starts at its default 0.5 and the last move is 62 pixels up, one knob height, which
  // adds 0.25 and gives 0.75. The four moves still belong to one gesture.
  for (int dy : {10, 25, 40, 62}) PostMessageW(editor, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(kMidAX, kMidAY - dy));
  PostMessageW(editor, WM_LBUTTONUP, 0, MAKELPARAM(kMidAX, kMidAY - 62));
  Pump();
  EXPECT_NEAR(host.Param(kMidAParam), 0.75f, 1e-6) << "one knob height of drag should raise \"Mid A\" by a quarter";
  EXPECT_EQ(HostRecorder::Instance().Count(vst2::audioMasterBeginEdit, kMidAParam), 1);
  EXPECT_EQ(HostRecorder::Instance().Count(vst2::audioMasterEndEdit, kMidAParam), 1);

  POINT screen = {kMidAX, kMidAY};
  // Wheel messages carry screen coordinates, unlike the button and move messages, which use client
  // coordinates.
  ClientToScreen(editor, &screen);
  PostMessageW(editor, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
  Pump();
  EXPECT_NEAR(host.Param(kMidAParam), 0.76f, 1e-6) << "a wheel notch should raise 0.01";
  // Each message turns the wheel by 60 of the 120 units in a notch, so the editor has to add up
  // the parts: 0.76 becomes 0.77 after both.
  for (int half = 0; half < 2; ++half)
    PostMessageW(editor, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA / 2), MAKELPARAM(screen.x, screen.y));
  Pump();
  EXPECT_NEAR(host.Param(kMidAParam), 0.77f, 1e-6) << "two half notches of a fine wheel make one";

  // Windows reports the second press of a double-click as WM_LBUTTONDBLCLK in place of another
  // WM_LBUTTONDOWN, and the sequence here follows that.
  PostMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(editor, WM_LBUTTONUP, 0, at);
  PostMessageW(editor, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  PostMessageW(editor, WM_LBUTTONUP, 0, at);
  Pump();
  EXPECT_EQ(host.Param(kMidAParam), 0.5f) << "a double-click should return to the default";

  PostMessageW(editor, WM_RBUTTONDOWN, MK_RBUTTON, at);
  Pump();
  HWND box = FindWindowExA(editor, nullptr, "EDIT", nullptr);
  ASSERT_NE(box, nullptr) << "a right-click should open a text box";
  char shown[32] = {0};
  GetWindowTextA(box, shown, sizeof shown);
  EXPECT_EQ(std::string(shown), "0.500");
  SetWindowTextA(box, "0.3");
  // The key goes to the text box itself, as it would with the keyboard focus there, and not to the
  // editor's window.
  PostMessageW(box, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_TRUE(WaitUntil([&] { return std::abs(host.Param(kMidAParam) - 0.3f) < 1e-6f; }, Pump))
      << "the typed 0.3 did not reach \"Mid A\"";
  EXPECT_EQ(FindWindowExA(editor, nullptr, "EDIT", nullptr), nullptr) << "Enter should close the box";

  PostMessageW(editor, WM_RBUTTONDOWN, MK_RBUTTON, at);
  Pump();
  box = FindWindowExA(editor, nullptr, "EDIT", nullptr);
  ASSERT_NE(box, nullptr);
  SetWindowTextA(box, "0.9");
  PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 0);
  Pump();
  EXPECT_EQ(FindWindowExA(editor, nullptr, "EDIT", nullptr), nullptr) << "Escape should close the box";
  EXPECT_NEAR(host.Param(kMidAParam), 0.3f, 1e-6) << "Escape should change nothing";

  // The earlier drag and clicks on the same knob were recorded too, so the counts below need a
  // fresh start.
  HostRecorder::Instance().Clear();
  PostMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, at);
  // No release follows, so the gesture is still open when the editor closes and the close itself
  // must send the end edit.
  PostMessageW(editor, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(kMidAX, kMidAY - 20));
  Pump();
  ASSERT_EQ(HostRecorder::Instance().Count(vst2::audioMasterBeginEdit, kMidAParam), 1);
  host.CloseEditor();
  EXPECT_EQ(HostRecorder::Instance().Count(vst2::audioMasterEndEdit, kMidAParam), 1)
      << "the drag's edit gesture stayed open at the host after the editor closed";
}

TEST_F(Win32EditorTest, ClosingTheInstanceWithTheEditorOpenRemovesTheWindow) {
  HINSTANCE module = static_cast<HINSTANCE>(library_.NativeHandle());
  HostedInstance host(entry_);
  ASSERT_TRUE(host.OpenEditor());
  HWND window = host.editor;
  PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(kMidAX, kMidAY));
  Pump();
  ASSERT_EQ(HostRecorder::Instance().Count(vst2::audioMasterBeginEdit, kMidAParam), 1);
  // Sends effClose without effEditClose, so the instance has to take down its own editor and end
  // the press's gesture. The null effect then stops the destructor from calling the closed
  // instance again.
  host.Dispatch(vst2::effClose);
  host.effect = nullptr;
  EXPECT_FALSE(IsWindow(window)) << "the editor's window stayed after the instance closed";
  EXPECT_FALSE(ClassRegistered(module));
  EXPECT_EQ(HostRecorder::Instance().Count(vst2::audioMasterEndEdit, kMidAParam), 1)
      << "the press's gesture stayed open at the host";
}

// This test program carries no images, so the editor finds none.
TEST_F(Win32EditorTest, EditorWithoutItsImagesStillOpens) {
  // Serves only to provide a parent window here. It is declared before plug, so the window
  // outlives the editor opened in it.
  HostedInstance host(entry_);
  PlugWithoutImages plug;
  EditorWindow& editor = plug.Editor();
  ASSERT_TRUE(editor.Open(host.parent));
  HWND window = static_cast<HWND>(editor.NativeHandle());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(GetParent(window), host.parent);
  const std::vector<uint32_t> shown = Capture(window, 0, 0, 200, 100);
  // The size is checked first because all_of is true for an empty range, so a failed capture would
  // otherwise pass.
  ASSERT_EQ(shown.size(), 200u * 100u);
  EXPECT_TRUE(std::all_of(shown.begin(), shown.end(), [](uint32_t p) { return p == kUncoveredColour; }))
      << "the editor without images should show an even panel";
  editor.Close();
  EXPECT_FALSE(IsWindow(window));
}

}  // namespace
