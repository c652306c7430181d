// A test host for a built plug-in's editor in a real X11 window: loads the
// library, creates and opens an instance, opens the editor through the
// dispatcher inside a window of its own, clicks and types with the XTest
// extension as a user would, and reads the screen back. It never calls the
// editor-idle opcode: the editor must live on its own. Skips when no display
// is set.
#pragma once

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/editor/window_test_support.h"

class X11EditorHost : public WindowTestFixture {
 protected:
  // libraryPath: the built plug-in; imageDir: the folder of its image files.
  X11EditorHost(const char* libraryPath, const char* imageDir) : WindowTestFixture(libraryPath, imageDir) {}

  void SetUp() override {
    WindowTestFixture::SetUp();
    if (IsSkipped()) return;
    const char* display = std::getenv("DISPLAY");
    // A busy test server turns connections away now and then; try again.
    for (int attempt = 0; attempt < 20 && !display_; ++attempt) {
      display_ = XOpenDisplay(nullptr);
      if (!display_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_NE(display_, nullptr) << "cannot open display " << display;
    int eventBase, errorBase, major, minor;
    ASSERT_TRUE(XTestQueryExtension(display_, &eventBase, &errorBase, &major, &minor))
        << "the X server has no XTest extension";
    ASSERT_TRUE(library_.Load(libraryPath_)) << library_.Error();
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

  // The editor's rectangle as the host asks for it, and the open editor's
  // window: exactly that size, shown.
  void ExpectEditorOfSize(int width, int height) {
    ASSERT_NO_FATAL_FAILURE(ExpectEditorRect(effect_, width, height));
    if (!editor_) return;
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display_, editor_, &attributes));
    EXPECT_EQ(attributes.width, width) << "the window must be exactly the editor's size";
    EXPECT_EQ(attributes.height, height);
    EXPECT_EQ(attributes.map_state, IsViewable);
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
    const std::vector<uint32_t> expected = Expected(spot, frame);
    return !expected.empty() && Capture(spot.left, spot.top, spot.width, spot.height) == expected;
  }

  // Moves the pointer to editor pixel x, y.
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
  // Moves the pointer to editor pixel x, y and presses (and releases) the button.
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

  vst2::Effect* effect_ = nullptr;
  Display* display_ = nullptr;
  Window parent_ = 0;
  Window editor_ = 0;
};
