// The shared machinery of a plug-in library's two exported entries,
// VSTPluginMain and main, which a VST2 host calls with its callback to get
// the effect record of a new instance.
//
// A plug-in library supplies its factory through one line at namespace scope
// of one of its sources:
//
//   OSTREL_VST2_ENTRY(Varnok)   // Varnok(vst2::HostCallback) builds an instance
//
// Process-wide state of the library (one each per loaded library): the
// creation lock that serialises instance creation, set up when the library
// is loaded, and the library's own module handle.
#pragma once

#include "platform/iplug_vst.h"
#include "platform/vst2_abi.h"

using PluginFactory = IPlugVST* (*)(vst2::HostCallback host);

// Any thread. Under the library's creation lock: builds an instance with the
// factory, names every preset slot still empty "Empty", raises the record's
// program count to at least 1 and returns the record. Null, with the lock
// released and nothing of the instance kept, when construction fails (out
// of memory or any other exception); no exception leaves it.
vst2::Effect* CreatePluginEffect(vst2::HostCallback host, PluginFactory factory);

// Any thread. The plug-in library's own module handle: on Windows the handle
// the DLL entry point records; elsewhere the handle the dynamic loader has
// for the library that holds this code.
void* PluginModuleHandle();

#if defined(_WIN32)
#define OSTREL_VST2_EXPORT __declspec(dllexport)
#else
#define OSTREL_VST2_EXPORT __attribute__((visibility("default")))
#endif

// main cannot be a C++ function named main that returns a pointer, so the
// second entry is an ordinary function whose symbol is named "main".
#define OSTREL_VST2_ENTRY(PluginClass)                                                  \
  static IPlugVST* OstrelCreatePlugin(vst2::HostCallback host) {                       \
    return new PluginClass(host);                                                      \
  }                                                                                    \
  extern "C" OSTREL_VST2_EXPORT vst2::Effect* VSTPluginMain(vst2::HostCallback host) { \
    return CreatePluginEffect(host, &OstrelCreatePlugin);                              \
  }                                                                                    \
  extern "C" OSTREL_VST2_EXPORT vst2::Effect* OstrelVst2MainEntry(vst2::HostCallback)  \
      __asm__("main");                                                                 \
  extern "C" vst2::Effect* OstrelVst2MainEntry(vst2::HostCallback host) {              \
    return VSTPluginMain(host);                                                        \
  }
