// What the headless tests of the plug-ins' panels share: an instance built by
// the platform's creation machinery with a host that records what it is told,
// a table row per control and its check, the panel as it should look composed
// from the controls' own strips, clicks, and a picture of the back buffer.
#pragma once

#include <gtest/gtest.h>

#include <png.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/editor/editor_view.h"
#include "platform/graphics/image_cache.h"
#include "platform/graphics/rgba_image.h"
#include "platform/instance_mutex.h"
#include "platform/plugin_entry.h"

// What the host was told, in order.
struct HostEvent {
  int32_t opcode;
  int32_t index;
  float value;
};
inline std::vector<HostEvent> hostEvents;

inline intptr_t RecordingHost(vst2::Effect*, int32_t opcode, int32_t index, intptr_t, void*, float opt) {
  if (opcode == vst2::audioMasterAutomate || opcode == vst2::audioMasterBeginEdit ||
      opcode == vst2::audioMasterEndEdit)
    hostEvents.push_back({opcode, index, opt});
  return opcode == vst2::audioMasterVersion ? vst2::kVstVersion : 0;
}

// One opened instance of Plug, its editor never shown in a window.
template <typename Plug>
class PanelInstance {
 public:
  PanelInstance() {
    effect = CreatePluginEffect(&RecordingHost, &Make);
    plug = lastCreated;
    if (effect) effect->dispatcher(effect, vst2::effOpen, 0, 0, nullptr, 0.0f);
  }
  ~PanelInstance() {
    if (effect) effect->dispatcher(effect, vst2::effClose, 0, 0, nullptr, 0.0f);
  }
  PanelInstance(const PanelInstance&) = delete;
  PanelInstance& operator=(const PanelInstance&) = delete;

  // The plug-ins attach the bitmap editor.
  EditorView& Editor() { return *static_cast<EditorView*>(plug->GetEditor()); }
  // The parameter's real value.
  double Value(int index) {
    ScopedLock lock(plug->Mutex());
    return plug->GetParam(index)->Value();
  }
  // The frame the control shows.
  int Frame(int control) {
    const IControl& c = *Editor().GetControl(control);
    return c.FrameForValue(c.Value());
  }

  vst2::Effect* effect = nullptr;
  Plug* plug = nullptr;

 private:
  static IPlugVST* Make(vst2::HostCallback host) {
    lastCreated = new Plug(host);
    return lastCreated;
  }
  static inline Plug* lastCreated = nullptr;
};

enum ControlKind { kBitmap, kKnob, kSwitch };

// One control of a panel: its class, its parameter (-1 none), the image it
// shows and its rectangle.
struct ControlRow {
  ControlKind kind;
  int param;
  int image;
  PixelRect rect;
};

inline const BitmapStrip* StripOf(const IControl& control) {
  if (auto* knob = dynamic_cast<const IKnobMultiControl*>(&control)) return &knob->Strip();
  if (auto* bitmap = dynamic_cast<const IBitmapControl*>(&control)) return &bitmap->Strip();
  return nullptr;
}

// The control is the row's: class, parameter, rectangle, image and blend
// (the background, index 0, copied; everything above it blended with its
// alpha at full weight); a knob is a vertical film strip of 151 frames
// geared 4.0.
inline void ExpectControlIs(const IControl& control, int index, const ControlRow& row) {
  EXPECT_EQ(control.Rect(), row.rect);
  EXPECT_EQ(control.ParamIndex(), row.param);
  switch (row.kind) {
    case kKnob: {
      auto* knob = dynamic_cast<const IKnobMultiControl*>(&control);
      ASSERT_NE(knob, nullptr) << "should be a film-strip knob";
      EXPECT_EQ(knob->KnobDirection(), IKnobControl::Direction::kVertical);
      EXPECT_EQ(knob->Gearing(), 4.0);
      EXPECT_EQ(knob->Strip().frames, 151);
      break;
    }
    case kSwitch: {
      auto* button = dynamic_cast<const ISwitchControl*>(&control);
      ASSERT_NE(button, nullptr) << "should be a switch";
      EXPECT_EQ(button->Strip().frames, 2) << "a switch shows two states";
      break;
    }
    case kBitmap:
      EXPECT_NE(dynamic_cast<const IBitmapControl*>(&control), nullptr);
      EXPECT_EQ(dynamic_cast<const ISwitchControl*>(&control), nullptr) << "should take no clicks";
      break;
  }
  const BitmapStrip* strip = StripOf(control);
  ASSERT_NE(strip, nullptr);
  EXPECT_NE(strip->image, nullptr) << "image " << row.image << " did not load";
  EXPECT_EQ(strip->image, LoadImageResource(PluginModuleHandle(), row.image, "x.png"))
      << "should show image " << row.image;
  EXPECT_EQ(control.Blend().method, index == 0 ? BlendSpec::kCopy : BlendSpec::kAlpha);
  EXPECT_EQ(control.Blend().weight, 1.0);
}

// The editor attached to the effect is the fixed 800 x 312 panel at the
// default 40 ms redraw, finding its images in the plug-in's library, and holds
// the rows' controls in index order.
template <size_t count>
void ExpectPanelHolds(const vst2::Effect& effect, const EditorView& editor, const ControlRow (&rows)[count]) {
  EXPECT_TRUE(effect.flags & vst2::kFlagHasEditor);
  EXPECT_EQ(editor.Width(), 800);
  EXPECT_EQ(editor.Height(), 312);
  EXPECT_EQ(editor.RedrawIntervalMs(), 40);
  EXPECT_EQ(editor.ModuleHandle(), PluginModuleHandle()) << "the images come from the library";
  ASSERT_EQ(editor.ControlCount(), static_cast<int>(count));
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE("control " + std::to_string(i));
    ExpectControlIs(*editor.GetControl(static_cast<int>(i)), static_cast<int>(i), rows[i]);
  }
}

// The panel as it should look: the background copied, then every control's
// current frame laid over it with its alpha, in index order.
inline std::vector<uint32_t> ExpectedPanel(const EditorView& editor) {
  const int width = editor.Width();
  std::vector<uint32_t> panel(static_cast<size_t>(width) * editor.Height(), 0);
  for (int i = 0; i < editor.ControlCount(); ++i) {
    const IControl& control = *editor.GetControl(i);
    const BitmapStrip& strip = *StripOf(control);
    const int frame = control.FrameForValue(control.Value());
    const PixelRect r = control.Rect();
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) {
        const int sy = frame * strip.FrameHeight() + (y - r.top);
        const uint8_t* s = &strip.image->pixels[(static_cast<size_t>(sy) * strip.width + (x - r.left)) * 4];
        uint32_t& d = panel[static_cast<size_t>(y) * width + x];
        const double a = i == 0 ? 1.0 : s[3] / 255.0;
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
          const double under = (d >> (16 - 8 * c)) & 0xff;
          out |= static_cast<uint32_t>(std::lround(s[c] * a + under * (1.0 - a))) << (16 - 8 * c);
        }
        d = out;
      }
    }
  }
  return panel;
}

// Number of pixels inside rect where the back buffer differs from expected.
inline int Mismatches(const EditorView& editor, const std::vector<uint32_t>& expected, const PixelRect& r) {
  int wrong = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      wrong += editor.BackBuffer().At(x, y) != expected[static_cast<size_t>(y) * editor.Width() + x] ? 1 : 0;
  return wrong;
}

inline void Click(EditorView& editor, int x, int y) {
  editor.OnMouseDown(x, y, MouseButton::kLeft, {}, false);
  editor.OnMouseUp(x, y, MouseButton::kLeft, {});
}

// The host saw one complete edit of the parameter ending at value: begin
// edit, the automation, end edit.
inline void ExpectOneEdit(int param, float value) {
  ASSERT_EQ(hostEvents.size(), 3u) << "the host should see begin edit, automation, end edit";
  EXPECT_EQ(hostEvents[0].opcode, vst2::audioMasterBeginEdit);
  EXPECT_EQ(hostEvents[0].index, param);
  EXPECT_EQ(hostEvents[1].opcode, vst2::audioMasterAutomate);
  EXPECT_EQ(hostEvents[1].index, param);
  EXPECT_EQ(hostEvents[1].value, value);
  EXPECT_EQ(hostEvents[2].opcode, vst2::audioMasterEndEdit);
  EXPECT_EQ(hostEvents[2].index, param);
}

inline bool WritePng(const PixelBuffer& buffer, const std::string& path) {
  std::vector<uint8_t> rgb(static_cast<size_t>(buffer.width) * buffer.height * 3);
  for (size_t i = 0; i < buffer.pixels.size(); ++i) {
    rgb[i * 3] = static_cast<uint8_t>(buffer.pixels[i] >> 16);
    rgb[i * 3 + 1] = static_cast<uint8_t>(buffer.pixels[i] >> 8);
    rgb[i * 3 + 2] = static_cast<uint8_t>(buffer.pixels[i]);
  }
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(buffer.width);
  image.height = static_cast<png_uint_32>(buffer.height);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}
