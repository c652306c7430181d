// The editor's controls: a rectangle of the panel, an optional parameter and a
// normalized value 0..1 that decides what it shows. The editor draws them in
// index order and gives each mouse gesture to the visible control on top.
//
// Values cross threads: the host, the audio thread and the editor all set them,
// the editor's redraw reads them without the instance mutex. A value is one
// atomic 64-bit word, so a reader sees either the old or the new value whole.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/editor/editor_types.h"

class IPlugBase;
struct PixelBuffer;

struct MouseMods {
  bool shift = false;
  bool ctrl = false;
  // Ctrl or Shift: knobs move ten times finer.
  bool Fine() const { return shift || ctrl; }
};

class IControl {
 public:
  // Construction thread. paramIndex -1 binds the control to no parameter.
  IControl(IPlugBase* owner, const PixelRect& rect, int paramIndex, const BlendSpec& blend);
  virtual ~IControl() = default;

  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;

  // Any thread.
  const PixelRect& Rect() const { return rect_; }
  int ParamIndex() const { return paramIndex_; }
  const BlendSpec& Blend() const { return blend_; }

  // Any thread, no lock: the normalized value, clamped to 0..1; NaN is ignored.
  double Value() const;
  void SetValue(double normalized);
  // Any thread, no lock. A hidden control neither draws nor takes the mouse.
  bool IsHidden() const { return hidden_.load(std::memory_order_acquire); }
  void Hide(bool hidden) { hidden_.store(hidden, std::memory_order_release); }

  // The value a double-click returns to: the first value the parameter gave
  // the control (when the editor was attached). Instance mutex held.
  double DefaultValue() const { return defaultValue_; }
  bool HasDefaultValue() const { return hasDefault_; }
  void SetDefaultValue(double normalized);

  // Any thread: the frame the value selects, -1 when the control draws nothing.
  virtual int FrameForValue(double normalized) const;
  // User-interface thread: draws frame `frame` limited to clip.
  virtual void Draw(PixelBuffer& target, int frame, const PixelRect& clip) const;

  // User-interface thread; the editor calls these with the instance mutex not
  // held. The defaults do nothing.
  virtual void OnMouseDown(int x, int y, const MouseMods& mods);
  virtual void OnMouseDoubleClick(int x, int y, const MouseMods& mods);
  virtual void OnMouseDrag(int x, int y, const MouseMods& mods);
  virtual void OnMouseUp(int x, int y, const MouseMods& mods);
  virtual void OnMouseWheel(int notches, const MouseMods& mods);
  // The press that began a drag will see no release (the window closes):
  // whatever the press opened at the host is closed.
  virtual void OnCaptureLost() {}

  // User-interface thread: one complete change from the editor: the host sees
  // begin edit, the automation and end edit (only the automation inside a drag).
  void EditParameter(double normalized);

 protected:
  // User-interface thread: the parts of a drag.
  void BeginGesture();
  void ChangeDuringGesture(double normalized);
  void EndGesture();
  bool InGesture() const { return inGesture_; }

  IPlugBase* Owner() const { return owner_; }

 private:
  IPlugBase* owner_;
  PixelRect rect_;
  int paramIndex_;
  BlendSpec blend_;
  std::atomic<uint64_t> valueBits_;
  std::atomic<bool> hidden_{false};
  double defaultValue_ = 0.0;
  bool hasDefault_ = false;
  bool inGesture_ = false;
};

// Shows one frame of a strip chosen by the value: frame int(v x (frames - 1) + 0.5).
// With parameter -1 it is an indicator or the background and ignores the mouse.
class IBitmapControl : public IControl {
 public:
  // Construction thread. rect is normally StripRect(x, y, strip).
  IBitmapControl(IPlugBase* owner, const PixelRect& rect, int paramIndex, const BlendSpec& blend,
                 const BitmapStrip& strip);

  const BitmapStrip& Strip() const { return strip_; }
  int FrameForValue(double normalized) const override;
  void Draw(PixelBuffer& target, int frame, const PixelRect& clip) const override;

 private:
  BitmapStrip strip_;
};

// A push-button or toggle: each click (a double-click counts as one more)
// advances one frame and sets the parameter to that frame's value.
class ISwitchControl : public IBitmapControl {
 public:
  // Construction thread.
  ISwitchControl(IPlugBase* owner, const PixelRect& rect, int paramIndex, const BlendSpec& blend,
                 const BitmapStrip& strip);

  void OnMouseDown(int x, int y, const MouseMods& mods) override;
};

// A knob without a picture of its own: a drag along its direction sweeps the
// whole range over `gearing` control heights (widths, when horizontal); up or
// right raises. Ctrl or Shift make it ten times finer; the wheel moves 0.01 a
// notch (0.001 fine); a double-click returns to the default value.
class IKnobControl : public IControl {
 public:
  enum class Direction { kVertical, kHorizontal };

  // Construction thread.
  IKnobControl(IPlugBase* owner, const PixelRect& rect, int paramIndex, const BlendSpec& blend,
               Direction direction, double gearing);

  Direction KnobDirection() const { return direction_; }
  double Gearing() const { return gearing_; }

  void OnMouseDown(int x, int y, const MouseMods& mods) override;
  void OnMouseDoubleClick(int x, int y, const MouseMods& mods) override;
  void OnMouseDrag(int x, int y, const MouseMods& mods) override;
  void OnMouseUp(int x, int y, const MouseMods& mods) override;
  void OnMouseWheel(int notches, const MouseMods& mods) override;
  void OnCaptureLost() override;

 private:
  Direction direction_;
  double gearing_;
  int lastX_ = 0;
  int lastY_ = 0;
};

// A knob drawn from a film strip: frame int(v x (frames - 1) + 0.5).
class IKnobMultiControl : public IKnobControl {
 public:
  // Construction thread.
  IKnobMultiControl(IPlugBase* owner, const PixelRect& rect, int paramIndex, const BlendSpec& blend,
                    const BitmapStrip& strip, Direction direction = Direction::kVertical,
                    double gearing = 4.0);

  const BitmapStrip& Strip() const { return strip_; }
  int FrameForValue(double normalized) const override;
  void Draw(PixelBuffer& target, int frame, const PixelRect& clip) const override;

 private:
  BitmapStrip strip_;
};
