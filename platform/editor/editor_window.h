// The editor the plug-ins create: the portable EditorView shown in a native
// child window of the host's window, sized exactly to the editor. One header,
// one implementation per system: editor_window_win32.cpp (a registered window
// class, a 40 ms timer, GDI blits, an edit control for the text box) and
// editor_window_x11.cpp (an X11 child window with its own connection and a
// thread that reads its events and redraws at the frame rate, so it works
// whether or not the host calls the editor-idle opcode; it draws its own text
// box).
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

  // User-interface thread, instance mutex held. parentWindow is the host's
  // HWND on Windows, its X11 Window id on Linux. Opening an open editor
  // closes it first.
  bool Open(void* parentWindow) override;
  // User-interface thread, instance mutex held.
  void Close() override;
  // Any thread.
  bool IsOpen() const override;
  // Thread that destroys the instance, instance mutex not held.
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
