// The two halves of the test library image_module.cpp and the loader that the
// test program uses to open it.
#pragma once

#if defined(_WIN32)
#define IMAGE_MODULE_EXPORT __declspec(dllexport)
#else
#define IMAGE_MODULE_EXPORT __attribute__((visibility("default")))
#endif

// In the test library: the handle of the library itself.
void* OwnModuleHandle();

// In the test program: opens a library by path, null if it cannot.
void* OpenModule(const char* path);
// In the test program: a function exported by an opened library, or null.
void* ModuleFunction(void* module, const char* name);
