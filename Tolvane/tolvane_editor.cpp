// The editor layout of the Tolvane panel: the editor window, its images and
// controls.
#include "Tolvane/tolvane.h"

// Until the panel is built the plug-in runs without an editor.
void Tolvane::BuildEditor() {}
