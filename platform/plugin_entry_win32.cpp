// The module handle on Windows: recorded by the library's DLL entry point.
#include <windows.h>

#include <atomic>

#include "platform/plugin_entry.h"

namespace {

std::atomic<void*> moduleHandle{nullptr};

}  // namespace

// Stores the handle on every notification (always the same one) and never
// refuses the load.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)reason;
  (void)reserved;
  moduleHandle.store(instance, std::memory_order_relaxed);
  return TRUE;
}

void* PluginModuleHandle() { return moduleHandle.load(std::memory_order_relaxed); }
