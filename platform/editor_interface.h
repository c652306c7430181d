// What the platform core asks of a plug-in's editor, and nothing more: its
// size, the parameter values for its controls, and the host's editor opcodes.
// The bitmap editor (platform/editor) implements it on top of the core; the
// core never sees how an editor draws.
#pragma once

class IEditor {
 public:
  virtual ~IEditor() = default;

  // Any thread. The rectangle the host gives the editor, in pixels.
  virtual int Width() const = 0;
  virtual int Height() const = 0;

  // Instance mutex held, any thread. Gives every control bound to the
  // parameter its new normalized value. The first value a control receives
  // (when the editor is attached) is its default.
  virtual void PushParamToControls(int paramIndex, double normalized) = 0;

  // Opening and closing come in three steps, so that whoever holds the
  // instance mutex (which the audio thread waits for) never waits for the
  // window system or for a thread of the editor: PrepareOpen, then Open under
  // the mutex; Close under the mutex, then FinishClose. The wrapper runs them
  // in this order for the editor opcodes.
  //
  // User-interface thread, instance mutex NOT held, right before Open with
  // the same parent: whatever of opening waits for the window system.
  virtual void PrepareOpen(void* parentWindow) { (void)parentWindow; }
  // User-interface thread, instance mutex held. Opens the editor as a child
  // of the host's native window handle; false if it could not be opened.
  virtual bool Open(void* parentWindow) = 0;
  // User-interface thread, instance mutex held. Closes the editor; what it
  // shows stays for the next Open.
  virtual void Close() = 0;
  // User-interface thread, instance mutex NOT held, right after Open or
  // Close: the rest of both that waits for the window system or for a thread
  // of the editor.
  virtual void FinishClose() {}
  // User-interface thread, instance mutex held. Hosts may call it rarely or never.
  virtual void Idle() {}
  // The thread that destroys the instance, instance mutex NOT held, before
  // the destruction begins: closes an editor still open and waits until none
  // of its threads can call into the plug-in any more.
  virtual void Shutdown() {}
};
