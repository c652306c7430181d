// The Linux build's editor in a real X11 window: a test host loads Varnok.so,
// opens the editor through the dispatcher inside a window of its own, clicks
// with the XTest extension as a user would, and reads the screen back. The
// host never calls the editor-idle opcode: the editor must live on its own.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "tests/editor/x11_editor_host.h"

namespace {

class X11EditorTest : public X11EditorHost {
 protected:
  X11EditorTest() : X11EditorHost(VARNOK_LIBRARY_PATH, VARNOK_IMAGE_DIR) {}
};

TEST_F(X11EditorTest, ClickOnBrightBSwitchesParameterAndLightOnScreen) {
  ExpectEditorOfSize(800, 312);
  EXPECT_EQ(Dispatch(vst2::effEditOpen, 0, 0, nullptr), 0) << "a null parent window opens nothing";
  ASSERT_TRUE(OpenEditor()) << "the editor did not open a child of the host's window";
  ExpectEditorOfSize(800, 312);

  ASSERT_FALSE(Expected(kBrightBLight, 0).empty()) << "cannot read the panel's images";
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
// the begin edit of a press) when the host closes the editor and opens it
// again. Neither may wait for that thread, which may be waiting for the
// instance mutex they hold or, as here, for the host's user-interface thread.
// Once the thread is free, the press's gesture ends at the host and the
// editor opened again comes alive.
TEST_F(X11EditorTest, ClosingAndOpeningAgainWhileTheEditorThreadIsInThePlugInWaitForNeither) {
  ASSERT_TRUE(OpenEditor());
  ASSERT_TRUE(WaitUntil([&] { return Shows(kBrightBLight, 0); }, nullptr));
  std::mutex lock;
  std::condition_variable changed;
  bool inCallback = false;
  bool released = false;
  HostRecorder::Instance().OnBeginEdit([&] {
    std::unique_lock<std::mutex> guard(lock);
    inCallback = true;
    changed.notify_all();
    changed.wait_for(guard, std::chrono::seconds(3), [&] { return released; });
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
  XSync(display_, False);
  EXPECT_EQ(EditorChild(), 0u) << "the editor's window stayed after the close";
  const bool reopened = OpenEditor();
  const auto took = std::chrono::steady_clock::now() - start;
  {
    std::lock_guard<std::mutex> guard(lock);
    released = true;
  }
  changed.notify_all();
  EXPECT_TRUE(reopened) << "the editor did not open again while its thread was in the plug-in";
  EXPECT_LT(took, std::chrono::seconds(2)) << "closing or opening again waited for the editor's thread";
  EXPECT_TRUE(WaitUntil([&] { return HostRecorder::Instance().Count(vst2::audioMasterEndEdit, kMidAParam) == 1; },
                        nullptr))
      << "the press's edit gesture stayed open at the host";
  Button(1, false);
  HostRecorder::Instance().OnBeginEdit(nullptr);
  EXPECT_TRUE(WaitUntil([&] { return Shows(kBrightBLight, 0); }, nullptr))
      << "the editor opened again never painted";
  Click(618, 197);
  EXPECT_TRUE(WaitUntil([&] { return Shows(kBrightBLight, 1); }, nullptr))
      << "the editor opened again does not take clicks";
}

// Closed and at once opened again, many times over, then opened while open:
// one editor window is left, and it paints and takes clicks.
TEST_F(X11EditorTest, OpenedAgainRightAfterEachCloseTheEditorStillWorks) {
  ASSERT_TRUE(OpenEditor());
  for (int cycle = 0; cycle < 20; ++cycle) {
    Dispatch(vst2::effEditClose);
    ASSERT_TRUE(OpenEditor()) << "no single editor window after reopening " << cycle + 1 << " times";
  }
  ASSERT_TRUE(OpenEditor()) << "opening the open editor left no single editor window";
  EXPECT_TRUE(WaitUntil([&] { return Shows(kBrightBLight, 0); }, nullptr))
      << "the editor opened again never painted";
  Click(618, 197);
  EXPECT_TRUE(WaitUntil([&] { return Shows(kBrightBLight, 1); }, nullptr))
      << "the editor opened again does not show its click";
  EXPECT_EQ(Param(kBrightBParam), 1.0f);
  EXPECT_EQ(HostRecorder::Instance().Count(vst2::audioMasterBeginEdit, kBrightBParam), 1);
}

// A host closes the instance while the editor's thread is in the middle of a
// press, in a slow host callback: with the editor still open, or right after
// closing it. The instance must not be destroyed under that thread, and the
// press's gesture ends at the host first.
struct ShutdownCase {
  const char* what;
  bool closeEditorFirst;
};
const ShutdownCase kShutdownCases[] = {
    {"the instance closed with the editor open", false},
    {"the instance closed right after the editor", true},
};

class X11EditorShutdownTest : public X11EditorTest, public ::testing::WithParamInterface<ShutdownCase> {};

TEST_P(X11EditorShutdownTest, ClosingTheInstanceWaitsForTheEditorsThread) {
  SCOPED_TRACE(GetParam().what);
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
  if (GetParam().closeEditorFirst) Dispatch(vst2::effEditClose);
  Dispatch(vst2::effClose);
  effect_ = nullptr;
  EXPECT_EQ(HostRecorder::Instance().Count(vst2::audioMasterEndEdit, kMidAParam), 1)
      << "the instance was destroyed before the press's gesture ended at the host";
  XSync(display_, False);
  EXPECT_EQ(EditorChild(), 0u) << "the editor's window stayed after the instance closed";
  Button(1, false);
}

INSTANTIATE_TEST_SUITE_P(Shutdown, X11EditorShutdownTest, ::testing::ValuesIn(kShutdownCases),
                         [](const ::testing::TestParamInfo<ShutdownCase>& info) {
                           return info.param.closeEditorFirst ? "RightAfterTheEditor" : "WithTheEditorOpen";
                         });

// This test program carries no images, so the editor finds none.
TEST_F(X11EditorTest, EditorWithoutItsImagesStillOpens) {
  PlugWithoutImages plug;
  EditorWindow& editor = plug.Editor();
  ASSERT_TRUE(plug.OpenEditor(reinterpret_cast<void*>(parent_)));
  editor_ = static_cast<Window>(reinterpret_cast<uintptr_t>(editor.NativeHandle()));
  ASSERT_NE(editor_, 0u);
  EXPECT_EQ(EditorChild(), editor_);
  EXPECT_TRUE(WaitUntil([&] { return AllPixels(kUncoveredColour, 200, 100); }, nullptr))
      << "the editor without images should show an even panel";
  plug.CloseEditor();
  XSync(display_, False);
  EXPECT_EQ(EditorChild(), 0u);
}

}  // namespace
