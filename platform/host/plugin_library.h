// The host side of a plug-in library: loads a VST2 library by path, finds its
// entry and unloads it. For programs that host our plug-ins (the command-line
// host, the tests); a plug-in never includes this.
#pragma once

#include <string>

#include "platform/vst2_abi.h"

class PluginLibrary {
 public:
  PluginLibrary() = default;
  ~PluginLibrary() { Unload(); }
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  // Calling thread. Loads the library at path (unloading any earlier one);
  // false, with the reason in Error(), if it cannot be loaded. A bare file
  // name is searched for by the system's rules, so pass "./name.so" for the
  // current directory on Linux.
  bool Load(const std::string& path);
  // Calling thread. Unloads the library; every effect from it must be closed first.
  void Unload();
  bool IsLoaded() const { return handle_ != nullptr; }
  // Any thread. The loader's handle of the library (HMODULE on Windows).
  void* NativeHandle() const { return handle_; }
  const std::string& Error() const { return error_; }

  // Any thread. The exported function of this name, or null.
  vst2::EntryProc FindEntry(const char* name) const;
  // Any thread. VSTPluginMain, or main when the library has only that; null if neither.
  vst2::EntryProc FindEntry() const;

 private:
  void* handle_ = nullptr;
  std::string error_;
};
