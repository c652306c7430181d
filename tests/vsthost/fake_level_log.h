// The fake "Level" plug-in's own record of the host's calls (fake_plugin.cpp),
// read through a second handle on the library the host loads: both handles
// share one loaded copy, so the test sees what the host did.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/host/plugin_library.h"

class FakeLevelLog {
 public:
  // Loads the fake and clears its record.
  FakeLevelLog() {
    if (!library.Load(FAKE_LEVEL_PATH)) {
      ADD_FAILURE() << "cannot load the fake plug-in: " << library.Error();
      return;
    }
    read = Export<const char* (*)()>("FakeCallLog");
    frames = Export<long (*)()>("FakeFramesProcessed");
    auto reset = Export<void (*)()>("FakeResetLog");
    if (!read || !frames || !reset) {
      ADD_FAILURE() << "the fake plug-in does not export its record";
      return;
    }
    reset();
  }
  // The host's calls so far, as space-separated words ("open rate=44100 ...").
  std::string Calls() const { return read ? read() : ""; }
  // Frames given to the process calls so far.
  long Frames() const { return frames ? frames() : -1; }

 private:
  // The loader hands out every export as an entry; these are plain functions.
  template <typename Function>
  Function Export(const char* name) const {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(library.FindEntry(name)));
  }

  PluginLibrary library;
  const char* (*read)() = nullptr;
  long (*frames)() = nullptr;
};
