// The editor layout of the Varnok panel: the editor window, its images and
// controls, and the indicator lights' entries of ledControls.
#include "Varnok/varnok.h"

// Until the panel is built the plug-in runs without an editor; every row of
// ApplyParamChange still stores its fields and no light is pushed.
void Varnok::BuildEditor() {}

void Varnok::PushLight(int slot, double value) {
  (void)slot;
  (void)value;
}
