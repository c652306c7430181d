// Tests of the RC divider design.
#include "Tolvane/dsp/rc_divider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace {

using ampdsp::Biquad;

constexpr double kPi = 3.141592653589793;
constexpr double kRates[] = {2 * 44100.0, 4 * 44100.0, 8 * 44100.0};

// The three dividers of Tolvane's amp chain: resistor to ground, series
// resistor, capacitance, and the quoted 0 Hz gain Rg / (Rg + Rs).
struct Divider {
  const char* name;
  double groundResistor;
  double seriesResistor;
  double capacitance;
  double gainAtZeroHertz;
};
constexpr Divider kDividers[] = {
    {"bright", 1000.0, 0.7, 0.3, 0.99930},
    {"high-gain first", 150.0, 0.7, 0.68, 0.99536},
    {"high-gain second", 720.0, 0.7, 0.5, 0.99903},
};

double GainAt(const Biquad& s, double f, double rate) {
  const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * f / rate);
  const std::complex<double> z2 = z1 * z1;
  // The section stores the reciprocal of a0, so the denominator turns it back; b0 to b2 are taken
  // as not yet scaled by it.
  return std::abs((s.b0 + s.b1 * z1 + s.b2 * z2) / (1.0 / s.invA0 + s.a1 * z1 + s.a2 * z2));
}

Biquad Design(const Divider& d, double rate) {
  Biquad section;
  section.x1 = section.x2 = section.y1 = section.y2 = 1.0;  // memory from an earlier life
  tolvane::DesignRcDivider(section, d.groundResistor, d.seriesResistor, d.capacitance, rate);
  return section;
}

TEST(RcDivider, SteadyInputSettlesToTheResistiveDivision) {
  for (const Divider& d : kDividers) {
    SCOPED_TRACE(d.name);
    const double rate = 2 * 44100.0;
    Biquad section = Design(d, rate);
    // The node's time constant is tens of thousands of samples here.
    double sample = 0.0;
    // The slowest divider needs about 0.68 * 88200 * 0.7, or 42000 samples per time constant, so
    // this run lasts some 48 of them and the start-up error vanishes.
    for (int n = 0; n < 2000000; ++n) {
      sample = 1.0;
      section.Process(sample);
    }
    EXPECT_NEAR(sample, d.gainAtZeroHertz, 5e-6) << "the divider passes a steady input at the wrong level";
    EXPECT_NEAR(sample, d.groundResistor / (d.groundResistor + d.seriesResistor), 1e-10);
  }
}

TEST(RcDivider, AudioBandPassesUnchangedAtEveryProcessingRate) {
  for (const Divider& d : kDividers) {
    for (const double rate : kRates) {
      SCOPED_TRACE(testing::Message() << d.name << ", rate " << rate);
      const Biquad section = Design(d, rate);
      EXPECT_NEAR(GainAt(section, 0.0, rate), d.gainAtZeroHertz, 5e-6);
      double worst = 0.0;
      for (double f = 20.0; f < rate / 2.0; f *= 1.05) {
        worst = std::fmax(worst, std::fabs(GainAt(section, f, rate) - 1.0));
      }
      // The sweep multiplies by 1.05 and stops short of half the rate, so that end gets its own
      // check.
      worst = std::fmax(worst, std::fabs(GainAt(section, rate / 2.0, rate) - 1.0));
      EXPECT_LE(worst, 2e-6) << "the divider colours the audio band above 20 Hz";
    }
  }
}

// Every output must balance the currents at the node: through the series
// resistor, through its bridging capacitor (backward difference) and to ground.
TEST(RcDivider, EachStepBalancesTheCurrentsAtTheNode) {
  for (const Divider& d : kDividers) {
    SCOPED_TRACE(d.name);
    const double rate = 4 * 44100.0;
    Biquad section = Design(d, rate);
    // Capacitor current is C dv/dt, and the backward difference puts dv/dt at the voltage change
    // times the rate; for the first divider k = 0.3 * 176400 = 52920.
    const double k = d.capacitance * rate;
    double x1 = 0.0;
    double y1 = 0.0;
    for (int n = 0; n < 1000; ++n) {
      const double x = std::sin(0.37 * n) + 0.5 * std::cos(0.011 * n);
      double y = x;
      section.Process(y);
      const double series = (x - y) / d.seriesResistor;
      const double capacitor = k * ((x - y) - (x1 - y1));
      const double ground = y / d.groundResistor;
      // The capacitor term multiplies rounding errors by k, so the tolerance grows with k x; the
      // added 1 covers x near zero.
      ASSERT_NEAR(series + capacitor, ground, 1e-9 * (std::fabs(k * x) + 1.0))
          << "current into the node does not match the current out at sample " << n;
      x1 = x;
      y1 = y;
    }
  }
}

}  // namespace
