// The module handle on POSIX systems: the dynamic loader's handle of the
// shared library that holds this code.
#include <dlfcn.h>

#include "platform/plugin_entry.h"

namespace {

void* FindOwnHandle() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&FindOwnHandle), &info) == 0 || !info.dli_fname) {
    return nullptr;
  }
  // RTLD_NOLOAD hands back the handle of the loaded library without loading
  // anything; closing it again drops the extra reference, and the handle
  // stays valid while the library stays loaded.
  void* handle = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle;
}

}  // namespace

void* PluginModuleHandle() {
  static void* const moduleHandle = FindOwnHandle();
  return moduleHandle;
}
