// The host-side plug-in library on Linux: dlopen and dlsym.
#include <dlfcn.h>

#include "platform/host/plugin_library.h"

bool PluginLibrary::Load(const std::string& path) {
  Unload();
  error_.clear();
  // RTLD_NOW makes a missing symbol fail here, not at a later call into the library; RTLD_LOCAL
  // keeps its symbols from serving libraries loaded after it.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* reason = dlerror();
    error_ = reason ? reason : "cannot load " + path;
  }
  return handle_ != nullptr;
}

void PluginLibrary::Unload() {
  if (handle_) dlclose(handle_);
  // Makes a repeated Unload do nothing.
  handle_ = nullptr;
}

vst2::EntryProc PluginLibrary::FindEntry(const char* name) const {
  if (!handle_ || !name) return nullptr;
  return reinterpret_cast<vst2::EntryProc>(dlsym(handle_, name));
}
