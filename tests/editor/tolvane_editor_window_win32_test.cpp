// Tolvane's editor in a real Win32 window (under Wine with a display): a test
// host loads Tolvane.dll, opens the editor through the dispatcher inside a
// window of its own, sends it the mouse messages a user's clicks make, and
// reads the window back.
#include <gtest/gtest.h>

#include "tests/editor/tolvane_panel_spots.h"
#include "tests/editor/win32_editor_host.h"

namespace {

class TolvaneWin32EditorTest : public Win32EditorHost {
 protected:
  TolvaneWin32EditorTest() : Win32EditorHost(TOLVANE_LIBRARY_PATH, TOLVANE_IMAGE_DIR) {}
};

// The boost push-button lights its light and the quality lever goes up, in
// the window and at the host; closed and opened again the editor still shows it.
TEST_F(TolvaneWin32EditorTest, BoostAndQualitySwitchesWorkInTheWindow) {
  HostedInstance host(entry_);
  ASSERT_NE(host.effect, nullptr);
  host.ExpectEditorOfSize(800, 312);
  ASSERT_TRUE(host.OpenEditor()) << "the editor did not open a child of the host's window";
  host.ExpectEditorOfSize(800, 312);

  ASSERT_FALSE(Expected(kBoostButton, 0).empty()) << "cannot read the panel's images";
  EXPECT_TRUE(WaitUntil([&] { return Shows(host.editor, kBoostButton, 0) &&
                                     Shows(host.editor, kOversamplingSwitch, 1); }, Pump))
      << "the editor never showed the dark boost light and the quality lever down";
  EXPECT_FALSE(Shows(host.editor, kBoostButton, 1)) << "the lit and the dark boost light must look different";

  Click(host.editor, kBoostX, kBoostY);
  ExpectOneEditAtHost(kBoostParam, 1.0f, Pump);
  EXPECT_EQ(host.Param(kBoostParam), 1.0f);
  EXPECT_TRUE(WaitUntil([&] { return Shows(host.editor, kBoostButton, 1); }, Pump))
      << "the window does not show the boost light lit";

  HostRecorder::Instance().Clear();
  Click(host.editor, kOversamplingX, kOversamplingY);
  ExpectOneEditAtHost(kOversamplingParam, 0.0f, Pump);
  EXPECT_EQ(host.Param(kOversamplingParam), 0.0f);
  EXPECT_TRUE(WaitUntil([&] { return Shows(host.editor, kOversamplingSwitch, 0); }, Pump))
      << "the window does not show the quality lever up";

  HWND first = host.editor;
  host.CloseEditor();
  EXPECT_FALSE(IsWindow(first)) << "the editor's window stayed after the close";
  ASSERT_TRUE(host.OpenEditor());
  EXPECT_TRUE(WaitUntil([&] { return Shows(host.editor, kBoostButton, 1) &&
                                     Shows(host.editor, kOversamplingSwitch, 0); }, Pump))
      << "the reopened editor does not show the boost on and the higher quality";
  Click(host.editor, kBoostX, kBoostY);
  EXPECT_TRUE(WaitUntil([&] { return Shows(host.editor, kBoostButton, 0); }, Pump)) << "the boost light stayed lit";
  EXPECT_EQ(host.Param(kBoostParam), 0.0f);
}

}  // namespace
