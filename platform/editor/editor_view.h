// The editor seam of the platform. The wrapper talks to an attached editor only
// through this class: it forwards host parameter changes to the controls and
// the editor opcodes (rect, open, close, idle) to the window.
//
// This is the seam only; the bitmap editor (controls, back buffer, native
// windows) fills it in.
#pragma once

class IPlugBase;

class EditorView {
 public:
  // Any thread, during construction of the owner plug-in.
  EditorView(IPlugBase* owner, int width, int height, int frameRate)
      : owner_(owner), width_(width), height_(height), frameRate_(frameRate) {}
  virtual ~EditorView() = default;

  EditorView(const EditorView&) = delete;
  EditorView& operator=(const EditorView&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  int FrameRate() const { return frameRate_; }
  IPlugBase* Owner() const { return owner_; }

  // Instance mutex held. Gives every control bound to the parameter its new
  // normalized value; redrawn at the next timer tick.
  virtual void PushParamToControls(int paramIndex, double normalized) {
    (void)paramIndex;
    (void)normalized;
  }

  // User-interface thread, instance mutex held. Opens the window as a child of
  // the host's native window handle; false if it could not be opened.
  virtual bool Open(void* parentWindow) {
    (void)parentWindow;
    return false;
  }
  // User-interface thread, instance mutex held.
  virtual void Close() {}
  // User-interface thread, instance mutex held. Hosts may call it rarely or never.
  virtual void Idle() {}

 private:
  IPlugBase* owner_;
  int width_;
  int height_;
  int frameRate_;
};
