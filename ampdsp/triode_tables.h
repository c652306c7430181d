// The stored plate-curve fits and the two plug-ins' stage settings.
#pragma once

#include "ampdsp/triode_stage.h"

namespace ampdsp {

// Every Varnok stage.
inline constexpr TriodeCurve TriodeCurveV = {{
    142.8171727640615,      -0.3422120436979589,   -123.6087522970126,   0.09505440254949774,
    36.22436698154447,      0.04008296491168297,   -0.1438583704939422,  0.007959757890130313,
    -0.9070123258972268,    0.0009378363331753669, 0.008098036474826214, 6.441500399984654e-05,
    0.01556417689168246,
}};

// Tolvane's channel-0 stages.
inline constexpr TriodeCurve TriodeCurveT0 = {{
    91.16591958343261,      0.1029393252178504,    -61.78065426148469,    0.2087821929158114,
    21.1264527595891,       0.04596619818001289,   -2.692014417231092,    0.01393224656816381,
    0.2634849660615173,     0.001344483031666339,  -0.007861390405233967, 5.379248947885268e-05,
    0.0001393420332268739,
}};

// Tolvane's channel-1 stages.
inline constexpr TriodeCurve TriodeCurveT1 = {{
    92.5817535389297,       0.07224083259162377,   -64.53953262034481,    0.2049067276401282,
    22.45500270956209,      0.04574771514593597,   -2.962115923952139,    0.0144639618223571,
    0.2948218509201928,     0.00139057968288856,   -0.009300157705428844, 5.57257101761762e-05,
    0.0001677997695190292,
}};

// Varnok: the supply becomes the curve's value at the cut-off, so the plate is
// continuous across it.
inline constexpr TriodeSettings VarnokTriodeSettings = {0.000375, 50, 0.1, -10.0, true, false};

// Tolvane: ten times the grid current, a shorter solve, and the plate held at
// or below supply + cathode voltage.
inline constexpr TriodeSettings TolvaneTriodeSettings = {0.00375, 20, 0.25, -8.8, false, true};

}  // namespace ampdsp
