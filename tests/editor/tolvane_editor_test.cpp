// Tolvane's panel without a window: the instance is built by the platform's
// creation machinery and driven as a host drives it, the editor through the
// gestures its window would feed in. Writes a picture of the panel at its
// defaults (tolvane-panel.png beside the test program's build folder).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tolvane/editor_images.h"
#include "Tolvane/tolvane.h"
#include "tests/editor/panel_test_support.h"

using namespace tolvane;

// What the switches reach inside the plug-in.
struct TolvaneProbe {
  // Static functions that take the plug-in let the table of switch cases hold each one as a plain
  // function pointer.
  static int32_t Channel(const Tolvane& plug) { return plug.channel; }
  static int32_t Stereo(const Tolvane& plug) { return plug.stereo; }
  static int32_t Oversampling(const Tolvane& plug) { return plug.oversampling; }
  static int32_t Boost(const Tolvane& plug) { return plug.boost; }
  static int32_t ResetPending(const Tolvane& plug) { return plug.resetPending; }
};

namespace {

using Instance = PanelInstance<Tolvane>;

// The panel in index order: background, the three toggle switches, the nine
// knobs, the boost push-button.
const ControlRow kPanel[] = {
    {kBitmap, -1, kBackgroundImage.number, {0, 0, 800, 312}},
    {kSwitch, kChannel, kToggleImage.number, {89, 234, 117, 276}},
    {kSwitch, kMonoStereo, kToggleImage.number, {715, 234, 743, 276}},
    {kSwitch, kOversampling, kToggleImage.number, {675, 234, 703, 276}},
    {kKnob, kInput, kKnobImage.number, {124, 229, 165, 270}},
    {kKnob, kDrive, kKnobImage.number, {207, 229, 248, 270}},
    {kKnob, kLow, kKnobImage.number, {392, 229, 433, 270}},
    {kKnob, kMid, kKnobImage.number, {447, 229, 488, 270}},
    {kKnob, kHigh, kKnobImage.number, {502, 229, 543, 270}},
    {kKnob, kContour, kKnobImage.number, {337, 229, 378, 270}},
    {kKnob, kMaster, kKnobImage.number, {567, 229, 608, 270}},
    {kKnob, kMixSlp, kKnobImage.number, {272, 229, 313, 270}},
    {kKnob, kOutput, kKnobImage.number, {622, 229, 663, 270}},
    {kSwitch, kBoost, kBoostImage.number, {177, 229, 194, 259}},
};
// Must match the number of rows in kPanel: one background, three toggles, nine knobs and the boost
// button. Loops over the controls that take clicks start at 1 to leave out the background.
constexpr int kControlCount = 14;
constexpr int kBoostControl = 13;

// The frame each control shows at the parameters' defaults: every knob
// straight up, the "Mono/Stereo" and "Oversampling" levers down, the channel
// lever up and the boost light dark.
int DefaultFrame(int control) {
  // A knob strip has 151 frames, numbered 0 to 150, so the default 0.5 falls on frame 0.5 * 150 =
  // 75.
  if (kPanel[control].kind == kKnob) return 75;
  const int param = kPanel[control].param;
  // For a two-frame switch the frame number equals the parameter's value, so this is also the
  // default value: 1 for these two parameters and 0 for the others.
  return param == kMonoStereo || param == kOversampling ? 1 : 0;
}

// A point written as a rectangle of one pixel, so callers read left and top. The halves round
// down: the knob at 124, 229, 165, 270 gives 144, 249.
PixelRect Centre(const PixelRect& r) {
  const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  return PixelRect(x, y, x + 1, y + 1);
}

TEST(TolvaneEditorTest, PanelHoldsItsControlsInIndexOrder) {
  Instance host;
  ASSERT_NE(host.effect, nullptr);
  EditorView& editor = host.Editor();
  // A failed ASSERT leaves only the helper it stands in. This wrapper ends the test as well, so
  // the lookups by index below never run on a panel with the wrong number of controls.
  ASSERT_NO_FATAL_FAILURE(ExpectPanelHolds(*host.effect, editor, kPanel));
  const BitmapStrip& knob = *StripOf(*editor.GetControl(4));
  // Comparing the pointers shows that the image is shared, which equal pixels would not. Control 4
  // is the first knob and 5 to 12 are the other eight.
  for (int i = 5; i <= 12; ++i)
    EXPECT_EQ(StripOf(*editor.GetControl(i))->image, knob.image) << "the nine knobs share one strip";
  EXPECT_EQ(StripOf(*editor.GetControl(2))->image, StripOf(*editor.GetControl(1))->image);
  EXPECT_EQ(StripOf(*editor.GetControl(3))->image, StripOf(*editor.GetControl(1))->image);
}

TEST(TolvaneEditorTest, StartsAtTheParameterDefaults) {
  Instance host;
  EditorView& editor = host.Editor();
  for (int i = 1; i < kControlCount; ++i) {
    SCOPED_TRACE("control " + std::to_string(i) + ", parameter " + std::to_string(kPanel[i].param));
    EXPECT_EQ(host.Frame(i), DefaultFrame(i));
    // Controls hold normalized values, so every knob expects 0.5 here, even "Input", whose real
    // default is 1.0 in a range of 2.0.
    const double normalizedDefault = kPanel[i].kind == kKnob ? 0.5 : DefaultFrame(i);
    EXPECT_TRUE(editor.GetControl(i)->HasDefaultValue());
    EXPECT_EQ(editor.GetControl(i)->DefaultValue(), normalizedDefault)
        << "a double-click should return to the parameter's default";
  }

  // This call has to come before the comparisons, because it fills the back buffer they read.
  ASSERT_EQ(editor.Redraw().size(), 1u) << "the first redraw composes the whole panel";
  const std::vector<uint32_t> expected = ExpectedPanel(editor);
  for (int i = 0; i < kControlCount; ++i) {
    // Counting for each control separately names the one that is wrong.
    EXPECT_EQ(Mismatches(editor, expected, kPanel[i].rect), 0)
        << "control " << i << " is not its strip's frame laid over what lies beneath";
  }
  EXPECT_EQ(Mismatches(editor, expected, PixelRect(0, 0, 800, 312)), 0);
  // The path is relative, so the picture lands in the directory the test is run from.
  const std::string path = "tolvane-panel.png";
  EXPECT_TRUE(WritePng(editor.BackBuffer(), path)) << "could not write " << path;
}

// No two controls overlap: every press inside a control goes to it, and a
// press between controls goes to the background, which does nothing with it.
TEST(TolvaneEditorTest, EveryPressGoesToTheOneControlUnderIt) {
  Instance host;
  EditorView& editor = host.Editor();
  // The background is left out because it lies under every other control.
  for (int i = 1; i < kControlCount; ++i)
    for (int j = i + 1; j < kControlCount; ++j)
      EXPECT_TRUE(kPanel[i].rect.Intersect(kPanel[j].rect).Empty()) << "controls " << i << " and " << j;

  for (int i = 1; i < kControlCount; ++i) {
    SCOPED_TRACE("control " + std::to_string(i));
    const PixelRect r = kPanel[i].rect;
    const PixelRect c = Centre(r);
    struct Point {
      int x, y;
    };
    // Rectangles exclude their right and bottom edges, so the last pixel inside is one less. The
    // channel switch at 89, 234, 117, 276 takes a press at 116, 275, while x = 117 is already
    // outside.
    for (const Point& p : {Point{r.left, r.top}, Point{r.right - 1, r.top}, Point{r.left, r.bottom - 1},
                           Point{r.right - 1, r.bottom - 1}, Point{c.left, c.top}}) {
      EXPECT_EQ(editor.ControlAt(p.x, p.y), i) << "press at " << p.x << ", " << p.y;
    }
    // Outside the control the answer is 0 and not "no control", because the background covers the
    // whole panel.
    EXPECT_EQ(editor.ControlAt(r.left - 1, c.top), 0) << "just left of it";
    EXPECT_EQ(editor.ControlAt(r.right, c.top), 0) << "just right of it";
    EXPECT_EQ(editor.ControlAt(c.left, r.bottom), 0) << "just below it";
  }

  // The first redraw uses up the initial painting, so the empty redraw expected at the end can
  // speak only for the presses. The event list is shared by all tests in the program and has to be
  // emptied too.
  editor.Redraw();
  const std::vector<uint32_t> before = editor.BackBuffer().pixels;
  hostEvents.clear();
  struct Case {
    const char* what;
    int x, y;
  };
  const Case cases[] = {
      {"between the boost push-button and \"Drive\"", 200, 240},
      {"between the channel switch and \"Input\"", 120, 250},
      {"above the knobs", 400, 100},
      {"between \"Oversampling\" and \"Mono/Stereo\"", 709, 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(editor.ControlAt(c.x, c.y), 0);
    Click(editor, c.x, c.y);
    // The last argument marks the press as the second of a double-click, which on a knob or switch
    // would restore the default.
    editor.OnMouseDown(c.x, c.y, MouseButton::kLeft, {}, true);
    editor.OnMouseUp(c.x, c.y, MouseButton::kLeft, {});
    editor.OnMouseWheel(c.x, c.y, 1, {});
    editor.OnMouseDown(c.x, c.y, MouseButton::kRight, {}, false);
    EXPECT_FALSE(editor.TextEntryOpen()) << "the background opened a text box";
  }
  EXPECT_TRUE(hostEvents.empty()) << "presses on the background reached the host";
  for (int i = 1; i < kControlCount; ++i) EXPECT_EQ(host.Frame(i), DefaultFrame(i)) << "control " << i;
  // An empty list means that no control asked to be painted again, and the comparison after it
  // confirms that the pixels stayed the same.
  EXPECT_TRUE(editor.Redraw().empty()) << "presses on the background changed what the panel shows";
  EXPECT_EQ(editor.BackBuffer().pixels, before);
}

// Each switch, clicked twice from its default: the parameter toggles, the host
// sees one complete edit each time, the plug-in's hook derives its field, the
// switch shows its new frame, and the second click brings back the panel of
// the start, pixel for pixel.
TEST(TolvaneEditorTest, ClicksOnEachSwitchToggleItsParameterAndTellTheHost) {
  struct Case {
    const char* what;
    int control;
    int param;
    // Reads the value the plug-in derived from the parameter, which may run the other way:
    // "Mono/Stereo" starts at 1 with the field at 0, and the first click makes them 0 and 1.
    int32_t (*field)(const Tolvane&);
    int32_t afterFirst;  // the derived field after the first click
    int32_t afterSecond;
  };
  const Case cases[] = {
      {"\"Channel\" from channel 0 to the high-gain channel and back", 1, kChannel, &TolvaneProbe::Channel,
       1, 0},
      {"\"Mono/Stereo\" from mono to stereo and back", 2, kMonoStereo, &TolvaneProbe::Stereo, 1, 0},
      {"\"Oversampling\" from the lower quality (4x at 44100 Hz) to the higher (8x) and back", 3,
       kOversampling, &TolvaneProbe::Oversampling, 8, 4},
      {"\"Boost\" on and off again", kBoostControl, kBoost, &TolvaneProbe::Boost, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new instance for each case puts all parameters back at their defaults, which the check of
    // the untouched controls relies on.
    Instance host;
    EditorView& editor = host.Editor();
    editor.Redraw();
    const std::vector<uint32_t> start = editor.BackBuffer().pixels;
    const double initial = host.Value(c.param);
    const PixelRect at = Centre(kPanel[c.control].rect);
    for (int click = 1; click <= 2; ++click) {
      SCOPED_TRACE(click == 1 ? "first click" : "second click");
      // A switch holds 0 or 1, so 1.0 - initial is its other state. "Oversampling" goes from 1 to
      // 0 and back to 1, while its derived factor goes from 4 to 8 and back to 4.
      const double expected = click == 1 ? 1.0 - initial : initial;
      // Emptied before each click because ExpectOneEdit demands exactly three events.
      hostEvents.clear();
      Click(editor, at.left, at.top);
      EXPECT_EQ(host.Value(c.param), expected) << "the parameter did not toggle";
      ExpectOneEdit(c.param, static_cast<float>(expected));
      EXPECT_EQ(c.field(*host.plug), click == 1 ? c.afterFirst : c.afterSecond)
          << "the plug-in did not take the new value";
      EXPECT_EQ(host.Frame(c.control), static_cast<int>(expected)) << "the switch shows the other state";
      for (int i = 1; i < kControlCount; ++i) {
        if (i == c.control) continue;
        EXPECT_EQ(host.Frame(i), DefaultFrame(i)) << "control " << i << " moved";
      }
      // The redraw must come first, since the comparison after it reads the back buffer that the
      // redraw updates.
      EXPECT_FALSE(editor.Redraw().empty());
      EXPECT_EQ(Mismatches(editor, ExpectedPanel(editor), PixelRect(0, 0, 800, 312)), 0);
    }
    EXPECT_EQ(editor.BackBuffer().pixels, start) << "two clicks should bring back the starting panel";
    if (c.param == kOversampling) {
      // The factor is back at its starting value by now, yet the flag stays set, because the test
      // runs no audio that could carry out the reset.
      EXPECT_EQ(TolvaneProbe::ResetPending(*host.plug), 1) << "a new factor waits for the next frame's reset";
    }
  }
}

// The boost light lights inside the push-button's rectangle and nowhere else.
TEST(TolvaneEditorTest, BoostPushButtonLightsItsLight) {
  Instance host;
  EditorView& editor = host.Editor();
  editor.Redraw();
  const std::vector<uint32_t> dark = editor.BackBuffer().pixels;
  const PixelRect button = kPanel[kBoostControl].rect;

  Click(editor, 185, 250);
  EXPECT_EQ(host.Value(kBoost), 1.0) << "a click on the push-button should switch the boost on";
  // A rectangle equals its intersection with the button only if it lies wholly inside it. This one
  // call to Redraw also paints the lit state that the pixel scan below reads.
  for (const PixelRect& r : editor.Redraw())
    EXPECT_EQ(r.Intersect(button), r) << "a redraw reached outside the boost push-button";
  int changed = 0;
  for (int y = 0; y < 312; ++y) {
    for (int x = 0; x < 800; ++x) {
      // The buffer is stored row by row, 800 pixels to a row.
      const size_t i = static_cast<size_t>(y) * 800 + x;
      if (editor.BackBuffer().pixels[i] == dark[i]) continue;
      ++changed;
      EXPECT_TRUE(button.Contains(x, y)) << "pixel " << x << ", " << y << " changed outside the button";
    }
  }
  // Without this, a click that changed nothing on the panel would pass the scan above.
  EXPECT_GT(changed, 0) << "the lit light looks like the dark one";

  Click(editor, 185, 250);
  EXPECT_EQ(host.Value(kBoost), 0.0) << "a second click should switch the boost off";
  editor.Redraw();
  EXPECT_EQ(editor.BackBuffer().pixels, dark) << "the light did not go dark again";
}

// A drag of one knob height (41 pixels) upwards raises the knob's own
// parameter by a quarter of its range and nothing else; a double-click
// returns it to its default.
TEST(TolvaneEditorTest, EachKnobDragsItsOwnParameter) {
  Instance host;
  EditorView& editor = host.Editor();
  for (int control = 4; control <= 12; ++control) {
    const int param = kPanel[control].param;
    SCOPED_TRACE("knob " + std::to_string(control) + ", parameter " + std::to_string(param));
    // "Input" runs from 0 to 2 and the other knobs from 0 to 1, so the same drag ends at 1.5 for
    // "Input" and at 0.75 for the rest.
    const double range = param == kInput ? 2.0 : 1.0;
    const PixelRect at = Centre(kPanel[control].rect);
    std::vector<double> before(kParamCount);
    // All parameters are recorded, the switches' included, so that a knob tied to the wrong one
    // shows up.
    for (int p = 0; p < kParamCount; ++p) before[p] = host.Value(p);

    editor.OnMouseDown(at.left, at.top, MouseButton::kLeft, {}, false);
    editor.OnMouseMove(at.left, at.top - 20, {});
    // With a gearing of 4.0, 41 pixels on a knob 41 pixels high move the value by 41 / (41 * 4) =
    // 0.25, from 0.5 to 0.75. The release at the same point adds nothing.
    editor.OnMouseMove(at.left, at.top - 41, {});
    editor.OnMouseUp(at.left, at.top - 41, MouseButton::kLeft, {});
    EXPECT_NEAR(host.Value(param), 0.75 * range, 1e-9);
    // 0.75 * 150 = 112.5, which rounds up to frame 113.
    EXPECT_EQ(host.Frame(control), 113);
    for (int p = 0; p < kParamCount; ++p) {
      if (p == param) continue;
      EXPECT_EQ(host.Value(p), before[p]) << "parameter " << p << " moved too";
    }

    editor.OnMouseDown(at.left, at.top, MouseButton::kLeft, {}, false);
    editor.OnMouseUp(at.left, at.top, MouseButton::kLeft, {});
    // A window reports a double-click as an ordinary press and release followed by a press marked
    // as double. Returning to the default also leaves the shared instance ready for the next knob.
    editor.OnMouseDown(at.left, at.top, MouseButton::kLeft, {}, true);
    editor.OnMouseUp(at.left, at.top, MouseButton::kLeft, {});
    EXPECT_EQ(host.Value(param), 0.5 * range) << "a double-click should return to the default";
    EXPECT_EQ(host.Frame(control), 75);
  }
}

TEST(TolvaneEditorTest, SecondInstanceDecodesNoImageAgain) {
  Instance first;
  // Taken after the first instance is built and compared as a difference, because earlier tests in
  // the same program may already have decoded images.
  const int decoded = ImageDecodeCount();
  Instance second;
  EXPECT_EQ(ImageDecodeCount(), decoded) << "the second instance decoded images again";
  // Stops the test before the loop would look up controls that do not exist.
  ASSERT_EQ(second.Editor().ControlCount(), kControlCount);
  for (int i = 0; i < kControlCount; ++i)
    EXPECT_EQ(StripOf(*second.Editor().GetControl(i))->image, StripOf(*first.Editor().GetControl(i))->image);
}

}  // namespace
