// The portable editor without a window: control list, hit testing, the
// gestures and what they tell the host, the back buffer and its redraw.
#include "platform/editor/editor_view.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/graphics/rgba_image.h"
#include "platform/instance_mutex.h"
#include "platform/iplug_base.h"

namespace {

// Parameter indices, shared by GetParam, the controls and the recorded events. kParamCount also
// sizes the plug-in, so it must stay last and match the parameters that TestPlug defines.
enum Param { kKnob = 0, kSwitch = 1, kOther = 2, kParamCount = 3 };

// What the host and the plug-in's hook saw, in order.
struct Event {
  // The meaning of value depends on the kind: kApply holds the parameter's plain value, kAutomate
  // the normalized one, kBegin and kEnd a plain 0. "Knob" moved to 1.5 gives 1.5 and 0.75.
  enum Kind { kBegin, kAutomate, kEnd, kApply } kind;
  int index;
  double value;
};

PluginDescriptor TestPlugDescriptor() {
  PluginDescriptor d;
  d.effectName = "Test";
  d.paramCount = kParamCount;
  return d;
}

// Records the calls that an edit causes. The overrides append to one vector, so a test can check
// the order between the plug-in's hook and the host calls, not just their number.
class TestPlug : public IPlugBase {
 public:
  TestPlug()
      : IPlugBase(TestPlugDescriptor()) {
    // With a range of 0 to 2 the plain and normalized values differ (1.0 is 0.5), so mixing them
    // up shows in the tests.
    GetParam(kKnob)->DefineDouble("Knob", 1.0, 0.0, 2.0, 0.001, "");
    GetParam(kSwitch)->DefineInteger("Switch", 0, 0, 1, "");
    GetParam(kOther)->DefineDouble("Other", 0.25, 0.0, 1.0, 0.001, "");
  }
  void ApplyParamChange(int index) override {
    events.push_back({Event::kApply, index, GetParam(index)->Value()});
  }
  double ValueOf(int index) {
    ScopedLock lock(Mutex());
    return GetParam(index)->Value();
  }
  int Count(Event::Kind kind) const {
    int n = 0;
    for (const Event& e : events) n += e.kind == kind ? 1 : 0;
    return n;
  }

  std::vector<Event> events;

 protected:
  void InformHostOfParamChange(int index, double normalized) override {
    events.push_back({Event::kAutomate, index, normalized});
  }
  void InformHostOfGestureBegin(int index) override { events.push_back({Event::kBegin, index, 0}); }
  void InformHostOfGestureEnd(int index) override { events.push_back({Event::kEnd, index, 0}); }
};

// A strip of `frames` frames of width x height pixels, each frame one colour
// with the given alpha; the red channel of frame f is 20 x f.
RgbaImage MakeStrip(int width, int height, int frames, uint8_t green, uint8_t blue, uint8_t alpha) {
  RgbaImage image;
  image.width = width;
  image.height = height * frames;
  image.pixels.resize(static_cast<size_t>(image.width) * image.height * 4);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &image.pixels[(static_cast<size_t>(y) * width + x) * 4];
      // y / height is the frame number. Red must fit in eight bits, which holds up to frame 12
      // (240); the knob strip's last frame, 10, has 200.
      p[0] = static_cast<uint8_t>(20 * (y / height));
      p[1] = green;
      p[2] = blue;
      p[3] = alpha;
    }
  }
  return image;
}

BitmapStrip StripOf(const RgbaImage& image, int frames) {
  BitmapStrip strip;
  // Stores the address, not the pixels, so the image must outlive the strip and the controls made
  // from it.
  strip.image = &image;
  strip.width = image.width;
  // The height of the whole strip: 110 for the knob's 11 frames, though one frame is 10 high.
  strip.height = image.height;
  strip.frames = frames;
  return strip;
}

constexpr BlendSpec kAlpha(BlendSpec::kAlpha, 1.0);
constexpr uint32_t kBackgroundColour = 0x0000c8;  // blue 200

// A 100 x 60 panel: a blue background; two overlapping 10 x 10 knobs on
// "Knob" and "Other"; a half-transparent light with the "Switch" button on
// top of it; a knob on "Knob" whose image failed to load.
class EditorViewTest : public ::testing::Test {
 protected:
  EditorViewTest()
      : background_(MakeStrip(100, 60, 1, 0, 200, 255)),
        knobImage_(MakeStrip(10, 10, 11, 100, 0, 255)),
        switchImage_(MakeStrip(6, 6, 2, 0, 50, 255)),
        lightImage_(MakeStrip(10, 10, 2, 200, 200, 128)) {
    for (size_t i = 0; i < background_.pixels.size(); i += 4) background_.pixels[i] = 0;
    view_ = new EditorView(&plug_, 100, 60, 0);
    const BitmapStrip bg = StripOf(background_, 1);
    const BitmapStrip knob = StripOf(knobImage_, 11);
    const BitmapStrip sw = StripOf(switchImage_, 2);
    const BitmapStrip light = StripOf(lightImage_, 2);
    // Added first, so it has index 0 and lies under the rest. The -1 binds it to no parameter.
    view_->AddControl(new IBitmapControl(&plug_, StripRect(0, 0, bg), -1,
                                         BlendSpec(BlendSpec::kCopy, 1.0), bg));
    // The left knob covers columns 10 to 19 and the next one 17 to 26, so they share 17 to 19. The
    // final 4.0 is the drag for the full range in knob heights, here 40 pixels.
    knobA_ = view_->AddControl(new IKnobMultiControl(
        &plug_, StripRect(10, 10, knob), kKnob, kAlpha, knob, IKnobControl::Direction::kVertical, 4.0));
    knobB_ = view_->AddControl(new IKnobMultiControl(
        &plug_, StripRect(17, 10, knob), kOther, kAlpha, knob, IKnobControl::Direction::kVertical, 4.0));
    light_ = view_->AddControl(new IBitmapControl(&plug_, StripRect(50, 10, light), -1, kAlpha, light));
    switch_ = view_->AddControl(new ISwitchControl(&plug_, StripRect(52, 12, sw), kSwitch, kAlpha, sw));
    BitmapStrip missing;
    // Without an image there is no size to derive a rectangle from, so the control below is given
    // one outright.
    missing.frames = 151;
    noImage_ = view_->AddControl(
        new IKnobMultiControl(&plug_, PixelRect(70, 30, 90, 50), kKnob, kAlpha, missing));
    plug_.AttachEditor(view_);  // the plug-in owns the editor from here on
    // Each test then counts just the events of its own actions, whatever attaching caused.
    plug_.events.clear();
  }

  IControl& Control(int index) { return *view_->GetControl(index); }
  void Click(int x, int y, MouseMods mods = {}) {
    view_->OnMouseDown(x, y, MouseButton::kLeft, mods, false);
    view_->OnMouseUp(x, y, MouseButton::kLeft, mods);
  }
  // Moves in two halves, so that a test can tell how many of the movements changed the value.
  void Drag(int x, int y, int dy, MouseMods mods = {}) {
    view_->OnMouseDown(x, y, MouseButton::kLeft, mods, false);
    view_->OnMouseMove(x, y + dy / 2, mods);
    view_->OnMouseMove(x, y + dy, mods);
    view_->OnMouseUp(x, y + dy, MouseButton::kLeft, mods);
  }
  uint32_t Pixel(int x, int y) const { return view_->BackBuffer().At(x, y); }

  // The images must stay declared before plug_. Members are destroyed in reverse order, so plug_
  // and the editor it owns go first, while the pixels that the controls point to still exist.
  RgbaImage background_;
  RgbaImage knobImage_;
  RgbaImage switchImage_;
  RgbaImage lightImage_;
  TestPlug plug_;
  EditorView* view_ = nullptr;
  int knobA_ = -1, knobB_ = -1, light_ = -1, switch_ = -1, noImage_ = -1;
};

TEST_F(EditorViewTest, ControlsGetTheirParametersValuesWhenAttached) {
  EXPECT_EQ(view_->ControlCount(), 6);
  EXPECT_DOUBLE_EQ(Control(knobA_).Value(), 0.5) << "\"Knob\" 1.0 of 0..2 is 0.5 normalized";
  EXPECT_DOUBLE_EQ(Control(knobB_).Value(), 0.25);
  EXPECT_DOUBLE_EQ(Control(noImage_).Value(), 0.5) << "every control of a parameter gets it";
  EXPECT_DOUBLE_EQ(Control(knobA_).DefaultValue(), 0.5);
  EXPECT_DOUBLE_EQ(Control(light_).Value(), 0.0) << "a light is bound to no parameter";
  EXPECT_EQ(view_->RedrawIntervalMs(), 40) << "frame rate 0 means 25 redraws a second";
  TestPlug other;
  // This editor is never attached, so the plug-in does not own it and it can be a temporary. 1000
  // / 50 = 20 ms.
  EXPECT_EQ(EditorView(&other, 10, 10, 50).RedrawIntervalMs(), 20);
}

TEST_F(EditorViewTest, PressGoesToTheVisibleControlOfHighestIndex) {
  struct Case {
    const char* what;
    int x, y;
    int expected;
  };
  // Rectangles leave out their right and bottom edges: the second knob ends at (27, 20), so that
  // point falls to the background, index 0. The background fills the panel, which leaves -1 for
  // points outside it.
  const Case cases[] = {
      {"left knob alone", 12, 15, knobA_},
      {"where the knobs overlap the later one is on top", 18, 15, knobB_},
      {"the switch over the light", 54, 14, switch_},
      {"the light's edge outside the switch", 50, 10, light_},
      {"the background elsewhere", 40, 40, 0},
      {"right and bottom lie outside a control", 27, 20, 0},
      {"outside the panel", 100, 5, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(view_->ControlAt(c.x, c.y), c.expected);
  }
  Control(knobB_).Hide(true);
  EXPECT_EQ(view_->ControlAt(18, 15), knobA_) << "a hidden control takes no press";
}

TEST_F(EditorViewTest, KnobGesturesSetTheExpectedValue) {
  MouseMods shift;
  shift.shift = true;
  MouseMods ctrl;
  ctrl.ctrl = true;
  struct Case {
    const char* what;
    int dy;
    MouseMods mods;
    double knob;      // "Knob", 0..2, starting at 1.0
    int automations;  // of the drag's two movements, those that changed the value
  };
  // Forty pixels are the whole range, so -10 gives 10 / 40 = 0.25 normalized, 0.5 on "Knob", hence
  // 1.5; with Shift 10 / 400 gives 1.05. At -40 the first movement of 20 pixels already reaches
  // 2.0, so the second changes nothing and is not automated.
  const Case cases[] = {
      {"one knob height up is a quarter of the range", -10, {}, 1.5, 2},
      {"down lowers", 10, {}, 0.5, 2},
      {"four knob heights sweep the whole range", -40, {}, 2.0, 1},
      {"further than the range stops at its end", 200, {}, 0.0, 1},
      {"Shift makes it ten times finer", -10, shift, 1.05, 2},
      {"Ctrl makes it ten times finer", 10, ctrl, 0.95, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Control and parameter are reset separately: the control takes the normalized 0.5, the
    // parameter the plain 1.0. Clearing the events last keeps the reset out of the counts.
    view_->PushParamToControls(kKnob, 0.5);
    {
      ScopedLock lock(plug_.Mutex());
      plug_.GetParam(kKnob)->SetValue(1.0);
    }
    plug_.events.clear();
    Drag(12, 15, c.dy, c.mods);
    EXPECT_NEAR(plug_.ValueOf(kKnob), c.knob, 1e-12);
    // ASSERT, because front() and back() are undefined on an empty vector.
    ASSERT_GE(plug_.events.size(), 2u);
    EXPECT_EQ(plug_.events.front().kind, Event::kBegin) << "the drag opens an edit gesture";
    EXPECT_EQ(plug_.events.back().kind, Event::kEnd) << "the release closes it";
    EXPECT_EQ(plug_.Count(Event::kAutomate), c.automations) << "each change is automated";
    EXPECT_EQ(plug_.Count(Event::kApply), c.automations) << "each change reaches ApplyParamChange";
  }
}

TEST_F(EditorViewTest, WheelDoubleClickAndSwitchClicksAreWholeEdits) {
  MouseMods fine;
  fine.ctrl = true;
  // On a range of 2, one notch is 0.01 x 2 = 0.02, and two fine ones back are 2 x 0.001 x 2 =
  // 0.004, which leads to 1.02 and then 1.016.
  view_->OnMouseWheel(12, 15, 1, {});
  EXPECT_NEAR(plug_.ValueOf(kKnob), 1.02, 1e-12) << "a wheel notch is 0.01 of the range";
  view_->OnMouseWheel(12, 15, -2, fine);
  EXPECT_NEAR(plug_.ValueOf(kKnob), 1.016, 1e-12) << "a fine notch is 0.001";
  // The last argument marks the double-click. The release that follows must not add an edit of its
  // own, or the event count below would be off.
  view_->OnMouseDown(12, 15, MouseButton::kLeft, {}, true);
  view_->OnMouseUp(12, 15, MouseButton::kLeft, {});
  EXPECT_DOUBLE_EQ(plug_.ValueOf(kKnob), 1.0) << "a double-click returns to the default";

  Click(54, 14);
  EXPECT_EQ(plug_.ValueOf(kSwitch), 1.0);
  Click(54, 14);
  EXPECT_EQ(plug_.ValueOf(kSwitch), 0.0) << "the second click advances back to frame 0";

  // Every one of the five changes is begin edit, automation, end edit.
  ASSERT_EQ(plug_.events.size(), 5u * 4u);
  // Within each group the plug-in's hook runs before the host is told, so kApply precedes
  // kAutomate.
  for (size_t i = 0; i < plug_.events.size(); i += 4) {
    EXPECT_EQ(plug_.events[i].kind, Event::kBegin);
    EXPECT_EQ(plug_.events[i + 1].kind, Event::kApply);
    EXPECT_EQ(plug_.events[i + 2].kind, Event::kAutomate);
    EXPECT_EQ(plug_.events[i + 3].kind, Event::kEnd);
  }
  // Event 18 is the automation of the fifth change: 4 x 4 + 2.
  EXPECT_EQ(plug_.events[18].index, kSwitch);
  EXPECT_DOUBLE_EQ(plug_.events[18].value, 0.0);
}

TEST_F(EditorViewTest, TypedTextSetsTheValueThroughTheParametersParsing) {
  view_->OnMouseDown(12, 15, MouseButton::kRight, {}, false);
  ASSERT_TRUE(view_->TextEntryOpen()) << "a right-click opens the text box";
  EXPECT_EQ(view_->TextEntryControl(), knobA_);
  EXPECT_EQ(view_->TextEntryText(), "1.000") << "it starts with the displayed value";
  EXPECT_TRUE(view_->TextEntryRect().Width() > 0);
  for (char c : std::string("1.5")) view_->OnTextEntryChar(c);
  EXPECT_EQ(view_->TextEntryText(), "1.5") << "typing replaces the shown value";
  view_->OnTextEntryKey(TextKey::kEnter);
  EXPECT_FALSE(view_->TextEntryOpen());
  EXPECT_DOUBLE_EQ(plug_.ValueOf(kKnob), 1.5);
  EXPECT_DOUBLE_EQ(Control(knobA_).Value(), 0.75);
  EXPECT_EQ(plug_.Count(Event::kAutomate), 1);
  EXPECT_EQ(plug_.Count(Event::kBegin), 1);
  EXPECT_EQ(plug_.Count(Event::kEnd), 1);

  // How the box is left: Enter, or what the window does on Escape or focus loss.
  using Finish = void (*)(EditorView& view);
  const Finish enter = [](EditorView& view) { view.OnTextEntryKey(TextKey::kEnter); };
  const Finish cancel = [](EditorView& view) { view.CancelTextEntry(); };
  struct Case {
    const char* what;
    const char* text;
    Finish finish;
  };
  // None of these may commit a value. "0.2" would parse, so it shows that cancelling discards the
  // text, while the other two go through Enter and are refused. The 1.5 expected afterwards is
  // what the edit above left.
  const Case cases[] = {
      {"text that does not parse", "loud", enter},
      {"Escape", "0.2", cancel},
      {"an empty box", "", enter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plug_.events.clear();
    view_->OnMouseDown(12, 15, MouseButton::kRight, {}, false);
    ASSERT_TRUE(view_->TextEntryOpen());
    // Nine backspaces empty the box whether the first removes the whole shown text or one
    // character. Those that find it already empty must do nothing.
    view_->OnTextEntryKey(TextKey::kBackspace);
    for (int i = 0; i < 8; ++i) view_->OnTextEntryKey(TextKey::kBackspace);
    for (const char* t = c.text; *t; ++t) view_->OnTextEntryChar(*t);
    c.finish(*view_);
    EXPECT_FALSE(view_->TextEntryOpen());
    EXPECT_DOUBLE_EQ(plug_.ValueOf(kKnob), 1.5) << "the value stayed";
    EXPECT_TRUE(plug_.events.empty()) << "the host was told nothing";
  }

  view_->OnMouseDown(12, 15, MouseButton::kRight, {}, false);
  view_->OnMouseDown(40, 40, MouseButton::kLeft, {}, false);
  view_->OnMouseUp(40, 40, MouseButton::kLeft, {});
  EXPECT_FALSE(view_->TextEntryOpen()) << "a press elsewhere takes the focus from the box";
  // (52, 10) is on the light but above the switch, whose top edge is at 12.
  view_->OnMouseDown(52, 10, MouseButton::kRight, {}, false);
  EXPECT_FALSE(view_->TextEntryOpen()) << "a light has no value to type";
}

TEST_F(EditorViewTest, ClosingDuringADragEndsTheGestureAtTheHost) {
  view_->OnMouseDown(12, 15, MouseButton::kLeft, {}, false);
  view_->OnMouseMove(12, 10, {});
  view_->Close();
  ASSERT_FALSE(plug_.events.empty());
  EXPECT_EQ(plug_.events.back().kind, Event::kEnd);
  EXPECT_EQ(plug_.Count(Event::kBegin), plug_.Count(Event::kEnd));
  // The editor must still accept calls after Close, as plug_ keeps owning it. Were the drag still
  // running, this point 15 pixels above the press would set 1.75 instead of leaving the 1.25
  // reached by 5 pixels.
  view_->OnMouseMove(12, 0, {});
  view_->OnMouseUp(12, 0, MouseButton::kLeft, {});
  EXPECT_EQ(plug_.Count(Event::kEnd), 1) << "a release after the close changes nothing";
  EXPECT_NEAR(plug_.ValueOf(kKnob), 1.25, 1e-12);
}

TEST_F(EditorViewTest, PushControlValueIgnoresIndicesOutsideTheList) {
  // Uses up the pending first composition, so that a later non-empty result could come from the
  // two pushes alone.
  view_->Redraw();
  view_->PushControlValue(-1, 1.0);
  view_->PushControlValue(view_->ControlCount(), 1.0);
  EXPECT_TRUE(view_->Redraw().empty()) << "nothing changed, nothing is redrawn";
  EXPECT_DOUBLE_EQ(Control(light_).Value(), 0.0);
  EXPECT_DOUBLE_EQ(Control(knobA_).Value(), 0.5);
  view_->PushControlValue(light_, 1.0);
  EXPECT_DOUBLE_EQ(Control(light_).Value(), 1.0);
}

TEST_F(EditorViewTest, PushControlValueNeverWaitsForTheInstanceMutex) {
  ScopedLock held(plug_.Mutex());  // as the audio thread finds it: held elsewhere
  // The push has to run on another thread while this one holds the mutex. std::launch::async
  // ensures that; with a deferred task wait_for would report deferred, not ready.
  auto pushed = std::async(std::launch::async, [this] { view_->PushControlValue(light_, 1.0); });
  ASSERT_EQ(pushed.wait_for(std::chrono::seconds(5)), std::future_status::ready)
      << "PushControlValue waited for a lock held by another thread";
  EXPECT_DOUBLE_EQ(Control(light_).Value(), 1.0);
}

TEST_F(EditorViewTest, BackBufferBlendsControlsInIndexOrder) {
  const std::vector<PixelRect> first = view_->Redraw();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0], PixelRect(0, 0, 100, 60)) << "the first redraw composes everything";

  EXPECT_EQ(Pixel(40, 40), kBackgroundColour) << "the background is copied";
  // Knob frame int(10 x 0.5 + 0.5) = 5: red 100, green 100, opaque.
  EXPECT_EQ(Pixel(12, 15), PackRgb(100, 100, 0));
  // "Other" at 0.25 shows frame 3 (red 60) and lies on top where they overlap.
  EXPECT_EQ(Pixel(18, 15), PackRgb(60, 100, 0));
  // The light's frame 0 (0, 200, 200) at alpha 128 over blue 200:
  // (200 x 128 + 0 x 127 + 127) / 255 = 100, (200 x 128 + 200 x 127 + 127) / 255 = 200.
  EXPECT_EQ(Pixel(50, 10), PackRgb(0, 100, 200));
  EXPECT_EQ(Pixel(54, 14), PackRgb(0, 0, 50)) << "the opaque switch covers the light";
  EXPECT_EQ(Pixel(75, 35), kBackgroundColour) << "a control without image draws nothing";

  EXPECT_TRUE(view_->Redraw().empty());
  // The light's area must be rebuilt from the background up. Blended over its old pixel, green
  // would become (200 x 128 + 100 x 127 + 127) / 255 = 150 instead of 100. The switch lies in the
  // same area and has to be drawn again on top.
  view_->PushControlValue(light_, 1.0);
  const std::vector<PixelRect> changed = view_->Redraw();
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0], PixelRect(50, 10, 60, 20)) << "only the light is recomposed";
  EXPECT_EQ(Pixel(50, 10), PackRgb(10, 100, 200)) << "frame 1 (red 20) at alpha 128";
  EXPECT_EQ(Pixel(54, 14), PackRgb(0, 0, 50)) << "the switch stays on top";

  // Two overlapping knobs change: one area holding both.
  view_->PushParamToControls(kKnob, 1.0);
  view_->PushParamToControls(kOther, 1.0);
  const std::vector<PixelRect> knobs = view_->Redraw();
  ASSERT_EQ(knobs.size(), 1u) << "the image-less knob on \"Knob\" shows nothing, so nothing changed there";
  EXPECT_EQ(knobs[0], PixelRect(10, 10, 27, 20));
  EXPECT_EQ(Pixel(12, 15), PackRgb(200, 100, 0));

  // What the redraws built equals a composition from scratch.
  const std::vector<uint32_t> incremental = view_->BackBuffer().pixels;
  // incremental is a copy and keeps the old pixels while the buffer is rebuilt. Comparing whole
  // buffers also catches errors outside the pixels sampled above.
  view_->Invalidate();
  view_->Redraw();
  EXPECT_EQ(view_->BackBuffer().pixels, incremental);
}

TEST(BlendSpecTest, WeightScalesTheImagesAlpha) {
  RgbaImage image = MakeStrip(2, 2, 1, 0, 0, 255);
  // Frame 0 of a MakeStrip image has red 0, so a visible red is set here.
  for (size_t i = 0; i < image.pixels.size(); i += 4) image.pixels[i] = 250;
  const BitmapStrip strip = StripOf(image, 1);
  struct Case {
    const char* what;
    BlendSpec blend;
    uint32_t expected;
  };
  // Weight 0.5 turns alpha 255 into 127.5, rounded to 128. In integer division red is (250 x 128 +
  // 0 x 127 + 127) / 255 = 125 and blue (0 x 128 + 100 x 127 + 127) / 255 = 50.
  const Case cases[] = {
      {"full weight: the opaque image", BlendSpec(BlendSpec::kAlpha, 1.0), PackRgb(250, 0, 0)},
      {"weight 0.5 of alpha 255 is 128", BlendSpec(BlendSpec::kAlpha, 0.5), PackRgb(125, 0, 50)},
      {"weight 0 draws nothing", BlendSpec(BlendSpec::kAlpha, 0.0), PackRgb(0, 0, 100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PixelBuffer buffer;
    buffer.Resize(4, 4);
    buffer.Fill(buffer.Bounds(), PackRgb(0, 0, 100));
    DrawStripFrame(buffer, strip, 0, 1, 1, buffer.Bounds(), c.blend);
    EXPECT_EQ(buffer.At(1, 1), c.expected);
    EXPECT_EQ(buffer.At(0, 0), PackRgb(0, 0, 100)) << "outside the frame nothing changes";
  }
  PixelBuffer buffer;
  buffer.Resize(4, 4);
  // One pixel of the 2 x 2 frame fits at (3, 3); the other three lie outside the buffer and must
  // not be written.
  DrawStripFrame(buffer, strip, 0, 3, 3, PixelRect(0, 0, 4, 4), BlendSpec());
  EXPECT_EQ(buffer.At(3, 3), PackRgb(250, 0, 0)) << "a frame past the edge is clipped";
  // The strip has one frame, so frame 1 would start past the end of its pixels. The 0 expected is
  // what Resize left, as nothing has been drawn at (0, 0).
  DrawStripFrame(buffer, strip, 1, 0, 0, buffer.Bounds(), BlendSpec());
  EXPECT_EQ(buffer.At(0, 0), 0u) << "a frame past the strip's last draws nothing";
}
}  // namespace
