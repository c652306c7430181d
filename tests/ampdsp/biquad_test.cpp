#include "ampdsp/biquad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace {

using ampdsp::Biquad;

// |H(e^jw)| of a designed section at frequency f for the given rate.
double GainAt(const Biquad& s, double f, double rate) {
  const double w = 2.0 * 3.141592653589793 * f / rate;
  const std::complex<double> z1 = std::polar(1.0, -w);
  const std::complex<double> z2 = z1 * z1;
  const std::complex<double> num = s.b0 + s.b1 * z1 + s.b2 * z2;
  const std::complex<double> den = 1.0 / s.invA0 + s.a1 * z1 + s.a2 * z2;
  return std::abs(num / den);
}

TEST(Biquad, LowpassGainIsOneAtDcQAtCornerAndZeroAtNyquist) {
  const double rate = 2 * 44100.0;
  Biquad s;
  Biquad::DesignLowpass(s, 3000.0, 0.7, 1.0, rate);
  EXPECT_NEAR(GainAt(s, 0.0, rate), 1.0, 1e-12);
  EXPECT_NEAR(GainAt(s, 3000.0, rate), 0.7, 1e-4) << "gain at the corner should equal Q";
  EXPECT_EQ(s.b0 - s.b1 + s.b2, 0.0) << "low-pass must have an exact zero at half the rate";
}

}  // namespace
