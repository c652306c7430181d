// The host-side plug-in library: finding its entry.
#include "platform/host/plugin_library.h"

vst2::EntryProc PluginLibrary::FindEntry() const {
  vst2::EntryProc entry = FindEntry("VSTPluginMain");
  return entry ? entry : FindEntry("main");
}
