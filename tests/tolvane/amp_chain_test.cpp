// Tests of Tolvane's amp chain: set-up, reset and the circuit values of its stages.
#include "Tolvane/amp_chain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ampdsp/triode_tables.h"
#include "tests/support/biquad_response.h"

namespace {

using ampdsp::Biquad;
using tolvane::AmpChain;

// 176400 Hz, the rate passed to Setup throughout. Tests that reset to another rate use it as the
// old rate that must leave no trace.
constexpr double kRate = 4 * 44100.0;

// Pointers to members name a stage without tying it to a chain, so one list serves several chains
// (chain.*triode, before.*triode). A stage missing here is neither run nor checked by the loops,
// and no test fails to say so.
ampdsp::TriodeStage AmpChain::*const kTriodes[] = {
    &AmpChain::triodeNormal, &AmpChain::triodeBright, &AmpChain::triodeMix,
    &AmpChain::triodeHigh1,  &AmpChain::triodeHigh2,  &AmpChain::triodeHigh3};

// The same kind of list for the filter sections. The set-up test expects them untouched, the reset
// test expects their state cleared, so a new section belongs here as well as in the magnitude
// table.
Biquad AmpChain::*const kSections[] = {
    &AmpChain::lowpassMix,   &AmpChain::lowpassHigh1, &AmpChain::lowpassHigh2,
    &AmpChain::dividerBright, &AmpChain::dividerHigh1, &AmpChain::dividerHigh2,
    &AmpChain::outputHighpass};

// Construction sets up only the drive network and the triode stages: every
// filter and the tone stack keep the zeros they were created with.
TEST(TolvaneAmpChain, SetupLeavesFiltersAndToneStackUndesigned) {
  AmpChain chain = {};
  // A non-zero mark, so that the check for 0.0 below shows Setup wrote the field and not merely
  // that it started at zero.
  chain.powerCurve.lastOutput = 3.0;
  chain.Setup(kRate);
  const AmpChain zero = {};
  for (Biquad AmpChain::*section : kSections) {
    EXPECT_EQ(std::memcmp(&(chain.*section), &(zero.*section), sizeof(Biquad)), 0)
        << "construction designed a filter section";
  }
  EXPECT_EQ(std::memcmp(&chain.toneStack, &zero.toneStack, sizeof chain.toneStack), 0)
      << "construction designed the tone stack";
  // 10.0 is what set-up leaves in the cache; the reset test expects the same value again after a
  // Reset.
  EXPECT_EQ(chain.driveNetwork.cachedPosition, 10.0) << "the drive network was not set up";
  EXPECT_EQ(chain.powerCurve.lastOutput, 0.0) << "the power-amp curve was not cleared";
  for (const auto triode : kTriodes) {
    const ampdsp::TriodeStage& t = chain.*triode;
    // Loose bounds that only tell a solved stage from an unsolved one. The next test compares the
    // exact voltages.
    EXPECT_GT(t.plateVoltage, 100.0) << "a triode stage has no operating point";
    EXPECT_GT(t.cathodeVoltage, 0.0) << "a triode stage has no operating point";
  }
}

// Each row: a triode stage and its circuit; every stage also has the grid
// resistor 68000, the plate resistor 100000 and the coupling capacitor 2.2e-8.
// The chain's stage must be the one these values solve to.
TEST(TolvaneAmpChain, TriodeStagesHaveTheirCircuitValues) {
  // The six numbers of a row follow the order of these fields: triodeHigh1 reads as cathode
  // resistor 2700, cathode capacitor 6.8e-7, supply 278, start plate voltage 213.46, series
  // resistor 470000, load resistor 1000000.
  struct Case {
    const char* name;
    ampdsp::TriodeStage AmpChain::*stage;
    const ampdsp::TriodeCurve& curve;
    double cathodeResistor, cathodeCapacitor, supply, startPlateVoltage, seriesResistor,
        loadResistor;
  };
  const Case cases[] = {
      {"triodeNormal", &AmpChain::triodeNormal, ampdsp::TriodeCurveT0, 820, 0.00033, 273.79, 200,
       0, 1000000},
      {"triodeBright", &AmpChain::triodeBright, ampdsp::TriodeCurveT0, 820, 6.8e-7, 273.79, 200,
       0, 1000000},
      {"triodeMix", &AmpChain::triodeMix, ampdsp::TriodeCurveT0, 820, 6.8e-7, 273.79, 170, 0,
       1000000},
      {"triodeHigh1", &AmpChain::triodeHigh1, ampdsp::TriodeCurveT1, 2700, 6.8e-7, 278, 213.46,
       470000, 1000000},
      {"triodeHigh2", &AmpChain::triodeHigh2, ampdsp::TriodeCurveT1, 10000, 8e-10, 278, 251.8,
       470000, 470000},
      {"triodeHigh3", &AmpChain::triodeHigh3, ampdsp::TriodeCurveT1, 820, 4e-9, 278, 162.5, 0,
       1000000},
  };
  AmpChain chain = {};
  chain.Setup(kRate);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ampdsp::TriodeStage expected = {};
    // The circuit values are plain numbers, so two swapped arguments would still compile. The
    // shared ones sit among those of the row: 68000 before the cathode resistor, 100000 after the
    // supply, 2.2e-8 just before the rate.
    expected.Setup(ampdsp::TolvaneTriodeSettings, c.curve, 68000.0, c.cathodeResistor,
                   c.cathodeCapacitor, c.supply, 100000.0, c.startPlateVoltage, c.seriesResistor,
                   c.loadResistor, 2.2e-8, kRate);
    const ampdsp::TriodeStage& t = chain.*c.stage;
    // Exact equality is meant: equal inputs through the same Setup give equal doubles, so even a
    // slightly different start voltage in the chain may show here.
    EXPECT_EQ(t.plateVoltage, expected.plateVoltage) << "another operating point";
    EXPECT_EQ(t.cathodeVoltage, expected.cathodeVoltage) << "another operating point";
    EXPECT_EQ(t.output, expected.output);
    EXPECT_EQ(t.cathodeCoeff, expected.cathodeCoeff) << "another cathode network";
    EXPECT_EQ(t.couplingCoeff, expected.couplingCoeff) << "another coupling network";
    EXPECT_EQ(t.supplyVoltage, expected.supplyVoltage);
    EXPECT_EQ(t.gridCoeff, expected.gridCoeff) << "another grid resistor or current factor";
    // curve is a reference, and sizeof on a reference gives the size of the curve itself, so the
    // whole table is compared.
    EXPECT_EQ(std::memcmp(&t.curve, &c.curve, sizeof c.curve), 0) << "another plate curve";
  }
}

// Each row: a section, a frequency, and the magnitude its design gives there.
// Low-passes and the high-pass have gain Q (0.7) at their corner; a divider
// section passes Rg / (Rg + Rs) at 0 Hz and the audio band within 0.000002.
TEST(TolvaneAmpChain, ResetDesignsEverySectionForTheRate) {
  struct Case {
    const char* name;
    Biquad AmpChain::*section;
    double frequency;
    double magnitude;
    double tolerance;
  };
  // The two rows of each divider work together. dividerBright must give 1000 / 1000.7, about
  // 0.9993, at 0 Hz but 1.0 within 2e-6 at 100 Hz, so a section that passes everything equally
  // fails one of them.
  const Case cases[] = {
      {"lowpassMix", &AmpChain::lowpassMix, 10000.0, 0.7, 1e-6},
      {"lowpassHigh1", &AmpChain::lowpassHigh1, 6000.0, 0.7, 1e-6},
      {"lowpassHigh2", &AmpChain::lowpassHigh2, 6000.0, 0.7, 1e-6},
      {"outputHighpass", &AmpChain::outputHighpass, 2.0, 0.7, 1e-6},
      {"dividerBright at 0 Hz", &AmpChain::dividerBright, 0.0, 1000.0 / 1000.7, 1e-9},
      {"dividerHigh1 at 0 Hz", &AmpChain::dividerHigh1, 0.0, 150.0 / 150.7, 1e-9},
      {"dividerHigh2 at 0 Hz", &AmpChain::dividerHigh2, 0.0, 720.0 / 720.7, 1e-9},
      {"dividerBright at 100 Hz", &AmpChain::dividerBright, 100.0, 1.0, 2e-6},
      {"dividerHigh1 at 100 Hz", &AmpChain::dividerHigh1, 100.0, 1.0, 2e-6},
      {"dividerHigh2 at 100 Hz", &AmpChain::dividerHigh2, 100.0, 1.0, 2e-6},
  };
  // 192000, 176400 and 352800 Hz: one equals the set-up rate, the other two fail if a design stays
  // at it.
  for (const double rate : {2 * 96000.0, kRate, 8 * 44100.0}) {
    AmpChain chain = {};
    // Always kRate, whatever the loop's rate, so that only the Reset below can bring the designs
    // to the new one.
    chain.Setup(kRate);
    chain.Reset(rate, rate);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " at " << rate << " Hz");
      // The response is taken at the reset rate. A low-pass still designed for 10000 Hz at 176400
      // would have its corner at 20000 Hz when run at 352800, and miss 0.7.
      EXPECT_NEAR(Magnitude(chain.*c.section, c.frequency, rate), c.magnitude, c.tolerance);
    }
    // No audio has run through the chain, so its stack should match a fresh one in every byte,
    // state and cache included.
    ampdsp::ToneStack stack = {};
    stack.Setup(4.7e-10, 2.2e-8, 2.2e-8, 250000.0, 1000000.0, 25000.0, 66000.0, rate);
    EXPECT_EQ(std::memcmp(&stack, &chain.toneStack, sizeof stack), 0)
        << "the reset set up the tone stack with other components";
    // The drive network's polynomials are those of a network set up at the rate.
    tolvane::DriveNetwork network = {};
    network.Setup(470000.0, 1000000.0, 4.7e-10, 1e-9, rate);
    EXPECT_EQ(std::memcmp(&network, &chain.driveNetwork, sizeof network), 0)
        << "the reset set up the drive network with other values";
  }
}

// A reset clears what it designs and keeps the triode stages' running values,
// which take only the new rate.
TEST(TolvaneAmpChain, ResetKeepsTriodeStatesAndClearsEverythingElse) {
  AmpChain chain = {};
  chain.Setup(kRate);
  // Setup leaves the filters and tone stack undesigned; this first reset gives them coefficients
  // before the loop runs them.
  chain.Reset(kRate, kRate);
  const double position = 0.3;
  // Each part is called directly, not through the chain's own signal path. 500 steps of 0.05
  // radians make 25 radians, about four cycles of the sine.
  for (int n = 0; n < 500; ++n) {
    double x = 2.0 * std::sin(n * 0.05);
    for (const auto triode : kTriodes) (chain.*triode).Process(x, kRate);
    x = x * 0.01;
    chain.driveNetwork.Process(x, position);
    for (Biquad AmpChain::*section : kSections) (chain.*section).Process(x);
    chain.toneStack.Process(0.2, 0.4, 0.6, 0.8, x);
    chain.powerCurve.Lookup(x);
  }
  // A copy by value, so the state from before the second reset stays available for comparison.
  const AmpChain before = chain;
  // The rate has to differ from the first reset's: at an unchanged rate cathodeCoeff would stay
  // the same and the EXPECT_NE below would fail.
  chain.Reset(2 * kRate, 2 * kRate);

  for (const auto triode : kTriodes) {
    const ampdsp::TriodeStage &t = chain.*triode, &b = before.*triode;
    EXPECT_EQ(t.cathodeVoltage, b.cathodeVoltage) << "a reset moved a triode stage's cathode";
    EXPECT_EQ(t.plateVoltage, b.plateVoltage) << "a reset moved a triode stage's plate";
    EXPECT_EQ(t.output, b.output) << "a reset moved a triode stage's output";
    EXPECT_NE(t.cathodeCoeff, b.cathodeCoeff) << "a triode stage kept the old rate";
  }
  for (Biquad AmpChain::*section : kSections) {
    // Shows that the loop really left state in the section; otherwise the next check would pass on
    // one that never ran.
    EXPECT_FALSE(StateCleared(before.*section));
    EXPECT_TRUE(StateCleared(chain.*section)) << "a reset left a filter section's state";
  }
  const ampdsp::ToneStack& t = chain.toneStack;
  EXPECT_TRUE(t.s1 == 0.0 && t.s2 == 0.0 && t.s3 == 0.0) << "a reset left tone-stack state";
  EXPECT_EQ(t.cachedLow, 10.0) << "the tone stack's control cache was not seeded";
  const tolvane::DriveNetwork& d = chain.driveNetwork;
  EXPECT_TRUE(d.x1 == 0.0 && d.x2 == 0.0 && d.y1 == 0.0 && d.y2 == 0.0)
      << "a reset left drive-network state";
  EXPECT_EQ(d.cachedPosition, 10.0);
  // The same guard for the power curve: its last output must be non-zero beforehand for the zero
  // after the reset to mean anything.
  EXPECT_NE(before.powerCurve.lastOutput, 0.0);
  EXPECT_EQ(chain.powerCurve.lastOutput, 0.0) << "a reset kept the power-amp curve's last output";
}

}  // namespace
