// The portable half of the bitmap editor, on the platform core's editor
// interface (platform/editor_interface.h): the core forwards host parameter
// changes to the controls and the editor opcodes (rect, open, close, idle) to
// the window. Everything else here is the editor's own: the control list, the
// back buffer composed from it, and the mouse and keyboard gestures, which the
// native windows (EditorWindow) feed in.
// Without a window (before Open, or headless in tests) the editor is whole but
// shows nothing.
//
// Threads: construction on the construction thread; values from any thread
// through atomics; everything else on the user-interface thread, which is the
// thread the window's events and redraw timer run on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/editor/controls.h"
#include "platform/editor/editor_types.h"
#include "platform/editor/pixel_buffer.h"
#include "platform/editor_interface.h"

class IPlugBase;

enum class MouseButton { kLeft, kRight };
enum class TextKey { kEnter, kEscape, kBackspace };

class EditorView : public IEditor {
 public:
  // Construction thread. frameRate 0 selects 25 redraws a second.
  EditorView(IPlugBase* owner, int width, int height, int frameRate);
  ~EditorView() override;

  EditorView(const EditorView&) = delete;
  EditorView& operator=(const EditorView&) = delete;

  // Any thread.
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  int FrameRate() const { return frameRate_; }
  IPlugBase* Owner() const { return owner_; }
  // Any thread: milliseconds between redraw ticks (40 at the default rate).
  int RedrawIntervalMs() const;

  // Construction thread: the module whose "PNG" resources the images come from.
  void SetModuleHandle(void* moduleHandle) { moduleHandle_ = moduleHandle; }
  void* ModuleHandle() const { return moduleHandle_; }

  // Construction thread. Loads image `number` (decoded once per process) as a
  // strip of `frames` frames. A missing or undecodable image gives a strip
  // without image, 0 x 0, that draws nothing.
  BitmapStrip LoadBitmapStrip(int number, const char* sourceFileName, int frames);
  BitmapStrip LoadBitmapStrip(const EditorImage& image) {
    return LoadBitmapStrip(image.number, image.sourceFile, image.frames);
  }
  // Construction thread. Loads the image as one frame and puts an IBitmapControl
  // without parameter, drawn by plain copy, at the front of the control list.
  void AttachBackgroundBitmap(int number, const char* sourceFileName);
  void AttachBackgroundBitmap(const EditorImage& image) {
    AttachBackgroundBitmap(image.number, image.sourceFile);
  }
  // Construction thread. Takes ownership; returns the control's index, the
  // number of controls before it. A null control is not added and gives -1.
  int AddControl(IControl* control);

  // Any thread, no lock (the list is fixed after construction).
  int ControlCount() const { return static_cast<int>(controls_.size()); }
  IControl* GetControl(int index) const;

  // Any thread, the audio thread included; takes no lock. Gives the control at
  // index the normalized value; an index outside the list is ignored. The
  // control is redrawn at the next tick if what it shows changed.
  void PushControlValue(int index, double normalized);

  // Instance mutex held, any thread. Gives every control bound to the
  // parameter its new normalized value; redrawn at the next timer tick. The
  // first value a control receives (AttachEditor) is its double-click value.
  void PushParamToControls(int paramIndex, double normalized) override;

  // Opening and closing come in three steps, so that whoever holds the
  // instance mutex (which the audio thread waits for) never waits for the
  // window system or for a thread of the editor: PrepareOpen, then Open under
  // the mutex; Close under the mutex, then FinishClose. The wrapper runs them
  // in this order for the editor opcodes.
  //
  // User-interface thread, instance mutex NOT held, right before Open with the
  // same parent: everything of opening that waits for the window system
  // (connecting to it, creating the window).
  void PrepareOpen(void* parentWindow) override { (void)parentWindow; }
  // User-interface thread, instance mutex held. Shows the window PrepareOpen
  // made as a child of the host's native window handle; false if it could not
  // be opened (always, for the portable editor without a window, and without
  // PrepareOpen). Opening an open editor closes it first.
  bool Open(void* parentWindow) override;
  // User-interface thread, instance mutex held. Closes the window; a drag in
  // progress ends its gesture at the host (from the editor's own thread, where
  // it has one, as soon as that thread is free). The controls stay for the
  // next Open.
  void Close() override;
  // User-interface thread, instance mutex NOT held, right after Open or Close:
  // the rest of both, which waits for the window system or wakes a thread of
  // the editor (the closed window is gone when it returns), and whatever a
  // PrepareOpen left that Open did not take.
  void FinishClose() override {}
  // User-interface thread, instance mutex held. Hosts may call it rarely or never.
  void Idle() override {}
  // Any thread: whether a window is open.
  virtual bool IsOpen() const { return false; }
  // The thread that destroys the instance, instance mutex NOT held, before the
  // destruction begins: closes a window still open and waits until no thread
  // of the editor can call into the plug-in any more.
  void Shutdown() override {}

  // User-interface thread, instance mutex not held: the gestures, in editor
  // pixels. A press goes to the visible control of highest index whose
  // rectangle holds the point; it keeps the mouse until the release.
  void OnMouseDown(int x, int y, MouseButton button, const MouseMods& mods, bool doubleClick);
  void OnMouseMove(int x, int y, const MouseMods& mods);
  void OnMouseUp(int x, int y, MouseButton button, const MouseMods& mods);
  // notches > 0 turns up.
  void OnMouseWheel(int x, int y, int notches, const MouseMods& mods);
  // Ends a drag in progress at the host (window closing, mouse capture lost).
  void EndMouseCapture();
  // The index of the control a press at x, y goes to, -1 if none.
  int ControlAt(int x, int y) const;

  // User-interface thread: the text box a right-click opens on a control bound
  // to a parameter, holding the parameter's display text.
  bool TextEntryOpen() const { return textControl_ >= 0; }
  int TextEntryControl() const { return textControl_; }
  PixelRect TextEntryRect() const { return textRect_; }
  const std::string& TextEntryText() const { return textEntry_; }
  // Typing into the box for windows that draw it themselves: Enter commits,
  // Escape cancels.
  void OnTextEntryChar(char c);
  void OnTextEntryKey(TextKey key);
  // Enter: sets the parameter through its own text parsing, closes the box;
  // text that does not parse changes nothing. False if nothing was set.
  bool CommitTextEntry(const char* text);
  // Escape or focus loss: closes the box, changes nothing.
  void CancelTextEntry();

  // User-interface thread: recomposes the back buffer where what the controls
  // show changed since the last call (everything on the first call after
  // construction or Invalidate) and returns those rectangles, to be shown.
  std::vector<PixelRect> Redraw();
  // User-interface thread: the next Redraw composes everything.
  void Invalidate();
  // User-interface thread: marks a part of the panel to be recomposed.
  void InvalidateArea(const PixelRect& rect);
  const PixelBuffer& BackBuffer() const { return backBuffer_; }

 protected:
  // The thread that destroys the instance, instance mutex NOT held: Close
  // under the mutex (the first step of Shutdown).
  void CloseHoldingInstanceMutex();
  // User-interface thread: the text box opened or closed; windows that show
  // a native box of their own create or remove it here.
  virtual void OnTextEntryOpened() {}
  virtual void OnTextEntryClosed() {}

 private:
  void ComposeArea(const PixelRect& area);
  void OpenTextEntry(int controlIndex);
  void CloseTextEntry();
  void AddDirty(const PixelRect& rect);

  IPlugBase* owner_;
  int width_;
  int height_;
  int frameRate_;
  void* moduleHandle_ = nullptr;
  std::vector<std::unique_ptr<IControl>> controls_;

  // User-interface thread only.
  PixelBuffer backBuffer_;
  std::vector<int> shownFrames_;  // per control what the back buffer shows, -2 unknown
  std::vector<PixelRect> dirty_;
  bool composeAll_ = true;
  int capturedControl_ = -1;
  int textControl_ = -1;
  PixelRect textRect_;
  std::string textEntry_;
  bool textReplaceOnType_ = false;  // the first key typed replaces the shown text
};
