// The power amplifier's static transfer curve.
#pragma once

#include "ampdsp/finite_state.h"

namespace tolvane {

// Entry j holds the input x = (j - 1999) / 10 (the nearest double) and the
// curve's output there: -199.9 .. 200.0 in steps of 0.1, 0.0 at entry 1999.
inline constexpr int PowerAmpCurveTableSize = 4000;
extern const double PowerAmpCurveTable[PowerAmpCurveTableSize][2];

// Inverting, with a gain of about -0.4 around zero, saturating towards about
// +0.414 for negative inputs and -0.415 for positive ones.
struct PowerAmpCurve {
  double lastOutput;

  // Replaces the sample by the curve's value: inside -180 < x < 180 a cubic
  // Hermite segment between the two neighbouring table points with
  // Catmull-Rom tangents; at -180 and below the table's first output, at 180
  // and above (and for a NaN) its last output.
  void Lookup(double& sample) {
    const double x = sample;
    double y;
    if (x > -180.0 && x < 180.0) {
      // i lies in 199..3798; an input one unit of the last place below 180 can
      // round up to 3799, whose neighbours still exist. 10 x + 1999 is at
      // least 199 here, and above zero truncation is the floor: no call to
      // floor, which some targets' compilers do not inline.
      const int i = static_cast<int>(10.0 * x + 1999.0);
      const double (&table)[PowerAmpCurveTableSize][2] = PowerAmpCurveTable;
      const double t = (x - table[i][0]) / (table[i + 1][0] - table[i][0]);
      const double m1 = (table[i + 1][1] - table[i - 1][1]) * 0.5;
      const double m2 = (table[i + 2][1] - table[i][1]) * 0.5;
      const double d = table[i][1] - table[i + 1][1];
      const double A = m2 + ((d + m1) + d);
      const double B = A + (d + m1);
      y = ((A * t - B) * t + m1) * t + table[i][1];
    } else if (x <= -180.0) {
      y = PowerAmpCurveTable[0][1];
    } else {
      y = PowerAmpCurveTable[PowerAmpCurveTableSize - 1][1];
    }
    lastOutput = y;
    sample = y;
  }

  void Clear() { lastOutput = 0.0; }

  bool StateIsSound() const { return ampdsp::AllSound(lastOutput); }
};

}  // namespace tolvane
