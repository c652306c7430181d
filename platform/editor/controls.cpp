// The editor's controls: bitmaps, switches and film-strip knobs, and their gestures.
#include "platform/editor/controls.h"

#include <cmath>
#include <cstring>

#include "platform/editor/pixel_buffer.h"
#include "platform/iplug_base.h"

namespace {

// Copies the representation unchanged, which lets a double live in the atomic integer word;
// DoubleOf reverses it exactly.
uint64_t BitsOf(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

double DoubleOf(uint64_t bits) {
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// A NaN fails both comparisons and comes back unchanged, so the setters reject it before calling
// this.
double Clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

int StripFrameForValue(const BitmapStrip& strip, double normalized) {
  if (!strip.image || strip.frames < 1) return -1;
  // Rounds to the nearest frame: with 5 frames, 0.6 gives 0.6 x 4 + 0.5 = 2.9, so frame 2, and 1.0
  // gives frame 4.
  const int frame = static_cast<int>(Clamp01(normalized) * (strip.frames - 1) + 0.5);
  return frame < strip.frames ? frame : strip.frames - 1;
}

}  // namespace

IControl::IControl(IPlugBase* owner, const PixelRect& rect, int paramIndex, const BlendSpec& blend)
    : owner_(owner), rect_(rect), paramIndex_(paramIndex), blend_(blend), valueBits_(BitsOf(0.0)) {}

double IControl::Value() const { return DoubleOf(valueBits_.load(std::memory_order_acquire)); }

void IControl::SetValue(double normalized) {
  if (std::isnan(normalized)) return;
  valueBits_.store(BitsOf(Clamp01(normalized)), std::memory_order_release);
}

void IControl::SetDefaultValue(double normalized) {
  // Leaves hasDefault_ as it was, so a NaN cannot give a double-click something to return to.
  if (std::isnan(normalized)) return;
  defaultValue_ = Clamp01(normalized);
  hasDefault_ = true;
}

int IControl::FrameForValue(double) const { return -1; }
void IControl::Draw(PixelBuffer&, int, const PixelRect&) const {}
void IControl::OnMouseDown(int, int, const MouseMods&) {}
// Forwarding to the press handler is what makes a fast second click on a switch count; knobs
// override it.
void IControl::OnMouseDoubleClick(int x, int y, const MouseMods& mods) { OnMouseDown(x, y, mods); }
void IControl::OnMouseDrag(int, int, const MouseMods&) {}
void IControl::OnMouseUp(int, int, const MouseMods&) {}
void IControl::OnMouseWheel(int, const MouseMods&) {}

// Inside an open gesture only the change is sent, so the host sees no nested begin and end.
void IControl::EditParameter(double normalized) {
  if (inGesture_) {
    ChangeDuringGesture(normalized);
    return;
  }
  BeginGesture();
  ChangeDuringGesture(normalized);
  EndGesture();
}

void IControl::BeginGesture() {
  // Together with the test in EndGesture this pairs every begin with a single end, even if a press
  // arrives twice.
  if (!owner_ || paramIndex_ < 0 || inGesture_) return;
  inGesture_ = true;
  owner_->BeginParameterGesture(paramIndex_);
}

void IControl::ChangeDuringGesture(double normalized) {
  if (!owner_ || paramIndex_ < 0 || std::isnan(normalized)) return;
  // Stored first so that the owner is given the clamped value: 1.2 arrives there as 1.0. On a
  // control without a parameter the value stays unchanged.
  SetValue(normalized);
  owner_->SetParameterFromEditor(paramIndex_, Value());
}

void IControl::EndGesture() {
  // Makes a second call harmless, as when lost capture follows a release. An open gesture also
  // implies a non-null owner_, set by BeginGesture.
  if (!inGesture_) return;
  inGesture_ = false;
  owner_->EndParameterGesture(paramIndex_);
}

IBitmapControl::IBitmapControl(IPlugBase* owner, const PixelRect& rect, int paramIndex,
                               const BlendSpec& blend, const BitmapStrip& strip)
    : IControl(owner, rect, paramIndex, blend), strip_(strip) {}

int IBitmapControl::FrameForValue(double normalized) const {
  return StripFrameForValue(strip_, normalized);
}

void IBitmapControl::Draw(PixelBuffer& target, int frame, const PixelRect& clip) const {
  DrawStripFrame(target, strip_, frame, Rect().left, Rect().top, clip, Blend());
}

ISwitchControl::ISwitchControl(IPlugBase* owner, const PixelRect& rect, int paramIndex,
                               const BlendSpec& blend, const BitmapStrip& strip)
    : IBitmapControl(owner, rect, paramIndex, blend, strip) {}

void ISwitchControl::OnMouseDown(int, int, const MouseMods&) {
  const int frames = Strip().frames;
  // A single frame has nothing to advance to, and frames - 1 would be a division by zero below.
  if (frames < 2) return;
  const int current = static_cast<int>(Value() * (frames - 1) + 0.5);
  // With 3 frames, a value of 0.5 is frame 1 and moves to frame 2, value 1.0; the next click wraps
  // to frame 0.
  const int next = (current + 1) % frames;
  EditParameter(static_cast<double>(next) / (frames - 1));
}

IKnobControl::IKnobControl(IPlugBase* owner, const PixelRect& rect, int paramIndex,
                           const BlendSpec& blend, Direction direction, double gearing)
    : IControl(owner, rect, paramIndex, blend), direction_(direction), gearing_(gearing) {}

void IKnobControl::OnMouseDown(int x, int y, const MouseMods&) {
  lastX_ = x;
  lastY_ = y;
  // Opens the gesture without changing the value; OnMouseUp or OnCaptureLost must close it.
  BeginGesture();
}

// Opens no drag of its own, so mouse moves after a double-click are ignored until the next press.
void IKnobControl::OnMouseDoubleClick(int, int, const MouseMods&) {
  if (HasDefaultValue()) EditParameter(DefaultValue());
}

void IKnobControl::OnMouseDrag(int x, int y, const MouseMods& mods) {
  if (!InGesture()) return;
  const bool vertical = direction_ == Direction::kVertical;
  // Up (smaller y) or right raises the value.
  const int moved = vertical ? lastY_ - y : x - lastX_;
  // Each move is measured from the previous one, so after overshooting an end the knob responds as
  // soon as the mouse turns back.
  lastX_ = x;
  lastY_ = y;
  const int size = vertical ? Rect().Height() : Rect().Width();
  if (moved == 0 || size <= 0 || !(gearing_ > 0.0)) return;
  // A knob 50 pixels high with gearing 4 sweeps in 200 pixels: 10 pixels change the value by 0.05,
  // or by 0.005 when fine.
  const double sweep = gearing_ * size * (mods.Fine() ? 10.0 : 1.0);
  const double before = Value();
  const double after = Clamp01(before + moved / sweep);
  if (after != before) ChangeDuringGesture(after);
}

void IKnobControl::OnMouseUp(int, int, const MouseMods&) { EndGesture(); }

void IKnobControl::OnMouseWheel(int notches, const MouseMods& mods) {
  const double before = Value();
  const double after = Clamp01(before + notches * (mods.Fine() ? 0.001 : 0.01));
  // At an end stop nothing changes, so the host gets no empty edit.
  if (after != before) EditParameter(after);
}

void IKnobControl::OnCaptureLost() { EndGesture(); }

IKnobMultiControl::IKnobMultiControl(IPlugBase* owner, const PixelRect& rect, int paramIndex,
                                     const BlendSpec& blend, const BitmapStrip& strip,
                                     Direction direction, double gearing)
    : IKnobControl(owner, rect, paramIndex, blend, direction, gearing), strip_(strip) {}

int IKnobMultiControl::FrameForValue(double normalized) const {
  return StripFrameForValue(strip_, normalized);
}

void IKnobMultiControl::Draw(PixelBuffer& target, int frame, const PixelRect& clip) const {
  DrawStripFrame(target, strip_, frame, Rect().left, Rect().top, clip, Blend());
}
