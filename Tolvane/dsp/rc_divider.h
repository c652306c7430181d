// The first-order RC divider design of the shared biquad section, Tolvane's own.
#pragma once

#include "ampdsp/biquad.h"

namespace tolvane {

// First-order divider: a node fed through a series resistor bridged by a
// capacitor and loaded by a resistor to ground. Resistances in ohms,
// capacitance in farads, processing rate in Hz; clears the section's states.
void DesignRcDivider(ampdsp::Biquad& section, double groundResistor, double seriesResistor,
                     double capacitance, double rate);

}  // namespace tolvane
