// The test image modules on Windows: module handles and GetProcAddress.
#include <windows.h>

#include "tests/graphics/image_module.h"

// Finds the library that contains this code from the address of one of its own functions, without
// adding a reference, and opens other libraries and their exports by name.
void* OwnModuleHandle() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&OwnModuleHandle), &module);
  return module;
}

void* OpenModule(const char* path) { return LoadLibraryA(path); }

void* ModuleFunction(void* module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}
