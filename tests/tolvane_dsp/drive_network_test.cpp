// Tests of the drive network: response over the pot's travel and coefficient updates.
#include "Tolvane/dsp/drive_network.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

namespace {

using tolvane::DriveNetwork;

constexpr double kPi = 3.141592653589793;
// Tolvane's components: series resistor, pot, bridging capacitors.
constexpr double kR1 = 470000.0;
constexpr double kRp = 1000000.0;
constexpr double kC1 = 4.7e-10;
constexpr double kC2 = 1e-9;
constexpr double kRates[] = {2 * 44100.0, 4 * 44100.0, 8 * 44100.0};

// Near either end of the pot the coefficient polynomials cancel terms of order
// 1e11 down to a few hundred, so results there carry errors of a few units in
// 1e-12: the tolerance is relative with an absolute floor above that.
double RoundingTolerance(double magnitude) { return 1e-9 * magnitude + 1e-10; }

DriveNetwork MakeNetwork(double rate) {
  DriveNetwork network;
  network.Setup(kR1, kRp, kC1, kC2, rate);
  return network;
}

// Steady-state gain of a sine at f through Process: settle, then correlate
// over one second (a whole number of periods for whole-Hz frequencies).
double MeasuredGain(double position, double f, double rate) {
  DriveNetwork network = MakeNetwork(rate);
  const int settle = 20000;
  const int length = static_cast<int>(rate);
  double in = 0.0;
  double out = 0.0;
  for (int n = 0; n < settle + length; ++n) {
    double sample = std::sin(2.0 * kPi * f * n / rate);
    network.Process(sample, position);
    if (n >= settle) {
      in += std::sin(2.0 * kPi * f * n / rate) * sample;
      out += std::cos(2.0 * kPi * f * n / rate) * sample;
    }
  }
  // An output A sin(wt + p) sums to A cos(p) length / 2 against the sine and A sin(p) length / 2
  // against the cosine, so hypot removes the phase and 2 / length leaves A.
  return 2.0 / length * std::hypot(in, out);
}

// Output after a long run of a constant input: the gain at 0 Hz.
double SettledDcGain(double position, double rate) {
  DriveNetwork network = MakeNetwork(rate);
  double sample = 0.0;
  for (int n = 0; n < 20000; ++n) {
    // The input is written again on each pass because Process left its output there; otherwise the
    // gain would be applied over and over and the result would shrink towards zero.
    sample = 1.0;
    network.Process(sample, position);
  }
  return sample;
}

// H(e^jw) of the coefficients the network currently holds.
std::complex<double> DigitalResponse(const DriveNetwork& network, double f, double rate) {
  const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * f / rate);
  const std::complex<double> z2 = z1 * z1;
  return (network.b0 + network.b1 * z1 + network.b2 * z2) /
         (network.a0 + network.a1 * z1 + network.a2 * z2);
}

// The circuit itself: R1 || C1 in series with x Rp || C2 above the wiper and
// (1 - x) Rp below it.
std::complex<double> CircuitResponse(double x, double omega) {
  const std::complex<double> s(0.0, omega);
  const std::complex<double> z1 = kR1 / (1.0 + s * kR1 * kC1);
  // Multiplied out this way the parallel pair stays finite at x = 0, where dividing by x Rp would
  // fail, and gives x Rp at omega = 0.
  const std::complex<double> zUpper = x * kRp / (1.0 + s * x * kRp * kC2);
  const double zLower = (1.0 - x) * kRp;
  return zLower / (z1 + zUpper + zLower);
}

TEST(DriveNetwork, GainAtZeroHertzIsTheLowerShareOfThePot) {
  struct Case {
    double position;
    double gain;  // (1 - x) Rp / (R1 + Rp), rounded as quoted
    double tolerance;
  };
  // At 0.5 the gain is 500000 / 1470000 = 0.340136. The 0.9999 row expects 100 / 1470000 =
  // 0.000068, hence its tighter tolerance.
  const Case cases[] = {
      {0.0001, 0.680204, 5e-7},
      {0.5, 0.340136, 5e-7},
      {0.9999, 0.0000680, 5e-8},
  };
  for (const double rate : kRates) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "position " << c.position << ", rate " << rate);
      const double exact = (1.0 - c.position) * kRp / (kR1 + kRp);
      const double settled = SettledDcGain(c.position, rate);
      EXPECT_NEAR(settled, c.gain, c.tolerance) << "a steady input is not divided by the pot's share";
      EXPECT_NEAR(settled, exact, RoundingTolerance(exact));
    }
  }
}

TEST(DriveNetwork, GainIsOneAtTheNyquistFrequencyForEveryInnerPosition) {
  for (const double rate : kRates) {
    for (const double position : {0.0001, 0.25, 0.5, 0.75, 0.9999}) {
      SCOPED_TRACE(testing::Message() << "position " << position << ", rate " << rate);
      DriveNetwork network = MakeNetwork(rate);
      double sample = 0.0;
      for (int n = 0; n < 20000; ++n) {
        // Alternating signs are a cosine at exactly half the rate. The last pass has n = 19999, an
        // input of -1, which is why the check takes the absolute value.
        sample = (n % 2 == 0) ? 1.0 : -1.0;
        network.Process(sample, position);
      }
      EXPECT_NEAR(std::fabs(sample), 1.0, 1e-9)
          << "the capacitors should bypass the whole network at half the rate";
      EXPECT_NEAR(std::abs(DigitalResponse(network, rate / 2.0, rate)), 1.0, 1e-9);
    }
  }
}

TEST(DriveNetwork, HalfwayPositionGivesTheQuotedGainsAtOneAndFiveKilohertz) {
  const double rate = 4 * 44100.0;
  EXPECT_NEAR(MeasuredGain(0.5, 1000.0, rate), 0.62783, 5e-6) << "1 kHz";
  EXPECT_NEAR(MeasuredGain(0.5, 5000.0, rate), 0.96009, 5e-6) << "5 kHz";
}

TEST(DriveNetwork, DigitalResponseIsTheCircuitsAtTheWarpedFrequency) {
  for (const double rate : kRates) {
    for (const double position : {0.0001, 0.1, 0.5, 0.9, 0.9999}) {
      DriveNetwork network = MakeNetwork(rate);
      double sample = 0.0;
      network.Process(sample, position);
      for (const double f : {10.0, 100.0, 1000.0, 5000.0, 12000.0, 20000.0, 40000.0}) {
        // The tangent below has its pole at half the rate, so frequencies must stay under it; the
        // lowest rate puts that limit at 44100 Hz.
        if (f >= rate / 2.0) continue;
        SCOPED_TRACE(testing::Message() << "position " << position << ", rate " << rate
                                        << ", " << f << " Hz");
        // The bilinear transform squeezes the whole analogue axis below half the rate: at 88200
        // Hz, 40000 Hz stands for about 191 kHz in the circuit. Comparing at the unwarped
        // frequency would fail near the top.
        const double omega = 2.0 * rate * std::tan(kPi * f / rate);
        const std::complex<double> expected = CircuitResponse(position, omega);
        const std::complex<double> actual = DigitalResponse(network, f, rate);
        EXPECT_LT(std::abs(actual - expected), RoundingTolerance(std::abs(expected)))
            << "the discretised network departs from the circuit: " << actual << " against "
            << expected;
      }
    }
  }
}

// A network that has run a while at one position.
class DriveNetworkCache : public testing::Test {
 protected:
  void SetUp() override { network = MakeNetwork(4 * 44100.0); }

  // The sine restarts at n = 0 on each call while the filter memory carries on, so Run(position,
  // 1) feeds a zero and serves to update the coefficients.
  void Run(double position, int samples) {
    for (int n = 0; n < samples; ++n) {
      double sample = std::sin(0.01 * n);
      network.Process(sample, position);
    }
  }

  DriveNetwork network;
};

TEST_F(DriveNetworkCache, SetupSeedsTheCacheSoTheFirstSampleComputesCoefficients) {
  // 10.0 lies outside the 0 to 1 travel of the pot, so no real position can match it and skip the
  // first computation.
  EXPECT_EQ(network.cachedPosition, 10.0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  network.invA0 = network.a0 = network.a1 = network.a2 = nan;
  network.b0 = network.b1 = network.b2 = nan;
  double sample = 1.0;
  network.Process(sample, 0.5);
  EXPECT_EQ(network.cachedPosition, 0.5);
  EXPECT_TRUE(std::isfinite(sample)) << "the first sample ran on coefficients left from before";
  EXPECT_NEAR(std::abs(DigitalResponse(network, 0.0, 4 * 44100.0)), 0.340136, 5e-7);
}

TEST_F(DriveNetworkCache, BitEqualPositionReusesTheCoefficientsAndAnyOtherRecomputes) {
  Run(0.5, 10);
  const DriveNetwork before = network;
  // Spoil the polynomials: only a recomputation can bring them into the coefficients.
  network.quadraticB0 = 1e30;
  Run(0.5, 10);
  EXPECT_EQ(network.b0, before.b0) << "the same position recomputed the coefficients";
  EXPECT_EQ(network.invA0, before.invA0);
  // Neighbouring doubles at 0.5 are about 1.1e-16 apart, so a comparison with a tolerance would
  // miss this move. The spoiled 1e30 makes the recomputation show in b0, where the move alone
  // could round away.
  const double nextPosition = std::nextafter(0.5, 1.0);
  Run(nextPosition, 1);
  EXPECT_NE(network.b0, before.b0) << "a position one unit of the last place away was ignored";
  EXPECT_EQ(network.cachedPosition, nextPosition);
}

TEST_F(DriveNetworkCache, NotANumberPositionRecomputesOnEverySample) {
  Run(0.5, 10);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Run(nan, 1);
  EXPECT_TRUE(std::isnan(network.cachedPosition));
  EXPECT_TRUE(std::isnan(network.b0));
  // Zero marks the stored coefficient: it survives if the NaN position counts as cached and turns
  // to NaN if the coefficients are worked out again.
  network.b0 = 0.0;
  Run(nan, 1);
  EXPECT_TRUE(std::isnan(network.b0)) << "a NaN position was taken as equal to the cached NaN";
  Run(0.5, 1);
  EXPECT_EQ(network.cachedPosition, 0.5);
  EXPECT_TRUE(std::isfinite(network.b0) && std::isfinite(network.invA0))
      << "a valid position after a NaN did not bring valid coefficients back";
}

TEST_F(DriveNetworkCache, PositionChangeKeepsTheFilterMemory) {
  Run(0.3, 500);
  // The expected step: the new position's coefficients on the old memory.
  DriveNetwork fresh = MakeNetwork(4 * 44100.0);
  double ignored = 0.0;
  fresh.Process(ignored, 0.7);  // coefficients for 0.7; its memory stays at rest
  // Copying the network brings its memory along; the coefficients and cached position are then
  // overwritten so that its Process call finds 0.7 cached and filters without recomputing.
  DriveNetwork expected = network;
  expected.invA0 = fresh.invA0;
  expected.a0 = fresh.a0;
  expected.a1 = fresh.a1;
  expected.a2 = fresh.a2;
  expected.b0 = fresh.b0;
  expected.b1 = fresh.b1;
  expected.b2 = fresh.b2;
  expected.cachedPosition = 0.7;
  for (int n = 0; n < 3; ++n) {
    double sample = 0.25 * n - 0.1;
    double expectedSample = sample;
    double fromRest = sample;
    network.Process(sample, 0.7);
    expected.Process(expectedSample, 0.7);
    fresh.Process(fromRest, 0.7);
    EXPECT_EQ(sample, expectedSample) << "turning the drive cleared or disturbed the network's memory";
    EXPECT_NE(sample, fromRest) << "the network's output no longer depends on what it played before";
  }
}

TEST_F(DriveNetworkCache, SetupAgainClearsTheMemory) {
  Run(0.3, 500);
  network.Setup(kR1, kRp, kC1, kC2, 4 * 44100.0);
  DriveNetwork fresh = MakeNetwork(4 * 44100.0);
  for (int n = 0; n < 50; ++n) {
    double a = std::cos(0.3 * n);
    double b = a;
    // Using 0.3 again gives both networks the same coefficients, so a difference points to
    // leftover memory.
    network.Process(a, 0.3);
    fresh.Process(b, 0.3);
    ASSERT_EQ(a, b) << "a new set-up kept something of the previous run at sample " << n;
  }
}

}  // namespace
