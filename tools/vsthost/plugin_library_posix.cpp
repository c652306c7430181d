#include "tools/vsthost/plugin_library.h"

#include <dlfcn.h>
#include <link.h>

std::unique_ptr<PluginLibrary> PluginLibrary::Open(const std::string& path, std::string& error) {
  // A bare file name would make dlopen search the system's library paths;
  // the host loads exactly the file it was given.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    error = why ? why : "dlopen failed";
    return nullptr;
  }
  return std::unique_ptr<PluginLibrary>(new PluginLibrary(handle));
}

PluginLibrary::~PluginLibrary() { dlclose(handle); }

void* PluginLibrary::Symbol(const char* name) const {
  void* symbol = dlsym(handle, name);
  if (!symbol) return nullptr;
  // dlsym also searches the libraries this one depends on; a "main" found
  // there is not the plug-in's entry. A shared object is linked at address 0,
  // so its load bias is the base of the object that holds its own symbols.
  Dl_info symbolInfo{};
  struct link_map* library = nullptr;
  if (dladdr(symbol, &symbolInfo) == 0) return nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &library) != 0 || !library) return nullptr;
  return reinterpret_cast<void*>(library->l_addr) == symbolInfo.dli_fbase ? symbol : nullptr;
}
