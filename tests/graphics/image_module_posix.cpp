// The test image modules on Linux: the library's own handle and dlopen.
#include <dlfcn.h>

#include "tests/graphics/image_module.h"

// The embedded table is linked into the library itself, so no handle is needed.
void* OwnModuleHandle() { return nullptr; }

// Global, as some hosts open plug-ins: the harder case for keeping libraries apart.
void* OpenModule(const char* path) { return dlopen(path, RTLD_NOW | RTLD_GLOBAL); }

void* ModuleFunction(void* module, const char* name) { return dlsym(module, name); }
