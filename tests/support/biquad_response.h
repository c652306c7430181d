// Looks at a designed second-order section: its magnitude response and
// whether its sample memory is clear.
#pragma once

#include <cmath>
#include <complex>

#include "ampdsp/biquad.h"

// |H(e^jw)| of a second-order section at frequency f for the rate.
inline double Magnitude(const ampdsp::Biquad& s, double f, double rate) {
  const std::complex<double> z1 = std::polar(1.0, -2.0 * 3.141592653589793 * f / rate);
  const std::complex<double> z2 = z1 * z1;
  return std::abs((s.b0 + s.b1 * z1 + s.b2 * z2) / (1.0 / s.invA0 + s.a1 * z1 + s.a2 * z2));
}

inline bool StateCleared(const ampdsp::Biquad& s) {
  return s.x1 == 0.0 && s.x2 == 0.0 && s.y1 == 0.0 && s.y2 == 0.0;
}
