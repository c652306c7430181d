// Tests of Varnok's amp chain: the designs and circuit values of its blocks.
#include "Varnok/amp_chain.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/biquad_response.h"

using varnok::AmpChain;

namespace {

using ampdsp::Biquad;

constexpr double kRate = 4 * 44100.0;

class AmpChainTest : public ::testing::Test {
 protected:
  void SetUp() override { chain.Setup(kRate); }
  AmpChain chain;
};

// Each row: a section, a frequency, and the magnitude its design gives there.
// Low-pass and high-pass sections have gain Q at their corner; a low shelf has
// its gain at 0 Hz, and Q sqrt(1 + g^2) at its frequency; a high shelf the
// same at its frequency; a peaking section its gain at its frequency.
TEST_F(AmpChainTest, EverySecondOrderSectionHasItsDesignedResponse) {
  struct Case {
    const char* name;
    Biquad AmpChain::*section;
    double frequency;
    double magnitude;
  };
  const double shelf = 0.7;  // Q of every shelf
  const Case cases[] = {
      {"lowpassB1", &AmpChain::lowpassB1, 3000.0, 0.7},
      {"lowpassB2a", &AmpChain::lowpassB2a, 3000.0, 0.7},
      {"lowpassB3a", &AmpChain::lowpassB3a, 3000.0, 0.7},
      {"lowpassB2b", &AmpChain::lowpassB2b, 5000.0, 0.7},
      {"lowpassB3b", &AmpChain::lowpassB3b, 5000.0, 0.7},
      {"lowpassA2", &AmpChain::lowpassA2, 5000.0, 0.7},
      {"outputHighpass", &AmpChain::outputHighpass, 2.0, 0.7},
      {"bottomShelfB at 0 Hz", &AmpChain::bottomShelfB, 0.0, 1.75},
      {"bottomShelfB", &AmpChain::bottomShelfB, 300.0, shelf * std::sqrt(1.0 + 1.75 * 1.75)},
      {"bottomShelfA at 0 Hz", &AmpChain::bottomShelfA, 0.0, 1.333},
      {"bottomShelfA", &AmpChain::bottomShelfA, 300.0, shelf * std::sqrt(1.0 + 1.333 * 1.333)},
      {"brightPeakB", &AmpChain::brightPeakB, 4000.0, 1.333},
      {"brightPeakB at 0 Hz", &AmpChain::brightPeakB, 0.0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Biquad& s = chain.*c.section;
    EXPECT_NEAR(Magnitude(s, c.frequency, kRate), c.magnitude, 2e-4 * c.magnitude);
    EXPECT_TRUE(StateCleared(s)) << c.name << " starts with a sample memory";
  }
}

TEST_F(AmpChainTest, EveryShelfHasItsDesignedResponse) {
  struct Case {
    const char* name;
    const Biquad& section;
    double frequency;
    double gain;
    bool high;
  };
  const Case cases[] = {
      {"shelfB1", chain.shelfB1, 5000.0, 0.333, false},
      {"brightShelfA", chain.brightShelfA, 3000.0, 0.333, false},
      {"crunchShelfA", chain.crunchShelfA, 500.0, 0.45, false},
      {"rhythmShelfB", chain.rhythmShelfB, 300.0, 0.666, false},
      {"leadShelfB", chain.leadShelfB, 500.0, 0.45, false},
      {"cleanShelfA", chain.cleanShelfA, 2000.0, 7.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double shelfEnd = c.high ? kRate / 2 : 0.0;
    EXPECT_NEAR(Magnitude(c.section, shelfEnd, kRate), c.gain, 1e-9 * c.gain + 1e-12)
        << c.name << " does not reach its shelf gain";
    EXPECT_NEAR(Magnitude(c.section, c.frequency, kRate), 0.7 * std::sqrt(1.0 + c.gain * c.gain),
                2e-4)
        << c.name << " is not centred on its frequency";
    EXPECT_TRUE(StateCleared(c.section));
  }
}

// A one-pole's time constant is 0.159155 / corner: at the corner the
// magnitude is close to 1/sqrt(2) (the corners lie far below the rate).
TEST_F(AmpChainTest, EveryOnePoleHasItsCorner) {
  struct Case {
    const char* name;
    double alpha;
    bool highpass;
    double corner;
  };
  const Case cases[] = {
      {"onePoleB1", chain.onePoleB1.alpha, false, 750.0},
      {"rhythmOnePoleB", chain.rhythmOnePoleB.alpha, false, 3000.0},
      {"leadOnePoleB", chain.leadOnePoleB.alpha, false, 2700.0},
      {"onePoleB3", chain.onePoleB3.alpha, false, 3250.0},
      {"bottomCutA", chain.bottomCutA.alpha, true, 250.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::complex<double> z1 = std::polar(1.0, -2.0 * 3.141592653589793 * c.corner / kRate);
    const std::complex<double> h = c.highpass ? c.alpha * (1.0 - z1) / (1.0 - c.alpha * z1)
                                              : c.alpha / (1.0 - (1.0 - c.alpha) * z1);
    EXPECT_NEAR(std::abs(h), std::sqrt(0.5), 0.02) << c.name << " has the wrong corner";
  }
  // The rounded 1/(2 pi) of the design, not the exact one.
  EXPECT_NEAR(chain.onePoleB1.alpha, 0.026019, 5e-7);
  EXPECT_NEAR(chain.bottomCutA.alpha, 0.004 * 0.159155 / (1.0 / kRate + 0.004 * 0.159155), 1e-15);
}

// The unit impulse response of the Open set at 4 x 44100 Hz with every control
// at 0.5 is a known result; the Focus set differs from it.
TEST_F(AmpChainTest, ToneStacksCarryTheOpenAndFocusSets) {
  const double expected[] = {0.601452, -0.035313, -0.031731, -0.028492, -0.025562, -0.022912};
  const double half = 0.5;
  struct Case {
    const char* name;
    ampdsp::ToneStack& stack;
    bool open;
  };
  const Case cases[] = {{"toneStackOpenA", chain.toneStackOpenA, true},
                        {"toneStackOpenB", chain.toneStackOpenB, true},
                        {"toneStackFocusA", chain.toneStackFocusA, false},
                        {"toneStackFocusB", chain.toneStackFocusB, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double maxDifference = 0.0;
    for (int n = 0; n < 6; ++n) {
      double x = n == 0 ? 1.0 : 0.0;
      c.stack.Process(half, half, half, half, x);
      maxDifference = std::fmax(maxDifference, std::fabs(x - expected[n]));
    }
    if (c.open) {
      EXPECT_LT(maxDifference, 1e-6) << c.name << " is not the Open component set";
    } else {
      EXPECT_GT(maxDifference, 1e-3) << c.name << " plays the Open component set";
    }
  }
}

TEST_F(AmpChainTest, TriodeStagesTakeTheirCircuitValues) {
  struct Case {
    const char* name;
    const ampdsp::TriodeStage& stage;
    double cathodeResistor, cathodeCapacitor, loadResistor, couplingCapacitor;
  };
  const Case cases[] = {
      {"triodeB1", chain.triodeB1, 820, 9.7e-7, 2200000, 4.7e-8},
      {"triodeB2", chain.triodeB2, 1500, 3e-7, 2200000, 4.7e-8},
      {"triodeB3", chain.triodeB3, 3300, 2.4e-7, 470000, 4.7e-8},
      {"triodeB4", chain.triodeB4, 1500, 3e-7, 2200000, 1e-7},
      {"triodeA1", chain.triodeA1, 1000, 1.6e-5, 2200000, 4.7e-8},
      {"triodeA2", chain.triodeA2, 1500, 1.1e-5, 2200000, 4.7e-8},
      {"triodeA3", chain.triodeA3, 1500, 1.1e-5, 2200000, 1e-7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.stage.cathodeResistor, c.cathodeResistor);
    EXPECT_EQ(c.stage.cathodeCapacitor, c.cathodeCapacitor);
    EXPECT_EQ(c.stage.loadResistor, c.loadResistor);
    EXPECT_EQ(c.stage.couplingCapacitor, c.couplingCapacitor);
    EXPECT_EQ(c.stage.seriesResistor, 0.0);
    // The Varnok settings replace the 449.8 V supply by the curve at -10 V.
    EXPECT_NEAR(c.stage.supplyVoltage, 449.8485614, 1e-7);
    EXPECT_NEAR(c.stage.invGridResistor, 1.0 / 68000.0, 1e-20);
    EXPECT_NEAR(c.stage.invPlateResistor, 1.0 / 100000.0, 1e-20);
  }
  // The first stage's operating point for a 238.7 V start.
  EXPECT_NEAR(chain.triodeB1.cathodeVoltage, 1.582835357, 1e-9);
  EXPECT_NEAR(chain.triodeB1.plateVoltage, 256.7719780, 1e-7);
  EXPECT_NEAR(chain.triodeB1.cathodeCoeff, 5.802903943, 1e-9);
  EXPECT_NEAR(chain.triodeB1.couplingCoeff, 0.9999451777, 1e-10);
  // A start of 322 V settles the third stage elsewhere than 238.7 V would.
  EXPECT_GT(chain.triodeB3.plateVoltage, chain.triodeB1.plateVoltage);
}

// A new rate redesigns every filter and tone stack from cleared state and
// re-seeds the tone stacks' control cache, while the triode stages keep their
// running voltages and only change their rate coefficients.
TEST_F(AmpChainTest, SetRateKeepsTriodeStateAndClearsFilters) {
  double x = 0.3;
  for (int n = 0; n < 64; ++n) {
    double s = x * std::sin(n * 0.1);
    chain.triodeB1.Process(s, kRate);
    chain.lowpassB1.Process(s);
    chain.shelfB1.Process(chain.shelfB1.cachedGain, chain.shelfB1.cachedGain, s);
    chain.onePoleB1.Process(s);
    chain.bottomCutA.Process(s);
    chain.toneStackOpenA.Process(x, x, x, x, s);
  }
  const ampdsp::TriodeStage before = chain.triodeB1;

  chain.SetRate(2 * 48000.0, 2 * 48000.0);

  EXPECT_EQ(chain.triodeB1.cathodeVoltage, before.cathodeVoltage);
  EXPECT_EQ(chain.triodeB1.plateVoltage, before.plateVoltage);
  EXPECT_EQ(chain.triodeB1.output, before.output);
  EXPECT_NE(chain.triodeB1.couplingCoeff, before.couplingCoeff);
  EXPECT_TRUE(StateCleared(chain.lowpassB1));
  EXPECT_TRUE(StateCleared(chain.shelfB1));
  EXPECT_EQ(chain.onePoleB1.y1, 0.0);
  EXPECT_EQ(chain.bottomCutA.y1, 0.0);
  EXPECT_EQ(chain.bottomCutA.x1, 0.0);
  EXPECT_EQ(chain.toneStackOpenA.s1, 0.0);
  EXPECT_EQ(chain.toneStackOpenA.cachedLow, 10.0);
  EXPECT_NEAR(Magnitude(chain.lowpassB1, 3000.0, 2 * 48000.0), 0.7, 2e-4)
      << "lowpassB1 was not redesigned for the new rate";
}

}  // namespace
