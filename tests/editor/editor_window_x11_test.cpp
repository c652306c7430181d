// The Linux build's editor in a real X11 window: a test host loads Varnok.so,
// opens the editor through the dispatcher inside a window of its own, clicks
// with the XTest extension as a user would, and reads the screen back. The
// host never calls the editor-idle opcode: the editor must live on its own.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/host/plugin_library.h"
#include "tests/editor/window_test_support.h"

namespace {

using vst2::Effect;

struct EditorRect {
  int16_t top, left, bottom, right;
};

class X11EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display (DISPLAY is not set)";
    // A busy test server turns connections away now and then; try again.
    for (int attempt = 0; attempt < 20 && !display_; ++attempt) {
      display_ = XOpenDisplay(nullptr);
      if (!display_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_NE(display_, nullptr) << "cannot open display " << display;
    int eventBase, errorBase, major, minor;
    ASSERT_TRUE(XTestQueryExtension(display_, &eventBase, &errorBase, &major, &minor))
        << "the X server has no XTest extension";
    ASSERT_TRUE(library_.Load(VARNOK_LIBRARY_PATH)) << library_.Error();
    vst2::EntryProc entry = library_.FindEntry();
    ASSERT_NE(entry, nullptr);
    HostRecorder::Instance().Clear();
    effect_ = entry(&HostRecorder::Callback);
    ASSERT_NE(effect_, nullptr);
    Dispatch(vst2::effOpen);

    const int screen = DefaultScreen(display_);
    parent_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, 900, 400, 0,
                                  BlackPixel(display_, screen), BlackPixel(display_, screen));
    XMapWindow(display_, parent_);
    XSync(display_, False);
  }

  void TearDown() override {
    if (effect_) {
      Dispatch(vst2::effEditClose);
      Dispatch(vst2::effClose);
    }
    if (display_) {
      if (parent_) XDestroyWindow(display_, parent_);
      XCloseDisplay(display_);
    }
  }

  intptr_t Dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr) {
    return effect_->dispatcher(effect_, opcode, index, value, ptr, 0.0f);
  }

  bool OpenEditor() {
    if (Dispatch(vst2::effEditOpen, 0, 0, reinterpret_cast<void*>(parent_)) != 1) return false;
    XSync(display_, False);
    editor_ = EditorChild();
    return editor_ != 0;
  }

  // The one child of the host's window, or 0.
  Window EditorChild() {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window child = 0;
    if (XQueryTree(display_, parent_, &root, &parent, &children, &count) && count == 1) child = children[0];
    if (children) XFree(children);
    return child;
  }

  // What the editor's window shows in a rectangle, as 0x00RRGGBB words.
  std::vector<uint32_t> Capture(int left, int top, int width, int height) {
    std::vector<uint32_t> out;
    XImage* image = XGetImage(display_, editor_, left, top, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return out;
    // The test display is a 24-bit TrueColor screen: red, green, blue bytes.
    EXPECT_EQ(image->red_mask, 0xff0000ul);
    EXPECT_EQ(image->blue_mask, 0xfful);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) out.push_back(static_cast<uint32_t>(XGetPixel(image, x, y) & 0xffffff));
    XDestroyImage(image);
    return out;
  }

  bool Shows(const PanelSpot& spot, int frame) {
    const std::vector<uint32_t> expected = ExpectedSpot(spot, frame);
    return !expected.empty() && Capture(spot.left, spot.top, spot.width, spot.height) == expected;
  }

  // Moves the pointer to editor pixel x, y and presses (and releases) button 1.
  void MoveTo(int x, int y) {
    int rootX = 0, rootY = 0;
    Window child;
    XTranslateCoordinates(display_, editor_, DefaultRootWindow(display_), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display_, DefaultScreen(display_), rootX, rootY, 0);
    XFlush(display_);
  }
  void Button(unsigned button, bool down) {
    XTestFakeButtonEvent(display_, button, down ? True : False, 0);
    XFlush(display_);
  }
  void Click(int x, int y, unsigned button = 1) {
    MoveTo(x, y);
    Button(button, true);
    Button(button, false);
  }
  void Type(KeySym sym) {
    const KeyCode code = XKeysymToKeycode(display_, sym);
    XTestFakeKeyEvent(display_, code, True, 0);
    XTestFakeKeyEvent(display_, code, False, 0);
    XFlush(display_);
  }
  float Param(int index) { return effect_->getParameter(effect_, index); }
  bool AllPixels(uint32_t colour, int width, int height) {
    const std::vector<uint32_t> shown = Capture(0, 0, width, height);
    return shown.size() == static_cast<size_t>(width) * height &&
           std::all_of(shown.begin(), shown.end(), [&](uint32_t p) { return p == colour; });
  }

  PluginLibrary library_;
  Effect* effect_ = nullptr;
  Display* display_ = nullptr;
  Window parent_ = 0;
  Window editor_ = 0;
};

TEST_F(X11EditorTest, ClickOnBrightBSwitchesParameterAndLightOnScreen) {
  EditorRect* rect = nullptr;
  ASSERT_EQ(Dispatch(vst2::effEditGetRect, 0, 0, &rect), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->right - rect->left, 800);
  EXPECT_EQ(rect->bottom - rect->top, 312);

  EXPECT_EQ(Dispatch(vst2::effEditOpen, 0, 0, nullptr), 0) << "a null parent window opens nothing";
  ASSERT_TRUE(OpenEditor()) << "the editor did not open a child of the host's window";
  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(display_, editor_, &attributes));
  EXPECT_EQ(attributes.width, 800) << "the window must be exactly the editor's size";
  EXPECT_EQ(attributes.height, 312);
  EXPECT_EQ(attributes.map_state, IsViewable);

  ASSERT_FALSE(ExpectedSpot(kBrightBLight, 0).empty()) << "cannot read the panel's images";
  EXPECT_TRUE(WaitUntil([&] { return Shows(kBrightBLight, 0) && Shows(kBrightBButton, 0); }, nullptr))
      << "the editor never painted the dark light and the released button";
  EXPECT_FALSE(Shows(kBrightBLight, 1)) << "the lit and the dark light must look different";

  Click(618, 197);
  EXPECT_TRUE(WaitUntil([&] { return HostRecorder::Instance().SawAutomation(kBrightBParam, 1.0f); },
                        nullptr))
      << "the host was not told of the click on \"Bright B\"";
  EXPECT_EQ(Param(kBrightBParam), 1.0f);
  EXPECT_EQ(HostRecorder::Instance().Count(vst2::audioMasterBeginEdit, kBrightBParam), 1);
  EXPECT_TRUE(WaitUntil([&] { return HostRecorder::Instance().Count(vst2::audioMasterEndEdit, kBrightBParam) == 1; },
                        nullptr));
  EXPECT_TRUE(WaitUntil([&] { return Shows(kBrightBLight, 1) && Shows(kBrightBButton, 1); }, nullptr))
      << "the screen does not show the lit light and the pressed button";

  // Closed and opened again: the same controls, still showing the state.
  Dispatch(vst2::effEditClose);
  XSync(display_, False);
  EXPECT_EQ(EditorChild(), 0u) << "the editor's window stayed after the close";
  ASSERT_TRUE(OpenEditor());
  EXPECT_TRUE(WaitUntil([&] { return Shows(kBrightBLight, 1); }, nullptr))
      << "the reopened editor does not show the light lit";
  Click(618, 197);
  EXPECT_TRUE(WaitUntil([&] { return Shows(kBrightBLight, 0); }, nullptr));
  EXPECT_EQ(Param(kBrightBParam), 0.0f);
}

TEST_F(X11EditorTest, HostChangesReachTheScreen) {
  ASSERT_TRUE(OpenEditor());
  effect_->setParameter(effect_, kBrightBParam, 1.0f);
  EXPECT_TRUE(WaitUntil([&] { return Shows(kBrightBLight, 1) && Shows(kBrightBButton, 1); }, nullptr))
      << "a host's set-parameter did not reach the window";
}

TEST_F(X11EditorTest, DragTextAndClosingDuringADrag) {
  ASSERT_TRUE(OpenEditor());
  ASSERT_TRUE(WaitUntil([&] { return Shows(kBrightBLight, 0); }, nullptr));

  // A drag of one knob height up on "Mid A".
  MoveTo(kMidAX, kMidAY);
  Button(1, true);
  for (int dy : {10, 25, 40, 62}) MoveTo(kMidAX, kMidAY - dy);
  Button(1, false);
  EXPECT_TRUE(WaitUntil([&] { return HostRecorder::Instance().Count(vst2::audioMasterEndEdit, kMidAParam) == 1; },
                        nullptr));
  EXPECT_NEAR(Param(kMidAParam), 0.75f, 1e-6) << "one knob height of drag should raise \"Mid A\" by a quarter";

  // A typed value through the editor's own text box.
  Click(kMidAX, kMidAY, 3);
  XSync(display_, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (KeySym sym : {XK_0, XK_period, XK_3, XK_Return}) Type(sym);
  EXPECT_TRUE(WaitUntil([&] { return std::abs(Param(kMidAParam) - 0.3f) < 1e-6f; }, nullptr))
      << "the typed 0.3 did not reach \"Mid A\"; it is " << Param(kMidAParam);

  // Closing in the middle of a drag leaves no gesture open at the host.
  HostRecorder::Instance().Clear();
  MoveTo(kMidAX, kMidAY);
  Button(1, true);
  MoveTo(kMidAX, kMidAY - 20);
  ASSERT_TRUE(WaitUntil([&] { return HostRecorder::Instance().SawAutomation(kMidAParam, Param(kMidAParam)) &&
                                     HostRecorder::Instance().Count(vst2::audioMasterBeginEdit, kMidAParam) == 1; },
                        nullptr));
  Dispatch(vst2::effEditClose);
  EXPECT_TRUE(WaitUntil([&] { return HostRecorder::Instance().Count(vst2::audioMasterEndEdit, kMidAParam) == 1; },
                        nullptr))
      << "the drag's edit gesture stayed open at the host after the editor closed";
  Button(1, false);
}

// The editor's thread is inside the plug-in (here: in the host's callback for
// the begin edit of a press) when the host closes the editor. The close must
// not wait for that thread, which may be waiting for the instance mutex the
// close holds, and the press's gesture must still end at the host.
TEST_F(X11EditorTest, ClosingWhileTheEditorThreadIsInThePlugInNeitherWaitsNorLeavesAGestureOpen) {
  ASSERT_TRUE(OpenEditor());
  ASSERT_TRUE(WaitUntil([&] { return Shows(kBrightBLight, 0); }, nullptr));
  std::mutex lock;
  std::condition_variable changed;
  bool inCallback = false;
  bool closed = false;
  HostRecorder::Instance().OnBeginEdit([&] {
    std::unique_lock<std::mutex> guard(lock);
    inCallback = true;
    changed.notify_all();
    changed.wait_for(guard, std::chrono::seconds(3), [&] { return closed; });
  });
  MoveTo(kMidAX, kMidAY);
  Button(1, true);
  {
    std::unique_lock<std::mutex> guard(lock);
    ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(5), [&] { return inCallback; }))
        << "the press never reached the host";
  }
  const auto start = std::chrono::steady_clock::now();
  Dispatch(vst2::effEditClose);
  const auto took = std::chrono::steady_clock::now() - start;
  {
    std::lock_guard<std::mutex> guard(lock);
    closed = true;
  }
  changed.notify_all();
  EXPECT_LT(took, std::chrono::seconds(2)) << "the close waited for the editor's thread";
  XSync(display_, False);
  EXPECT_EQ(EditorChild(), 0u) << "the editor's window stayed after the close";
  EXPECT_TRUE(WaitUntil([&] { return HostRecorder::Instance().Count(vst2::audioMasterEndEdit, kMidAParam) == 1; },
                        nullptr))
      << "the press's edit gesture stayed open at the host";
  Button(1, false);
  HostRecorder::Instance().OnBeginEdit(nullptr);
  // Opening again works while or after the old thread ends.
  ASSERT_TRUE(OpenEditor());
  EXPECT_TRUE(WaitUntil([&] { return Shows(kBrightBLight, 0); }, nullptr));
}

// A host that closes the instance with the editor still open, while the
// editor's thread is in the middle of a press: the instance must not be
// destroyed under that thread, and the press's gesture ends at the host first.
TEST_F(X11EditorTest, ClosingTheInstanceWithTheEditorOpenWaitsForTheEditorsThread) {
  ASSERT_TRUE(OpenEditor());
  ASSERT_TRUE(WaitUntil([&] { return Shows(kBrightBLight, 0); }, nullptr));
  std::atomic<bool> inCallback{false};
  HostRecorder::Instance().OnBeginEdit([&] {
    inCallback = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a slow host
  });
  MoveTo(kMidAX, kMidAY);
  Button(1, true);
  ASSERT_TRUE(WaitUntil([&] { return inCallback.load(); }, nullptr)) << "the press never reached the host";
  Dispatch(vst2::effClose);
  effect_ = nullptr;
  EXPECT_EQ(HostRecorder::Instance().Count(vst2::audioMasterEndEdit, kMidAParam), 1)
      << "the instance was destroyed before the press's gesture ended at the host";
  XSync(display_, False);
  EXPECT_EQ(EditorChild(), 0u) << "the editor's window stayed after the instance closed";
  Button(1, false);
}

// This test program carries no images, so the editor finds none.
TEST_F(X11EditorTest, EditorWithoutItsImagesStillOpens) {
  PlugWithoutImages plug;
  EditorWindow& editor = plug.Editor();
  ASSERT_TRUE(editor.Open(reinterpret_cast<void*>(parent_)));
  editor_ = static_cast<Window>(reinterpret_cast<uintptr_t>(editor.NativeHandle()));
  ASSERT_NE(editor_, 0u);
  EXPECT_EQ(EditorChild(), editor_);
  EXPECT_TRUE(WaitUntil([&] { return AllPixels(kUncoveredColour, 200, 100); }, nullptr))
      << "the editor without images should show an even panel";
  editor.Close();
  XSync(display_, False);
  EXPECT_EQ(EditorChild(), 0u);
}

}  // namespace
