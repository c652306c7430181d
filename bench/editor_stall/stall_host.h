// The system side of the editor-stall benchmark, one file per system
// (stall_host_x11.cpp, stall_host_win32.cpp): the host's window the editor
// opens in, a user's drag on the open editor, and the audio thread's priority.
#pragma once

#include <memory>

class HostWindow {
 public:
  virtual ~HostWindow() = default;
  // Creating thread, which must be the one that calls everything else. A
  // shown top-level window of width x height; null without a display.
  static std::unique_ptr<HostWindow> Create(int width, int height);

  // The handle effEditOpen takes: the HWND, or the X11 Window id.
  virtual void* Parent() const = 0;
  // Right after effEditOpen: finds the editor's window, the parent's child.
  virtual bool FindEditor() = 0;
  // Presses the left button at editor pixel x, y, moves up by dy pixels
  // (down if dy < 0) in steps, running the window system stepMs between
  // them, and releases.
  virtual void Drag(int x, int y, int dy, int steps, int stepMs) = 0;
  // Runs the window system for ms milliseconds (the host's message loop).
  virtual void Run(int ms) = 0;
};

// Calling thread: the priority an audio thread of a host gets, where the
// system grants it. Says what the thread got.
const char* RaiseToAudioPriority();
