// The RC divider design of a biquad section, by backward Euler.
#include "Tolvane/dsp/rc_divider.h"

namespace tolvane {

// Current balance at the node, with the capacitor's current by backward Euler:
//   (x - y) / Rs + k ((x - y) - (x1 - y1)) = y / Rg,   k = C rate,
// so y = ((k + 1/Rs) x - k x1 + k y1) / (1/Rg + 1/Rs + k). The gain is
// Rg / (Rg + Rs) at 0 Hz and tends to 1 towards the Nyquist frequency, where
// the capacitor shorts Rs.
void DesignRcDivider(ampdsp::Biquad& section, double groundResistor, double seriesResistor,
                     double capacitance, double rate) {
  const double k = capacitance * rate;
  section.invA0 = 1.0 / (1.0 / groundResistor + 1.0 / seriesResistor + k);
  section.a1 = -k;
  section.a2 = 0.0;
  section.b0 = k + 1.0 / seriesResistor;
  section.b1 = -k;
  section.b2 = 0.0;
  section.ClearState();
}

}  // namespace tolvane
