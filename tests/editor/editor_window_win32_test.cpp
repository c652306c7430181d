// The Windows build's editor in a real Win32 window (under Wine with a
// display): a test host loads Varnok.dll, opens the editor through the
// dispatcher inside a window of its own, sends it the mouse messages a user's
// clicks make, and reads the window back.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/editor/win32_editor_host.h"

namespace {

// Both paths are compile-time definitions: the library to load, and the folder with the images
// that the expected pictures come from.
class Win32EditorTest : public Win32EditorHost {
 protected:
  Win32EditorTest() : Win32EditorHost(VARNOK_LIBRARY_PATH, VARNOK_IMAGE_DIR) {}
};

TEST_F(Win32EditorTest, ClickOnBrightBSwitchesParameterAndLightInTheWindow) {
  HostedInstance host(entry_);
  ASSERT_NE(host.effect, nullptr);
  // The size is asked for once with no editor open and again after opening, and both answers must
  // agree, since a host may size its window before it opens the editor.
  host.ExpectEditorOfSize(800, 312);
  EXPECT_EQ(host.Dispatch(vst2::effEditOpen, 0, 0, nullptr), 0) << "a null parent window opens nothing";
  ASSERT_TRUE(host.OpenEditor()) << "the editor did not open a child of the host's window";
  host.ExpectEditorOfSize(800, 312);

  // An empty expectation would leave the later picture comparisons without meaning, so the test
  // stops here.
  ASSERT_FALSE(Expected(kBrightBLight, 0).empty()) << "cannot read the panel's images";
  EXPECT_TRUE(WaitUntil([&] { return Shows(host.editor, kBrightBLight, 0); }, Pump))
      << "the editor never showed the dark light";
  // If both frames of the light looked alike, the later check for a lit light would pass without
  // any click.
  EXPECT_FALSE(Shows(host.editor, kBrightBLight, 1)) << "the lit and the dark light must look different";

  Click(host.editor, 618, 197);
  EXPECT_TRUE(WaitUntil([&] { return HostRecorder::Instance().SawAutomation(kBrightBParam, 1.0f); }, Pump))
      << "the host was not told of the click on \"Bright B\"";
  EXPECT_EQ(host.Param(kBrightBParam), 1.0f);
  EXPECT_EQ(HostRecorder::Instance().Count(vst2::audioMasterBeginEdit, kBrightBParam), 1);
  EXPECT_EQ(HostRecorder::Instance().Count(vst2::audioMasterEndEdit, kBrightBParam), 1);
  // One click has to repaint two places, the light and the button, and both must show frame 1 at
  // the same moment.
  EXPECT_TRUE(WaitUntil([&] { return Shows(host.editor, kBrightBLight, 1) && Shows(host.editor, kBrightBButton, 1); },
                        Pump))
      << "the window does not show the lit light and the pressed button";

  // Closed and opened again: the same controls, still showing the state.
  HWND first = host.editor;
  // The old handle was copied first because IsWindow must ask about the closed window, and
  // reopening gives host.editor a new value.
  host.CloseEditor();
  EXPECT_FALSE(IsWindow(first)) << "the editor's window stayed after the close";
  ASSERT_TRUE(host.OpenEditor());
  EXPECT_TRUE(WaitUntil([&] { return Shows(host.editor, kBrightBLight, 1); }, Pump));
  // The parameter is still 1 from the first click, so this click takes it back to 0. That works
  // only if the value outlives the window.
  Click(host.editor, 618, 197);
  EXPECT_TRUE(WaitUntil([&] { return Shows(host.editor, kBrightBLight, 0); }, Pump));
  EXPECT_EQ(host.Param(kBrightBParam), 0.0f);

  // The parameter is 0 here and no mouse message follows, so a lit light can come only from the
  // host's own write.
  host.effect->setParameter(host.effect, kBrightBParam, 1.0f);
  EXPECT_TRUE(WaitUntil([&] { return Shows(host.editor, kBrightBLight, 1); }, Pump))
      << "a host's set-parameter did not reach the window";
}

TEST_F(Win32EditorTest, WindowClassLivesWhileAnEditorIsOpen) {
  // Win32 keeps a window class under its name and the module that registered it, so the lookup
  // needs the library's handle and not the test program's.
  HINSTANCE module = static_cast<HINSTANCE>(library_.NativeHandle());
  HostedInstance first(entry_);
  HostedInstance second(entry_);
  // Creating instances registers nothing. The class has to appear with the first open editor and
  // go with the last.
  EXPECT_FALSE(ClassRegistered(module));
  ASSERT_TRUE(first.OpenEditor());
  ASSERT_TRUE(second.OpenEditor());
  EXPECT_TRUE(ClassRegistered(module));
  first.CloseEditor();
  EXPECT_TRUE(ClassRegistered(module)) << "the class went while the second editor was open";
  EXPECT_TRUE(IsWindow(second.editor));
  second.CloseEditor();
  EXPECT_FALSE(ClassRegistered(module)) << "the class stayed after the last editor closed";
  ASSERT_TRUE(first.OpenEditor()) << "the class could not be registered again";
}

// Closed and at once opened again, many times over, then opened while open:
// one editor window is left, it takes clicks, and once it closes no window of
// the editor's class is left, nor the class.
TEST_F(Win32EditorTest, OpenedAgainRightAfterEachCloseTheEditorStillWorks) {
  HINSTANCE module = static_cast<HINSTANCE>(library_.NativeHandle());
  HostedInstance host(entry_);
  ASSERT_TRUE(host.OpenEditor());
  // Each pass closes through the dispatcher and opens again with nothing in between. With the
  // first open this makes 21 opens and 20 closes.
  for (int cycle = 0; cycle < 20; ++cycle) {
    host.Dispatch(vst2::effEditClose);
    ASSERT_TRUE(host.OpenEditor()) << "the editor did not open again right after close " << cycle + 1;
  }
  ASSERT_TRUE(host.OpenEditor()) << "opening the open editor failed";
  // Passing the last window found makes FindWindowExW continue after it, so the loop walks the
  // parent's direct children of the editor's class until it gets null.
  auto editorWindows = [&] {
    int count = 0;
    for (HWND w = FindWindowExW(host.parent, nullptr, kEditorClass, nullptr); w;
         w = FindWindowExW(host.parent, w, kEditorClass, nullptr))
      ++count;
    return count;
  };
  EXPECT_EQ(editorWindows(), 1) << "closed editors' windows stayed in the host's window";
  Click(host.editor, 618, 197);
  EXPECT_TRUE(WaitUntil([&] { return Shows(host.editor, kBrightBLight, 1); }, Pump))
      << "the editor opened again does not show its click";
  EXPECT_EQ(host.Param(kBrightBParam), 1.0f);
  // There have been 22 opens and 20 closes by now, because the open at the end met an open editor.
  // This single close must still leave neither a window nor the class.
  host.CloseEditor();
  EXPECT_EQ(editorWindows(), 0);
  EXPECT_FALSE(ClassRegistered(module)) << "windows made for opening kept the class registered";
}

TEST_F(Win32EditorTest, DragWheelDoubleClickTextAndClosingDuringADrag) {
  HostedInstance host(entry_);
  ASSERT_TRUE(host.OpenEditor());
  HWND editor = host.editor;
  const LPARAM at = MAKELPARAM(kMidAX, kMidAY);

  PostMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, at);
  // The last move is 62 pixels above the press, one knob height, which adds 0.25 to the default
  // 0.5. The release comes at the same point and so adds no movement. Four moves still make one
  // begin edit and one end edit.
  for (int dy : {10, 25, 40, 62}) PostMessageW(editor, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(kMidAX, kMidAY - dy));
  PostMessageW(editor, WM_LBUTTONUP, 0, MAKELPARAM(kMidAX, kMidAY - 62));
  Pump();
  EXPECT_NEAR(host.Param(kMidAParam), 0.75f, 1e-6) << "one knob height of drag should raise \"Mid A\" by a quarter";
  EXPECT_EQ(HostRecorder::Instance().Count(vst2::audioMasterBeginEdit, kMidAParam), 1);
  EXPECT_EQ(HostRecorder::Instance().Count(vst2::audioMasterEndEdit, kMidAParam), 1);

  POINT screen = {kMidAX, kMidAY};
  // Wheel messages carry screen coordinates, whereas button and move messages carry client
  // coordinates, so the point is converted first.
  ClientToScreen(editor, &screen);
  PostMessageW(editor, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
  Pump();
  EXPECT_NEAR(host.Param(kMidAParam), 0.76f, 1e-6) << "a wheel notch should raise 0.01";
  // Each message carries half of WHEEL_DELTA. The editor has to keep the first half until the
  // second completes a notch, which takes 0.76 to 0.77.
  for (int half = 0; half < 2; ++half)
    PostMessageW(editor, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA / 2), MAKELPARAM(screen.x, screen.y));
  Pump();
  EXPECT_NEAR(host.Param(kMidAParam), 0.77f, 1e-6) << "two half notches of a fine wheel make one";

  PostMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(editor, WM_LBUTTONUP, 0, at);
  // Windows sends the second press of a double-click as WM_LBUTTONDBLCLK in place of a second
  // WM_LBUTTONDOWN, so the sequence is down, up, double-click, up.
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
  // The key goes to the text box and not to the editor, as it would with the keyboard focus in the
  // box.
  PostMessageW(box, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_TRUE(WaitUntil([&] { return std::abs(host.Param(kMidAParam) - 0.3f) < 1e-6f; }, Pump))
      << "the typed 0.3 did not reach \"Mid A\"";
  EXPECT_EQ(FindWindowExA(editor, nullptr, "EDIT", nullptr), nullptr) << "Enter should close the box";

  PostMessageW(editor, WM_RBUTTONDOWN, MK_RBUTTON, at);
  Pump();
  // The first box is gone, so the new one must be looked up again.
  box = FindWindowExA(editor, nullptr, "EDIT", nullptr);
  ASSERT_NE(box, nullptr);
  SetWindowTextA(box, "0.9");
  PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 0);
  Pump();
  EXPECT_EQ(FindWindowExA(editor, nullptr, "EDIT", nullptr), nullptr) << "Escape should close the box";
  EXPECT_NEAR(host.Param(kMidAParam), 0.3f, 1e-6) << "Escape should change nothing";

  // The earlier gestures have already recorded edits of this parameter, so the counts of 1 below
  // need an empty record.
  HostRecorder::Instance().Clear();
  PostMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(editor, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(kMidAX, kMidAY - 20));
  Pump();
  ASSERT_EQ(HostRecorder::Instance().Count(vst2::audioMasterBeginEdit, kMidAParam), 1);
  // No button release was posted, so the end edit can come only from closing the editor.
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
  // The instance is closed without closing the editor first and with the button still down. The
  // pointer is then cleared because the effect must not be used after effClose.
  host.Dispatch(vst2::effClose);
  host.effect = nullptr;
  EXPECT_FALSE(IsWindow(window)) << "the editor's window stayed after the instance closed";
  EXPECT_FALSE(ClassRegistered(module));
  EXPECT_EQ(HostRecorder::Instance().Count(vst2::audioMasterEndEdit, kMidAParam), 1)
      << "the press's gesture stayed open at the host";
}

// This test program carries no images, so the editor finds none.
TEST_F(Win32EditorTest, EditorWithoutItsImagesStillOpens) {
  // This instance serves only for its parent window. The editor under test belongs to the plug
  // built inside the test program and is opened directly, without the dispatcher.
  HostedInstance host(entry_);
  PlugWithoutImages plug;
  EditorWindow& editor = plug.Editor();
  ASSERT_TRUE(plug.OpenEditor(host.parent));
  HWND window = static_cast<HWND>(editor.NativeHandle());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(GetParent(window), host.parent);
  const std::vector<uint32_t> shown = Capture(window, 0, 0, 200, 100);
  // The size is checked first because all_of is true for an empty range, so a failed capture would
  // otherwise pass as an even panel.
  ASSERT_EQ(shown.size(), 200u * 100u);
  EXPECT_TRUE(std::all_of(shown.begin(), shown.end(), [](uint32_t p) { return p == kUncoveredColour; }))
      << "the editor without images should show an even panel";
  plug.CloseEditor();
  EXPECT_FALSE(IsWindow(window));
}

}  // namespace
