// The drive network's polynomial terms, worked out from its components.
#include "Tolvane/dsp/drive_network.h"

namespace tolvane {

// H(s) = Zl / (Z1 + Zu + Zl) with Z1 = R1 || C1, Zu = x Rp || C2 and
// Zl = (1 - x) Rp, numerator and denominator both multiplied by -1:
//   numerator   (1 - x) Rp + [(1 - x) R1 Rp C1 + x (1 - x) Rp^2 C2] s
//               + x (1 - x) R1 Rp^2 C1 C2 s^2
//   denominator (R1 + Rp) + [R1 Rp C1 + x R1 Rp C2 + x (1 - x) Rp^2 C2] s
//               + x (1 - x) R1 Rp^2 C1 C2 s^2
// Every product and sum below is formed in the order written so that the
// coefficients come out to the same bits on every target.
void DriveNetwork::Setup(double R1, double Rp, double C1, double C2, double rate) {
  const double K = 2.0 * rate;
  const double K2 = K * K;
  const double h = K * Rp * C2 * R1;
  const double l = Rp * Rp * K * C2;
  const double m = K2 * (Rp * Rp) * C2 * C1 * R1;
  const double r = K * Rp * C1 * R1;
  const double twoM = 2.0 * Rp * Rp * K2 * C2 * C1 * R1;

  constantA0 = -R1 - Rp - r;
  constantA1 = -2.0 * R1 - 2.0 * Rp;
  constantA2 = r - (R1 + Rp);
  constantB0 = -Rp - r;
  constantB1 = -2.0 * Rp;
  constantB2 = r - Rp;

  linearA0 = -h - m - l;
  linearA1 = twoM;
  linearA2 = h + l - m;
  linearB0 = r + Rp - l - m;
  linearB1 = twoM + 2.0 * Rp;
  linearB2 = l - r + Rp - m;

  quadraticA0 = l + m;
  quadraticA1 = -twoM;
  quadraticA2 = m - l;
  quadraticB0 = l + m;
  quadraticB1 = -twoM;
  quadraticB2 = m - l;

  x1 = 0.0;
  x2 = 0.0;
  y1 = 0.0;
  y2 = 0.0;
  cachedPosition = 10.0;
}

}  // namespace tolvane
