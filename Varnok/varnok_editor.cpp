// The editor layout of the Varnok panel: the editor window, its images and
// controls, and the indicator lights' entries of ledControls. The order of the
// steps fixes every control index (drawing order and which control is on top),
// and so the indices ledControls receives.
#include <memory>

#include "Varnok/editor_images.h"
#include "Varnok/varnok.h"
#include "platform/editor/editor_window.h"
#include "platform/plugin_entry.h"

using namespace varnok;

namespace {

constexpr int kEditorWidth = 800;
constexpr int kEditorHeight = 312;
constexpr BlendSpec kOverBackground(BlendSpec::kAlpha, 1.0);

struct Place {
  int index;  // the parameter, or for a light its slot of ledControls
  int left;
  int top;
};

// Input, the lower row (names ending in A: drive, bass, middle, treble,
// contour), the upper row (names ending in B), Output.
constexpr Place kKnobs[] = {
    {kInput, 49, 185},     {kDriveA, 192, 215}, {kLowA, 320, 215},  {kMidA, 373, 215},
    {kHighA, 426, 215},    {kContourA, 479, 215}, {kDriveB, 192, 153}, {kLowB, 320, 153},
    {kMidB, 373, 153},     {kHighB, 426, 153},  {kContourB, 479, 153}, {kOutput, 632, 185},
};

// The small red lights of the six tone switches, on the outer side of their
// buttons: below the lower row, above the upper row.
constexpr Place kToneLights[] = {
    {kLightOpenFocusA, 547, 245}, {kLightBottomA, 579, 245}, {kLightBrightA, 611, 245},
    {kLightOpenFocusB, 547, 168}, {kLightBottomB, 579, 168}, {kLightBrightB, 611, 168},
};

constexpr Place kButtons[] = {
    {kChannel, 162, 208},   {kCleanCrunch, 253, 238}, {kOpenFocusA, 547, 228},
    {kBottomA, 579, 228},   {kBrightA, 611, 228},     {kRhythmLead, 253, 176},
    {kOpenFocusB, 547, 188}, {kBottomB, 579, 188},    {kBrightB, 611, 188},
    {kOversampling, 693, 238}, {kMonoStereo, 693, 176},
};

int AddLight(EditorView& editor, IPlugBase* owner, const BitmapStrip& strip, int left, int top) {
  return editor.AddControl(
      new IBitmapControl(owner, StripRect(left, top, strip), -1, kOverBackground, strip));
}

}  // namespace

void Varnok::BuildEditor() {
  auto editor = std::make_unique<EditorWindow>(this, kEditorWidth, kEditorHeight, 0);
  editor->SetModuleHandle(PluginModuleHandle());

  editor->AttachBackgroundBitmap(kBackgroundImage);

  const BitmapStrip knob = editor->LoadBitmapStrip(kKnobImage);
  for (const Place& k : kKnobs) {
    editor->AddControl(new IKnobMultiControl(this, StripRect(k.left, k.top, knob), k.index,
                                             kOverBackground, knob,
                                             IKnobControl::Direction::kVertical, 4.0));
  }

  const BitmapStrip channelLight = editor->LoadBitmapStrip(kChannelLightImage);
  ledControls[kLightChannel] = AddLight(*editor, this, channelLight, 162, 184);

  const BitmapStrip modeLight = editor->LoadBitmapStrip(kModeLightImage);
  ledControls[kLightCleanCrunch] = AddLight(*editor, this, modeLight, 268, 231);
  ledControls[kLightRhythmLead] = AddLight(*editor, this, modeLight, 268, 169);

  const BitmapStrip redLight = editor->LoadBitmapStrip(kRedLightImage);
  for (const Place& l : kToneLights) ledControls[l.index] = AddLight(*editor, this, redLight, l.left, l.top);

  const BitmapStrip button = editor->LoadBitmapStrip(kButtonImage);
  for (const Place& b : kButtons) {
    editor->AddControl(
        new ISwitchControl(this, StripRect(b.left, b.top, button), b.index, kOverBackground, button));
  }

  const BitmapStrip twoColourLight = editor->LoadBitmapStrip(kTwoColourLightImage);
  ledControls[kLightOversampling] = AddLight(*editor, this, twoColourLight, 708, 231);
  ledControls[kLightMonoStereo] = AddLight(*editor, this, twoColourLight, 708, 170);

  panel = editor.get();
  AttachEditor(editor.release());
}

void Varnok::PushLight(int slot, double value) {
  if (slot < 0 || slot >= kLightCount) return;
  if (panel != nullptr) panel->PushControlValue(ledControls[slot], value);
}
