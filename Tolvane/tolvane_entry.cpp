// The library's entries VSTPluginMain and main: each creates one Tolvane
// instance under the library's creation lock and returns its effect record,
// or null when construction fails.
#include "Tolvane/tolvane.h"
#include "platform/plugin_entry.h"

OSTREL_VST2_ENTRY(Tolvane)
