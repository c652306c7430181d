// Tests of the biquad section, its designs and the shelf and one-pole filters.
#include "ampdsp/biquad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

#include "tests/ampdsp/figures.h"

namespace {

using ampdsp::Biquad;
using ampdsp::HighShelf;
using ampdsp::OnePoleHighpass;
using ampdsp::OnePoleLowpass;
using ampdsp::VariableLowShelf;
using ampdsp_test::MatchesFigure;

// Checks the second-order section by setting three views of one filter against each other: the
// gain computed from its stored coefficients, the gain measured by running a sine through it, and
// closed-form gains held in a table. Setup or a design call comes first in these tests, because it
// fills the coefficients and clears the running states. Comparisons are bit-exact where both sides
// should do the same arithmetic, and carry a tolerance where rounding or settling enters. The
// shelf tests build on the same record, and the one-pole tests check their recurrences directly.
constexpr double kPi = 3.141592653589793;
constexpr double kRate2x = 2 * 44100.0;
constexpr double kRate4x = 4 * 44100.0;

// |H(e^jw)| of a section's coefficients at frequency f for the given rate.
double GainAt(const Biquad& s, double f, double rate) {
  const double w = 2.0 * kPi * f / rate;
  // This is z^-1 on the unit circle, not z: the angle is negative, so b1 and a1 multiply a
  // one-sample delay. At 0 Hz it is 1, at half the rate -1.
  const std::complex<double> z1 = std::polar(1.0, -w);
  const std::complex<double> z2 = z1 * z1;
  const std::complex<double> num = s.b0 + s.b1 * z1 + s.b2 * z2;
  // The section stores the reciprocal of a0 and leaves the other coefficients unscaled, so a0 has
  // to be recovered before the sum.
  const std::complex<double> den = 1.0 / s.invA0 + s.a1 * z1 + s.a2 * z2;
  return std::abs(num / den);
}

// Amplitude of a section's settled output for a sine of frequency f, from its
// RMS over a whole number of periods (8820 samples at the rates used here).
double MeasuredGain(Biquad s, double f, double rate) {
  // The section comes in by value, so the caller's states stay as they were. The window must hold
  // whole periods: 1000 Hz at 88200 Hz takes 88.2 samples a period, so 8820 samples hold exactly
  // 100.
  double sumOfSquares = 0.0;
  for (int n = 0; n < 40000 + 8820; ++n) {
    double x = std::sin(2.0 * kPi * f * n / rate);
    s.Process(x);
    // The first 40000 samples are dropped so that the start-up transient does not count.
    if (n >= 40000) {
      sumOfSquares += x * x;
    }
  }
  // A sine of amplitude A has a mean square of A^2 / 2, hence the factor 2 under the root.
  return std::sqrt(2.0 * sumOfSquares / 8820);
}

// Compares coefficients and running states bit for bit. A NaN in either record fails, since NaN is
// unequal to itself, so callers that expect NaN must not come here.
void ExpectSameRecord(const Biquad& a, const Biquad& b) {
  EXPECT_EQ(a.invA0, b.invA0);
  EXPECT_EQ(a.a1, b.a1);
  EXPECT_EQ(a.a2, b.a2);
  EXPECT_EQ(a.b0, b.b0);
  EXPECT_EQ(a.b1, b.b1);
  EXPECT_EQ(a.b2, b.b2);
  EXPECT_EQ(a.x1, b.x1);
  EXPECT_EQ(a.x2, b.x2);
  EXPECT_EQ(a.y1, b.y1);
  EXPECT_EQ(a.y2, b.y2);
}

using Design = void (*)(Biquad&, double, double, double, double);

// One row runs one design through a shared signature, whose arguments after the section are f, Q,
// g and the rate. The three gains are amplitudes, not decibels.
struct DesignCase {
  const char* name;
  Design design;
  double f, Q, g;
  double gainAtDc, gainAtF, gainAtNyquist;
};

const DesignCase kDesignCases[] = {
    // The gain at f of the low-pass and high-pass equals Q.
    {"low-pass", Biquad::DesignLowpass, 3000.0, 0.7, 1.0, 1.0, 0.7, 0.0},
    {"high-pass", Biquad::DesignHighpass, 3000.0, 0.7, 1.0, 0.0, 0.7, 1.0},
    {"2 Hz high-pass", Biquad::DesignHighpass, 2.0, 0.7071, 1.0, 0.0, 0.7071, 1.0},
    // The shelf's numerator uses sqrt(2g) K: gain Q sqrt(1 + g^2) at f.
    {"low shelf, unity", Biquad::DesignLowShelf, 3000.0, 0.7, 1.0, 1.0, 0.98995, 1.0},
    {"low shelf, g 4", Biquad::DesignLowShelf, 300.0, 0.5, 4.0, 4.0, 0.5 * std::sqrt(17.0), 1.0},
    {"low shelf, g 0.25", Biquad::DesignLowShelf, 120.0, 0.9, 0.25, 0.25, 0.9 * std::sqrt(1.0625), 1.0},
    {"peaking, boost", Biquad::DesignPeaking, 700.0, 1.2, 3.0, 1.0, 3.0, 1.0},
    {"peaking, cut", Biquad::DesignPeaking, 10000.0, 0.4, 0.3, 1.0, 0.3, 1.0},
};

TEST(Biquad, EachDesignHasItsGainAtDcCornerAndHalfTheRate) {
  for (const DesignCase& c : kDesignCases) {
    SCOPED_TRACE(c.name);
    Biquad s;
    c.design(s, c.f, c.Q, c.g, kRate2x);
    EXPECT_NEAR(GainAt(s, 0.0, kRate2x), c.gainAtDc, 1e-9) << "wrong gain at 0 Hz";
    // Looser than the other two checks because the unity shelf's figure is rounded: 0.7 sqrt(2) is
    // 0.9899495, written as 0.98995.
    EXPECT_NEAR(GainAt(s, c.f, kRate2x), c.gainAtF, 5e-6) << "wrong gain at the design frequency";
    EXPECT_NEAR(GainAt(s, kRate2x / 2, kRate2x), c.gainAtNyquist, 1e-9) << "wrong gain at half the rate";
  }
}

TEST(Biquad, ProcessRunsTheDesignedTransferFunction) {
  for (const DesignCase& c : kDesignCases) {
    SCOPED_TRACE(c.name);
    Biquad s;
    c.design(s, c.f, c.Q, c.g, kRate2x);
    for (double f : {1000.0, 3000.0, 9000.0}) {
      EXPECT_NEAR(MeasuredGain(s, f, kRate2x), GainAt(s, f, kRate2x), 2e-3)
          << "a " << f << " Hz sine did not come out at the section's gain";
    }
  }
}

TEST(Biquad, LowpassAndHighpassZerosAreExact) {
  Biquad lowpass;
  Biquad::DesignLowpass(lowpass, 3000.0, 0.7, 1.0, kRate2x);
  // At z = -1 the odd power changes sign, so this sum is the numerator at half the rate.
  EXPECT_EQ(lowpass.b0 - lowpass.b1 + lowpass.b2, 0.0) << "low-pass passes something at half the rate";

  Biquad highpass;
  Biquad::DesignHighpass(highpass, 2.0, 0.7, 1.0, kRate4x);
  // At z = 1 the numerator is the plain sum. It must be exactly zero, because the poles of a 2 Hz
  // filter lie so close to z = 1 that a small remainder would be strongly amplified.
  EXPECT_EQ(highpass.b0 + highpass.b1 + highpass.b2, 0.0) << "high-pass passes something at 0 Hz";
  double y = 0.0;
  for (int n = 0; n < 4 * 176400; ++n) {
    // Process overwrites its argument, so the constant input has to be written again for each
    // sample.
    y = 0.25;
    highpass.Process(y);
  }
  EXPECT_NEAR(y, 0.0, 1e-6) << "a 2 Hz high-pass kept a constant offset after 4 s";
}

TEST(Biquad, LowpassAndHighpassIgnoreTheGainArgument) {
  for (Design design : {Design(Biquad::DesignLowpass), Design(Biquad::DesignHighpass)}) {
    Biquad unity;
    design(unity, 5000.0, 0.8, 1.0, kRate4x);
    // NaN is the sharpest probe: used in any arithmetic that feeds a coefficient, it would spread
    // there and break the equality.
    for (double g : {0.0, 0.5, 7.0, std::numeric_limits<double>::quiet_NaN()}) {
      SCOPED_TRACE(g);
      Biquad other;
      design(other, 5000.0, 0.8, g, kRate4x);
      ExpectSameRecord(unity, other);
    }
  }
}

TEST(Biquad, DesignClearsTheStateAndTheFirstOutputIsB0XOverA0) {
  for (const DesignCase& c : kDesignCases) {
    SCOPED_TRACE(c.name);
    Biquad s;
    c.design(s, c.f, c.Q, c.g, kRate2x);
    // Leaves non-zero states behind, so that the second design call has something to clear.
    for (double x : {0.3, -1.0, 0.8}) {
      s.Process(x);
    }
    c.design(s, c.f, c.Q, c.g, kRate2x);
    EXPECT_EQ(s.x1, 0.0);
    EXPECT_EQ(s.x2, 0.0);
    EXPECT_EQ(s.y1, 0.0);
    EXPECT_EQ(s.y2, 0.0);
    double y = 0.6;
    s.Process(y);
    // With zero states just the b0 term is left. The exact match depends on the order of the two
    // multiplications, since another grouping may round differently.
    EXPECT_EQ(y, s.b0 * 0.6 * s.invA0) << "a redesigned section did not restart from silence";
  }
}

struct ShelfCase {
  double f, Q, g, rate;
};

// The last row has gain 0, where the gain terms vanish and the numerator becomes 1, -2, 1.
const ShelfCase kShelfCases[] = {
    {3000.0, 0.7, 1.0, kRate2x},
    {120.0, 0.5, 3.5, kRate4x},
    {650.0, 1.1, 0.2, 8 * 48000.0},
    {80.0, 0.7071, 0.0, kRate4x},
};

TEST(VariableLowShelf, SetupGivesTheLowShelfDesignAndCachesItsGain) {
  for (const ShelfCase& c : kShelfCases) {
    SCOPED_TRACE(c.g);
    Biquad designed;
    Biquad::DesignLowShelf(designed, c.f, c.Q, c.g, c.rate);
    VariableLowShelf shelf;
    shelf.Setup(c.f, c.Q, c.g, c.rate);
    ExpectSameRecord(shelf, designed);
    // The rounded constant and the order of operations are part of the expectation; kPi would give
    // slightly different bits. For 3000 Hz at 88200 Hz the tangent is about 0.1073.
    EXPECT_EQ(shelf.K, std::tan(c.f * 6.283185308 / c.rate * 0.5));
    EXPECT_EQ(shelf.K2, shelf.K * shelf.K);
    EXPECT_EQ(shelf.cachedGain, c.g);
  }
}

TEST(VariableLowShelf, RunsLikeItsBiquadRecordAtTheSetupGain) {
  for (const ShelfCase& c : kShelfCases) {
    SCOPED_TRACE(c.g);
    VariableLowShelf shelf;
    shelf.Setup(c.f, c.Q, c.g, c.rate);
    // The copy to the base record keeps coefficients and states but drops the cached gain, so it
    // runs as a fixed section.
    Biquad plain = shelf;
    VariableLowShelf fixed = shelf;
    const double sqrtTwoGain = std::sqrt(2.0 * c.g);
    for (double x : {1.0, 0.0, -0.5, 0.25, 0.9}) {
      double a = x;
      double b = x;
      double f = x;
      shelf.Process(c.g, sqrtTwoGain, a);
      plain.Process(b);
      fixed.Process(f);
      EXPECT_EQ(a, b) << "the variable shelf at its set-up gain differs from the fixed shelf";
      EXPECT_EQ(f, b) << "the shelf run as a fixed section differs from its biquad record";
    }
  }
}

TEST(VariableLowShelf, OnlyAGainChangeRecomputesTheNumerator) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    double cachedGain, gain, sqrtTwoGain;
    bool recomputes;
  };
  // In the first row the square root does not belong to gain 2, whose value is sqrt(4) = 2. The
  // mismatch must have no effect, because an unchanged gain means the argument is not used.
  const Case cases[] = {
      {"same gain, other square root", 2.0, 2.0, 5.0, false},
      {"higher gain", 2.0, 3.0, std::sqrt(6.0), true},
      {"gain 0", 2.0, 0.0, 0.0, true},
      {"NaN gain", 2.0, nan, nan, true},
      {"cached NaN, finite gain", nan, 1.0, std::sqrt(2.0), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VariableLowShelf shelf;
    shelf.Setup(400.0, 0.7, 2.0, kRate4x);
    for (double x : {0.5, -0.2, 0.7}) {
      shelf.Process(2.0, 2.0, x);
    }
    // Changes the cached gain alone; the numerator still belongs to gain 2.
    shelf.cachedGain = c.cachedGain;

    // What the section must do on the next sample: the numerator for the new
    // gain (or the old one), with the running states kept.
    Biquad expected = shelf;
    if (c.recomputes) {
      expected.b0 = 1.0 + shelf.K * c.sqrtTwoGain + shelf.K2 * c.gain;
      expected.b1 = 2.0 * (shelf.K2 * c.gain - 1.0);
      expected.b2 = 1.0 - shelf.K * c.sqrtTwoGain + shelf.K2 * c.gain;
    }
    double y = 0.4;
    double yExpected = 0.4;
    shelf.Process(c.gain, c.sqrtTwoGain, y);
    expected.Process(yExpected);
    if (c.recomputes) {
      // A cached NaN cannot be confirmed by equality, so that row is let through here.
      EXPECT_TRUE(std::isnan(c.gain) || shelf.cachedGain == c.gain) << "the new gain was not cached";
    } else {
      EXPECT_EQ(shelf.cachedGain, c.cachedGain);
    }
    EXPECT_EQ(std::isnan(y), std::isnan(yExpected));
    // With a NaN output the records hold NaN too and could not compare equal; agreeing that both
    // are NaN is enough.
    if (!std::isnan(yExpected)) {
      ExpectSameRecord(shelf, expected);
      EXPECT_EQ(y, yExpected) << "the shelf restarted or used the wrong numerator";
    }
  }
}

TEST(VariableLowShelf, RecomputedNumeratorIsTheShelfOfTheNewGain) {
  VariableLowShelf shelf;
  shelf.Setup(250.0, 0.6, 1.0, kRate4x);
  double x = 0.3;
  shelf.Process(5.0, std::sqrt(10.0), x);
  Biquad designed;
  Biquad::DesignLowShelf(designed, 250.0, 0.6, 5.0, kRate4x);
  EXPECT_EQ(shelf.b0, designed.b0);
  EXPECT_EQ(shelf.b1, designed.b1);
  EXPECT_EQ(shelf.b2, designed.b2);
  // The numerator sum b0 + b1 + b2 reduces to 4 K2 g while the denominator does not depend on g,
  // so going from gain 1 to 5 multiplies the gain at 0 Hz by five.
  EXPECT_NEAR(GainAt(shelf, 0.0, kRate4x), 5.0, 1e-9) << "the shelf's gain at 0 Hz did not follow";

  shelf.Setup(250.0, 0.6, 1.0, kRate4x);
  EXPECT_EQ(shelf.cachedGain, 1.0) << "a new set-up did not restore the set-up gain";
  EXPECT_EQ(shelf.y1, 0.0) << "a new set-up did not restart the shelf";
}

TEST(HighShelf, GainIsOneAtDcGAtHalfTheRateAndQTimesSqrtOnePlusGSquaredAtF) {
  struct Case {
    double f, Q, g;
    const char* gainAtF;
  };
  // The figures are Q sqrt(1 + g^2): 0.7 sqrt(50) = 4.9497 and 0.5 sqrt(1.25) = 0.5590.
  const Case cases[] = {
      {3000.0, 0.7, 7.0, "4.9497"},
      {1500.0, 0.5, 0.5, "0.5590"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.g);
    HighShelf shelf;
    shelf.Setup(c.f, c.Q, c.g, kRate4x);
    EXPECT_NEAR(GainAt(shelf, 0.0, kRate4x), 1.0, 1e-9);
    EXPECT_NEAR(GainAt(shelf, kRate4x / 2, kRate4x), c.g, 1e-9);
    EXPECT_TRUE(MatchesFigure(GainAt(shelf, c.f, kRate4x), c.gainAtF));
    EXPECT_EQ(shelf.x1, 0.0);
    EXPECT_EQ(shelf.y2, 0.0);
    EXPECT_NEAR(MeasuredGain(shelf, 20000.0, kRate4x), GainAt(shelf, 20000.0, kRate4x), 2e-3);
  }
}

TEST(OnePole, CoefficientsFromTheTimeConstant) {
  OnePoleLowpass lowpass;
  lowpass.Setup(0.0013333333333333333, 0.159155, kRate4x);
  // The first two arguments multiply to a time constant T of about 2.1221e-4 s, and one sample
  // lasts dt = 5.669e-6 s. The figure is dt / (T + dt); the high-pass figure below is T / (T +
  // dt), so the two add up to 1.
  EXPECT_TRUE(MatchesFigure(lowpass.alpha, "0.026019"));
  EXPECT_EQ(lowpass.oneMinusAlpha, 1.0 - lowpass.alpha);
  EXPECT_EQ(lowpass.y1, 0.0);

  OnePoleHighpass highpass;
  highpass.Setup(0.0013333333333333333, 0.159155, kRate4x);
  EXPECT_TRUE(MatchesFigure(highpass.alpha, "0.973981"));
  EXPECT_EQ(highpass.y1, 0.0);
  EXPECT_EQ(highpass.x1, 0.0);
}

TEST(OnePoleLowpass, ConstantInputConvergesToItself) {
  for (double a : {0.0013333333333333333, 0.004}) {
    SCOPED_TRACE(a);
    OnePoleLowpass lowpass;
    lowpass.Setup(a, 0.159155, kRate4x);
    // Plants a state that the next Setup must clear, or the first output would carry part of the
    // 3.0.
    lowpass.y1 = 3.0;
    lowpass.Setup(a, 0.159155, kRate4x);
    double y = 0.8;
    lowpass.Process(y);
    EXPECT_EQ(y, lowpass.alpha * 0.8) << "first output after set-up is not alpha x";
    for (int n = 0; n < 20000; ++n) {
      y = 0.8;
      lowpass.Process(y);
    }
    EXPECT_NEAR(y, 0.8, 1e-12) << "the low-pass does not pass DC";
  }
}

TEST(OnePoleHighpass, ConstantInputDecaysGeometricallyWithRatioAlpha) {
  OnePoleHighpass highpass;
  highpass.Setup(0.004, 0.159155, kRate4x);
  double y = 0.8;
  highpass.Process(y);
  EXPECT_EQ(y, highpass.alpha * 0.8) << "first output after set-up is not alpha x";
  for (int n = 0; n < 5; ++n) {
    const double previous = y;
    y = 0.8;
    highpass.Process(y);
    // With a constant input the difference between successive inputs is zero, so just the decay
    // remains. Here alpha is about 0.9912, and the outputs run 0.7929, 0.7859 and so on.
    EXPECT_NEAR(y, highpass.alpha * previous, 1e-15);
  }
  for (int n = 0; n < 200000; ++n) {
    y = 0.8;
    highpass.Process(y);
  }
  EXPECT_NEAR(y, 0.0, 1e-9) << "the high-pass kept a constant offset";
}

}  // namespace
