// The editor the plug-ins create: the portable EditorView shown in a native
// child window of the host's window, sized exactly to the editor. One header,
// one implementation per system: editor_window_win32.cpp (a registered window
// class, a 40 ms timer, GDI blits, an edit control for the text box) and
// editor_window_x11.cpp (an X11 child window with its own connection and a
// thread that reads its events and redraws at the frame rate, so it works
// whether or not the host calls the editor-idle opcode; it draws its own text
// box). Both do what waits for the window system in PrepareOpen and
// FinishClose, outside the instance mutex.
#pragma once

#include <memory>

#include "platform/editor/editor_view.h"

class EditorWindow : public EditorView {
 public:
  // Construction thread. frameRate 0 selects 25 redraws a second.
  EditorWindow(IPlugBase* owner, int width, int height, int frameRate);
  // Thread that destroys the plug-in, instance mutex not held. Closes a window
  // still open.
  ~EditorWindow() override;

  // User-interface thread, instance mutex NOT held. Connects to the window
  // system and creates the window in parentWindow: the host's HWND on
  // Windows, its X11 Window id on Linux.
  void PrepareOpen(void* parentWindow) override;
  // User-interface thread, instance mutex held. Shows the window PrepareOpen
  // made for this parent; false without one. Opening an open editor closes
  // it first.
  bool Open(void* parentWindow) override;
  // User-interface thread, instance mutex held. Waits for nothing.
  void Close() override;
  // User-interface thread, instance mutex NOT held. Destroys the closed
  // windows and what an Open did not take; the editor's thread (X11) takes
  // up the opened window from here.
  void FinishClose() override;
  // Any thread.
  bool IsOpen() const override;
  // Thread that destroys the instance, instance mutex not held. Closes the
  // window and returns once no thread of the editor runs any more.
  void Shutdown() override;
  // Native handle of the editor's own window (HWND or X11 Window id), null
  // while closed. User-interface thread.
  void* NativeHandle() const;

  struct Native;  // the system's window state, in the system's file

 protected:
  void OnTextEntryOpened() override;
  void OnTextEntryClosed() override;

 private:
  std::unique_ptr<Native> native_;
};
