// Varnok's panel without a window: the instance is built by the platform's
// creation machinery and driven as a host drives it, the editor through the
// gestures its window would feed in. Writes a picture of the panel at its
// defaults (varnok-panel.png beside the test program's build folder).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Varnok/editor_images.h"
#include "Varnok/varnok.h"
#include "tests/editor/panel_test_support.h"

using namespace varnok;

// Gives the tests the plug-in's own ledControls array by pointer, with no copy and no length;
// callers must keep the slot within 0 to 10 themselves.
struct VarnokProbe {
  static const int32_t* LedControls(const Varnok& plug) { return plug.ledControls; }
};

namespace {

using Instance = PanelInstance<Varnok>;

// The panel in index order.
const ControlRow kPanel[] = {
    {kBitmap, -1, kBackgroundImage.number, {0, 0, 800, 312}},
    {kKnob, 0, kKnobImage.number, {49, 185, 111, 247}},
    {kKnob, 4, kKnobImage.number, {192, 215, 254, 277}},
    {kKnob, 5, kKnobImage.number, {320, 215, 382, 277}},
    {kKnob, 6, kKnobImage.number, {373, 215, 435, 277}},
    {kKnob, 7, kKnobImage.number, {426, 215, 488, 277}},
    {kKnob, 8, kKnobImage.number, {479, 215, 541, 277}},
    {kKnob, 12, kKnobImage.number, {192, 153, 254, 215}},
    {kKnob, 13, kKnobImage.number, {320, 153, 382, 215}},
    {kKnob, 14, kKnobImage.number, {373, 153, 435, 215}},
    {kKnob, 15, kKnobImage.number, {426, 153, 488, 215}},
    {kKnob, 16, kKnobImage.number, {479, 153, 541, 215}},
    {kKnob, 20, kKnobImage.number, {632, 185, 694, 247}},
    {kBitmap, -1, kChannelLightImage.number, {162, 184, 178, 246}},
    {kBitmap, -1, kModeLightImage.number, {268, 231, 284, 263}},
    {kBitmap, -1, kModeLightImage.number, {268, 169, 284, 201}},
    {kBitmap, -1, kRedLightImage.number, {547, 245, 563, 261}},
    {kBitmap, -1, kRedLightImage.number, {579, 245, 595, 261}},
    {kBitmap, -1, kRedLightImage.number, {611, 245, 627, 261}},
    {kBitmap, -1, kRedLightImage.number, {547, 168, 563, 184}},
    {kBitmap, -1, kRedLightImage.number, {579, 168, 595, 184}},
    {kBitmap, -1, kRedLightImage.number, {611, 168, 627, 184}},
    {kSwitch, 1, kButtonImage.number, {162, 208, 177, 226}},
    {kSwitch, 2, kButtonImage.number, {253, 238, 268, 256}},
    {kSwitch, 9, kButtonImage.number, {547, 228, 562, 246}},
    {kSwitch, 10, kButtonImage.number, {579, 228, 594, 246}},
    {kSwitch, 11, kButtonImage.number, {611, 228, 626, 246}},
    {kSwitch, 3, kButtonImage.number, {253, 176, 268, 194}},
    {kSwitch, 17, kButtonImage.number, {547, 188, 562, 206}},
    {kSwitch, 18, kButtonImage.number, {579, 188, 594, 206}},
    {kSwitch, 19, kButtonImage.number, {611, 188, 626, 206}},
    {kSwitch, 21, kButtonImage.number, {693, 238, 708, 256}},
    {kSwitch, 22, kButtonImage.number, {693, 176, 708, 194}},
    {kBitmap, -1, kTwoColourLightImage.number, {708, 231, 724, 263}},
    {kBitmap, -1, kTwoColourLightImage.number, {708, 170, 724, 202}},
};
// Must equal the number of rows in kPanel. The loops below use it to index that table, so a larger
// number reads past its end and a smaller one leaves the last rows unchecked.
constexpr int kControlCount = 35;
// Maps a light's slot to its index in kPanel. The order is not the panel's order: slot 5 holds
// control 17 and slot 6 holds control 16, so sorting the list would break the comparison with the
// plug-in's array.
const int32_t kLedControls[11] = {13, 14, 15, 33, 34, 17, 16, 18, 20, 19, 21};

TEST(VarnokEditorTest, PanelHoldsItsControlsInIndexOrder) {
  Instance host;
  ASSERT_NE(host.effect, nullptr);
  EditorView& editor = host.Editor();
  // A fatal failure inside the helper only leaves the helper; the macro ends the test as well, so
  // the slots are not compared on a panel that is already known to be wrong.
  ASSERT_NO_FATAL_FAILURE(ExpectPanelHolds(*host.effect, editor, kPanel));
  const int32_t* leds = VarnokProbe::LedControls(*host.plug);
  for (int slot = 0; slot < 11; ++slot) EXPECT_EQ(leds[slot], kLedControls[slot]) << "slot " << slot;
}

TEST(VarnokEditorTest, StartsWithKnobsStraightUpAndEverythingElseAtFrameZero) {
  Instance host;
  EditorView& editor = host.Editor();
  for (int i = 1; i < kControlCount; ++i) {
    SCOPED_TRACE("control " + std::to_string(i));
    // A knob at 0.5 stands at frame 75 of 0 to 150: 150 * 0.5 + 0.5 is 75.5, cut to 75. Lights and
    // switches start at frame 0.
    EXPECT_EQ(host.Frame(i), kPanel[i].kind == kKnob ? 75 : 0);
  }
  // Controls 1 to 12 are the knobs; the lights begin at 13.
  for (int i = 1; i <= 12; ++i)
    EXPECT_EQ(editor.GetControl(i)->DefaultValue(), 0.5) << "a double-click returns to the default";

  // The first redraw of a new editor reports a single rectangle. It has to run before the
  // comparisons below, which look at what it painted.
  ASSERT_EQ(editor.Redraw().size(), 1u);
  const std::vector<uint32_t> expected = ExpectedPanel(editor);
  // Comparing one control's rectangle at a time lets a failure name the control that was drawn
  // wrongly.
  for (int i = 0; i < kControlCount; ++i) {
    EXPECT_EQ(Mismatches(editor, expected, kPanel[i].rect), 0)
        << "control " << i << " is not its strip's frame laid over what lies beneath";
  }
  const std::string path = "varnok-panel.png";
  EXPECT_TRUE(WritePng(editor.BackBuffer(), path)) << "could not write " << path;
}

TEST(VarnokEditorTest, PressesGoToTheControlOnTop) {
  Instance host;
  EditorView& editor = host.Editor();
  struct Case {
    const char* what;
    int x, y;
    int control;
  };
  // Where rectangles overlap, the control with the higher index gets the press. Point (375, 220)
  // lies in control 3, which spans x 320 to 381, and in control 4, which starts at 373, so 4 is
  // expected. Right and bottom edges are exclusive: x 253 is the last column of the knob that ends
  // at 254 and the first of the button.
  const Case cases[] = {
      {"\"Mid A\" over the overlap with \"Low A\"", 375, 220, 4},
      {"the Channel button over the Channel light", 169, 216, 22},
      {"the Channel light around the button", 169, 190, 13},
      {"the Bright A button over the top row of its light", 615, 245, 26},
      {"the Rhythm/Lead button over the right-most column of \"Drive B\"", 253, 180, 27},
      {"the background between the knobs", 150, 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(editor.ControlAt(c.x, c.y), c.control);
  }
  // Repeats the second case as a real click: the point is inside both the light and the button,
  // and the value changes only if the button receives it.
  Click(editor, 169, 216);
  EXPECT_EQ(host.Value(1), 1.0) << "the press on the Channel button switched the channel";
}

TEST(VarnokEditorTest, BrightBButtonSwitchesItsParameterAndItsLight) {
  Instance host;
  EditorView& editor = host.Editor();
  // Uses up the first full paint, so that a rectangle returned by the redraw in the loop comes
  // from the click.
  editor.Redraw();
  for (double expected : {1.0, 0.0}) {
    SCOPED_TRACE(expected == 1.0 ? "first click" : "second click");
    // Cleared in each round, so the single edit expected below is the one made by this click and
    // not the one before.
    hostEvents.clear();
    Click(editor, 618, 197);
    EXPECT_EQ(host.Value(19), expected) << "\"Bright B\"";
    ExpectOneEdit(19, static_cast<float>(expected));
    const int frame = expected == 1.0 ? 1 : 0;
    EXPECT_EQ(host.Frame(21), frame) << "the light in slot 10 follows";
    EXPECT_EQ(host.Frame(30), frame) << "the button shows its state";
    const std::vector<PixelRect> redrawn = editor.Redraw();
    EXPECT_FALSE(redrawn.empty());
    // Built after the click, so it holds the new frames. The light is compared first to give a
    // precise message; the whole panel follows, to show that the partial redraw left nothing stale
    // or damaged elsewhere.
    const std::vector<uint32_t> panel = ExpectedPanel(editor);
    EXPECT_EQ(Mismatches(editor, panel, kPanel[21].rect), 0) << "the light's new frame is shown";
    EXPECT_EQ(Mismatches(editor, panel, PixelRect(0, 0, 800, 312)), 0);
    for (int i = 1; i < kControlCount; ++i) {
      if (i == 21 || i == 30) continue;
      EXPECT_EQ(host.Frame(i), kPanel[i].kind == kKnob ? 75 : 0) << "control " << i << " moved";
    }
  }
}

TEST(VarnokEditorTest, LightsFollowTheirSwitchesSetByTheHost) {
  struct Case {
    int param;
    int light;
  };
  // Each pair is a parameter and the index in kPanel of the light it drives. Parameter 10 goes
  // with light 17 and parameter 9 with light 16, matching slots 5 and 6 of kLedControls.
  const Case cases[] = {{1, 13},  {2, 14},  {3, 15},  {21, 33}, {22, 34}, {10, 17},
                        {9, 16},  {11, 18}, {18, 20}, {17, 19}, {19, 21}};
  for (const Case& c : cases) {
    SCOPED_TRACE("parameter " + std::to_string(c.param));
    // A new instance for each case keeps the other lights at frame 0, which the loop below relies
    // on.
    Instance host;
    host.effect->setParameter(host.effect, c.param, 1.0f);
    for (int i = 13; i < kControlCount; ++i) {
      // The buttons sit between the lights in index order, at 22 to 32, and are passed over here.
      if (kPanel[i].kind != kBitmap) continue;
      EXPECT_EQ(host.Frame(i), i == c.light ? 1 : 0) << "light " << i;
    }
    host.effect->setParameter(host.effect, c.param, 0.0f);
    EXPECT_EQ(host.Frame(c.light), 0);
    // Text between the steps lights the light of the step it rounds to.
    char above[] = "0.7", below[] = "0.3";
    host.effect->dispatcher(host.effect, vst2::effString2Parameter, c.param, 0, above, 0.0f);
    EXPECT_EQ(host.Frame(c.light), 1) << "0.7 plays the upper step but its light is off";
    // The light is still lit from the 0.7 before it, so frame 0 shows that the text switched it
    // off.
    host.effect->dispatcher(host.effect, vst2::effString2Parameter, c.param, 0, below, 0.0f);
    EXPECT_EQ(host.Frame(c.light), 0) << "0.3 plays the lower step but its light is on";
  }
}

TEST(VarnokEditorTest, KnobGesturesGiveTheExpectedValues) {
  enum Gesture { kDrag, kFineDrag, kWheel, kDoubleClick, kText };
  struct Case {
    const char* what;
    Gesture gesture;
    double midA;  // "Mid A" afterwards, from 0.5
  };
  const Case cases[] = {
      {"a drag of one knob height up raises a quarter", kDrag, 0.75},
      {"with Shift ten times less", kFineDrag, 0.525},
      {"a wheel notch raises 0.01", kWheel, 0.51},
      {"a double-click after a drag returns to the default", kDoubleClick, 0.5},
      {"typed text", kText, 0.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Instance host;
    EditorView& editor = host.Editor();
    MouseMods shift;
    shift.shift = true;
    // The neighbouring knobs end at x 382 and begin at x 426, so 404 touches neither. Dragging up
    // 62 pixels ends at y 184, over the knob in the upper row, so the drag must stay with the knob
    // that was pressed.
    const int x = 404, y = 246;  // inside "Mid A" only
    hostEvents.clear();
    switch (c.gesture) {
      case kDrag:
      case kFineDrag:
      case kDoubleClick: {
        const MouseMods mods = c.gesture == kFineDrag ? shift : MouseMods();
        editor.OnMouseDown(x, y, MouseButton::kLeft, mods, false);
        // Two moves of 31 pixels add up to the knob's height of 62, worth 0.25, or 0.025 with
        // Shift.
        editor.OnMouseMove(x, y - 31, mods);
        editor.OnMouseMove(x, y - 62, mods);
        editor.OnMouseUp(x, y - 62, MouseButton::kLeft, mods);
        if (c.gesture == kDoubleClick) {
          // A double-click arrives as a plain press and release, then a press with the last
          // argument true. The drag has left the knob at 0.75, so returning to 0.5 is a visible
          // change.
          editor.OnMouseDown(x, y, MouseButton::kLeft, {}, false);
          editor.OnMouseUp(x, y, MouseButton::kLeft, {});
          editor.OnMouseDown(x, y, MouseButton::kLeft, {}, true);
          editor.OnMouseUp(x, y, MouseButton::kLeft, {});
        }
        break;
      }
      case kWheel:
        editor.OnMouseWheel(x, y, 1, {});
        break;
      case kText:
        editor.OnMouseDown(x, y, MouseButton::kRight, {}, false);
        ASSERT_TRUE(editor.TextEntryOpen());
        // The box opens holding the current value. The expected 0.3 is reached only if the typed
        // characters replace that text instead of being added to it.
        EXPECT_EQ(editor.TextEntryText(), "0.500");
        for (char ch : std::string("0.3")) editor.OnTextEntryChar(ch);
        editor.OnTextEntryKey(TextKey::kEnter);
        break;
    }
    EXPECT_NEAR(host.Value(6), c.midA, 1e-9);
    // Parameter 6 is control 4. The frame is rounded to the nearest: 0.525 gives 78.75 + 0.5, cut
    // to 79.
    EXPECT_EQ(host.Frame(4), static_cast<int>(150 * c.midA + 0.5));
    // Guards front() and back(), which are undefined on an empty list.
    ASSERT_FALSE(hostEvents.empty());
    EXPECT_EQ(hostEvents.front().opcode, vst2::audioMasterBeginEdit);
    EXPECT_EQ(hostEvents.back().opcode, vst2::audioMasterEndEdit);
    // The event just before the closing one carries the final value. The tolerance is wider than
    // for the parameter itself because the host is sent a float.
    EXPECT_NEAR(hostEvents[hostEvents.size() - 2].value, c.midA, 1e-6) << "the host saw the last value";
  }
}

TEST(VarnokEditorTest, PushControlValueOutsideTheListChangesNothing) {
  Instance host;
  EditorView& editor = host.Editor();
  editor.Redraw();
  const std::vector<uint32_t> before = editor.BackBuffer().pixels;
  // The two indices just outside the valid range of 0 to 34.
  for (int index : {-1, kControlCount}) {
    editor.PushControlValue(index, 1.0);
    EXPECT_TRUE(editor.Redraw().empty()) << "index " << index;
  }
  EXPECT_EQ(editor.BackBuffer().pixels, before);
  for (int i = 1; i < kControlCount; ++i) EXPECT_EQ(host.Frame(i), kPanel[i].kind == kKnob ? 75 : 0);
}

TEST(VarnokEditorTest, SecondInstanceDecodesNoImageAgain) {
  Instance first;
  // Read while the first instance is alive and before the second is built, so any further decoding
  // belongs to the second.
  const int decoded = ImageDecodeCount();
  Instance second;
  EXPECT_EQ(ImageDecodeCount(), decoded) << "the second instance decoded images again";
  for (int i = 0; i < kControlCount; ++i)
    EXPECT_EQ(StripOf(*second.Editor().GetControl(i))->image, StripOf(*first.Editor().GetControl(i))->image);
  const int32_t* leds = VarnokProbe::LedControls(*second.plug);
  for (int slot = 0; slot < 11; ++slot) EXPECT_EQ(leds[slot], kLedControls[slot]);
}

// An editor whose images are missing or do not decode still works: such a
// control has no size and draws nothing, the rest of the panel is whole.
TEST(VarnokEditorTest, MissingOrDamagedImagesDrawNothing) {
  Instance host;
  // A second editor on the same plug-in, put together by hand so that its only controls besides
  // the background are the ones with failed images.
  EditorView editor(host.plug, 800, 312, 0);
  editor.SetModuleHandle(PluginModuleHandle());
  editor.AttachBackgroundBitmap(kBackgroundImage);
  struct Case {
    const char* what;
    int number;
    const char* file;
  };
  // The last case pairs the knob strip's real number with a different file name, so a valid number
  // alone must not produce an image.
  const Case cases[] = {
      {"no such resource", 999, "resources/img/missing.png"},
      {"damaged image data", 900, "resources/img/damaged.png"},
      {"not a PNG name", kKnobImage.number, "resources/img/knob.bmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BitmapStrip strip = editor.LoadBitmapStrip(c.number, c.file, 151);
    EXPECT_EQ(strip.image, nullptr);
    EXPECT_EQ(strip.width, 0);
    EXPECT_EQ(strip.FrameHeight(), 0);
    // The controls pile up on one rectangle over the three cases, and the single redraw after the
    // loop covers them all.
    editor.AddControl(new IKnobMultiControl(host.plug, PixelRect(373, 215, 435, 277), 6,
                                            BlendSpec(BlendSpec::kAlpha, 1.0), strip));
  }
  editor.Redraw();
  const BitmapStrip background = editor.LoadBitmapStrip(kBackgroundImage);
  ASSERT_NE(background.image, nullptr);
  for (int y = 215; y < 277; ++y) {
    for (int x = 373; x < 435; ++x) {
      // Four bytes per pixel in rows of 800: (373, 215) starts at byte (215 * 800 + 373) * 4 =
      // 689492. The fourth byte is left out of the comparison.
      const uint8_t* p = &background.image->pixels[(static_cast<size_t>(y) * 800 + x) * 4];
      ASSERT_EQ(editor.BackBuffer().At(x, y), PackRgb(p[0], p[1], p[2])) << x << ", " << y;
    }
  }
}

}  // namespace
