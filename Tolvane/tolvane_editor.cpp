// The editor layout of the Tolvane panel: the editor window, its images and
// controls. The order of the steps fixes every control index, and so the
// drawing order. Every control but the background is bound to a parameter, so
// the plug-in keeps no control index and never touches a control afterwards.
#include <memory>

#include "Tolvane/editor_images.h"
#include "Tolvane/tolvane.h"
#include "platform/editor/editor_window.h"
#include "platform/plugin_entry.h"

using namespace tolvane;

namespace {

constexpr int kEditorWidth = 800;
constexpr int kEditorHeight = 312;
constexpr BlendSpec kOverBackground(BlendSpec::kAlpha, 1.0);

struct Place {
  int param;
  int left;
  int top;
};

// Channel, then the two switches at the right end: quality ("Oversampling")
// left of routing ("Mono/Stereo").
constexpr Place kToggleSwitches[] = {
    {kChannel, 89, 234},
    {kMonoStereo, 715, 234},
    {kOversampling, 675, 234},
};

// In the order they are added, not the order on the panel: the tone knobs read
// Contour, Low, Mid, High from left to right, and the voicing mix sits between
// Drive and Contour.
constexpr int kKnobTop = 229;
constexpr Place kKnobs[] = {
    {kInput, 124, kKnobTop},  {kDrive, 207, kKnobTop},  {kLow, 392, kKnobTop},
    {kMid, 447, kKnobTop},    {kHigh, 502, kKnobTop},   {kContour, 337, kKnobTop},
    {kMaster, 567, kKnobTop}, {kMixSlp, 272, kKnobTop}, {kOutput, 622, kKnobTop},
};

// Between "Input" and "Drive".
constexpr Place kBoostButton = {kBoost, 177, kKnobTop};

}  // namespace

void Tolvane::BuildEditor() {
  auto editor = std::make_unique<EditorWindow>(this, kEditorWidth, kEditorHeight, 0);
  editor->SetModuleHandle(PluginModuleHandle());

  editor->AttachBackgroundBitmap(kBackgroundImage);

  const BitmapStrip toggle = editor->LoadBitmapStrip(kToggleImage);
  for (const Place& s : kToggleSwitches) {
    editor->AddControl(
        new ISwitchControl(this, StripRect(s.left, s.top, toggle), s.param, kOverBackground, toggle));
  }

  const BitmapStrip knob = editor->LoadBitmapStrip(kKnobImage);
  for (const Place& k : kKnobs) {
    editor->AddControl(new IKnobMultiControl(this, StripRect(k.left, k.top, knob), k.param,
                                             kOverBackground, knob,
                                             IKnobControl::Direction::kVertical, 4.0));
  }

  const BitmapStrip boost = editor->LoadBitmapStrip(kBoostImage);
  editor->AddControl(new ISwitchControl(this, StripRect(kBoostButton.left, kBoostButton.top, boost),
                                        kBoostButton.param, kOverBackground, boost));

  AttachEditor(editor.release());
}
