// Tolvane's editor in a real X11 window: a test host loads Tolvane.so, opens
// the editor through the dispatcher inside a window of its own, clicks with
// the XTest extension as a user would, and reads the screen back.
#include <gtest/gtest.h>

#include "tests/editor/tolvane_panel_spots.h"
#include "tests/editor/x11_editor_host.h"

namespace {

class TolvaneX11EditorTest : public X11EditorHost {
 protected:
  TolvaneX11EditorTest() : X11EditorHost(TOLVANE_LIBRARY_PATH, TOLVANE_IMAGE_DIR) {}
};

// The boost push-button lights its light and the quality lever goes up, on
// screen and at the host; closed and opened again the editor still shows it.
TEST_F(TolvaneX11EditorTest, BoostAndQualitySwitchesWorkOnScreen) {
  ExpectEditorOfSize(800, 312);
  ASSERT_TRUE(OpenEditor()) << "the editor did not open a child of the host's window";
  ExpectEditorOfSize(800, 312);

  ASSERT_FALSE(Expected(kBoostButton, 0).empty()) << "cannot read the panel's images";
  EXPECT_TRUE(WaitUntil([&] { return Shows(kBoostButton, 0) && Shows(kOversamplingSwitch, 1); }, nullptr))
      << "the editor never painted the dark boost light and the quality lever down";
  EXPECT_FALSE(Shows(kBoostButton, 1)) << "the lit and the dark boost light must look different";

  Click(kBoostX, kBoostY);
  ExpectOneEditAtHost(kBoostParam, 1.0f, nullptr);
  EXPECT_EQ(Param(kBoostParam), 1.0f);
  EXPECT_TRUE(WaitUntil([&] { return Shows(kBoostButton, 1); }, nullptr))
      << "the screen does not show the boost light lit";

  HostRecorder::Instance().Clear();
  Click(kOversamplingX, kOversamplingY);
  ExpectOneEditAtHost(kOversamplingParam, 0.0f, nullptr);
  EXPECT_EQ(Param(kOversamplingParam), 0.0f);
  EXPECT_TRUE(WaitUntil([&] { return Shows(kOversamplingSwitch, 0); }, nullptr))
      << "the screen does not show the quality lever up";

  Dispatch(vst2::effEditClose);
  XSync(display_, False);
  EXPECT_EQ(EditorChild(), 0u) << "the editor's window stayed after the close";
  ASSERT_TRUE(OpenEditor());
  EXPECT_TRUE(WaitUntil([&] { return Shows(kBoostButton, 1) && Shows(kOversamplingSwitch, 0); }, nullptr))
      << "the reopened editor does not show the boost on and the higher quality";
  Click(kBoostX, kBoostY);
  EXPECT_TRUE(WaitUntil([&] { return Shows(kBoostButton, 0); }, nullptr)) << "the boost light stayed lit";
  EXPECT_EQ(Param(kBoostParam), 0.0f);
}

}  // namespace
