// Tests of the triode stage: curves, operating point and the per-sample step.
#include "ampdsp/triode_stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ampdsp/triode_tables.h"
#include "tests/ampdsp/figures.h"

namespace {

using ampdsp::TriodeCurve;
using ampdsp::TriodeCurveT0;
using ampdsp::TriodeCurveT1;
using ampdsp::TriodeCurveV;
using ampdsp::TriodeSettings;
using ampdsp::TriodeStage;
using ampdsp::TolvaneTriodeSettings;
using ampdsp::VarnokTriodeSettings;
using ampdsp_test::MatchesFigure;

// Setup and Process both take the rate, and the tests pass this one value, 176400, to both. The
// cathode and coupling coefficients depend on it.
constexpr double kRate = 4 * 44100.0;

// The first stage of a Varnok channel.
TriodeStage VarnokStage() {
  TriodeStage stage;
  // 238.7 is just where the solve starts and 449.8 is replaced by the curve's own value, so
  // neither is expected back as a result.
  stage.Setup(VarnokTriodeSettings, TriodeCurveV, 68000, 820, 9.7e-7, 449.8, 100000, 238.7, 0, 2200000,
              4.7e-8, kRate);
  return stage;
}

// A Tolvane channel-1 stage, solved from the given starting plate voltage.
TriodeStage TolvaneChannel1Stage(double startPlateVoltage) {
  TriodeStage stage;
  stage.Setup(TolvaneTriodeSettings, TriodeCurveT1, 68000, 2700, 6.8e-7, 278, 100000, startPlateVoltage,
              470000, 1000000, 2.2e-8, kRate);
  return stage;
}

// A Tolvane channel-0 stage, with the given settings.
TriodeStage TolvaneChannel0Stage(const TriodeSettings& settings) {
  TriodeStage stage;
  stage.Setup(settings, TriodeCurveT0, 68000, 820, 6.8e-7, 273.79, 100000, 200, 0, 1000000, 2.2e-8, kRate);
  return stage;
}

// Process works in place, reading the input from x and leaving the output there. x is a copy here,
// so the caller's variable keeps the input. The rate is kRate whatever SetRate last chose, so a
// re-rated stage has to be set back before it is fed.
double Feed(TriodeStage& stage, double x) {
  stage.Process(x, kRate);
  return x;
}

TEST(TriodeCurve, StoredFitsGiveTheirPlateVoltages) {
  struct Case {
    const char* curve;
    const TriodeCurve& fit;
    double v;
    const char* plateVoltage;
  };
  const Case cases[] = {
      {"V at 0 V", TriodeCurveV, 0.0, "142.8171727640615"},
      {"V at -10 V", TriodeCurveV, -10.0, "449.8485614"},
      {"T0 at -8.8 V", TriodeCurveT0, -8.8, "273.7925165"},
      {"T1 at -8.8 V", TriodeCurveT1, -8.8, "278.0887490"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.curve);
    EXPECT_TRUE(MatchesFigure(c.fit.Evaluate(c.v), c.plateVoltage));
  }
  // Compared bit for bit, unlike the rows above, so t[0] is itself the 142.817 V of the first row.
  EXPECT_EQ(TriodeCurveV.Evaluate(0.0), TriodeCurveV.t[0]) << "f(0) must be exactly t0";
}

// The pointer to member lets a table pick a double field to check. A pointer cannot say in a
// failure which field it meant, hence the name.
struct Figure {
  const char* name;
  double TriodeStage::*field;
  const char* value;
};

void ExpectFigures(const TriodeStage& stage, const std::vector<Figure>& figures) {
  for (const Figure& f : figures) {
    EXPECT_TRUE(MatchesFigure(stage.*(f.field), f.value)) << "stage's " << f.name;
  }
}

TEST(TriodeStage, VarnokSetupSolvesTheOperatingPointAndTakesTheSupplyFromTheCurve) {
  const TriodeStage stage = VarnokStage();
  // At rest the capacitors carry no current, so the plate current is the cathode voltage over 820
  // ohm: 1.582835357 / 820 = 0.001930287021. The coefficients match 1 / (9.7e-7 x 176400 + 1 /
  // 820) = 5.8029 and n / (n + 1) = 0.99994518 with n = 2200000 x 4.7e-8 x 176400 = 18239.76.
  ExpectFigures(stage, {
                           {"cathode voltage", &TriodeStage::cathodeVoltage, "1.582835357"},
                           {"plate voltage", &TriodeStage::plateVoltage, "256.7719780"},
                           {"plate current", &TriodeStage::plateCurrent, "0.001930287021"},
                           {"supply voltage", &TriodeStage::supplyVoltage, "449.8485614"},
                           {"cathode coefficient", &TriodeStage::cathodeCoeff, "5.802903943"},
                           {"coupling coefficient", &TriodeStage::couplingCoeff, "0.9999451777"},
                       });
  EXPECT_EQ(stage.supplyVoltage, TriodeCurveV.Evaluate(-10.0)) << "supply is not the curve at the cut-off";
  EXPECT_EQ(stage.gridVoltage, 0.0);
  EXPECT_EQ(stage.gridCurrent, 0.0);
  EXPECT_EQ(stage.output, 0.0);
  // Next to 25.5 the 1e-20 is lost in rounding. It matters when the product is zero, where it
  // keeps the reciprocal finite.
  EXPECT_EQ(stage.gridCoeff, 68000 * 0.000375 + 1e-20);
  EXPECT_EQ(stage.halfInvGridCoeff, 1.0 / (stage.gridCoeff * 2.0));
}

TEST(TriodeStage, VarnokProcessFromTheOperatingPoint) {
  struct Case {
    const char* what;
    double x;
    std::vector<Figure> figures;
    const char* output;
  };
  // The output is the plate's change since the last sample times the coupling coefficient:
  // (249.9753035 - 256.7719780) x 0.9999451777 = -6.7963. Below the cut-off the plate goes to
  // supply plus cathode, 449.8485614 + 1.5828354 = 451.4313968.
  const Case cases[] = {
      {"small input, grid not conducting",
       0.1,
       {{"plate voltage", &TriodeStage::plateVoltage, "249.9753035"},
        {"cathode voltage", &TriodeStage::cathodeVoltage, "1.583232540"}},
       "-6.796301949"},
      {"3 V, grid conducting",
       3.0,
       {{"grid voltage", &TriodeStage::gridVoltage, "1.799785227"},
        {"grid current", &TriodeStage::gridCurrent, "1.765021725e-05"}},
       "-128.7105810"},
      {"-20 V, below the cut-off",
       -20.0,
       {{"plate voltage", &TriodeStage::plateVoltage, "451.4313968"}},
       "194.6487471"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TriodeStage stage = VarnokStage();
    const double output = Feed(stage, c.x);
    EXPECT_TRUE(MatchesFigure(output, c.output)) << "coupled plate signal";
    EXPECT_EQ(stage.output, output);
    ExpectFigures(stage, c.figures);
  }
}

TEST(TriodeStage, ConductingGridSolvesTheGridCurrentLaw) {
  TriodeStage stage = VarnokStage();
  // Read before Feed, because Process moves the cathode once the grid is solved.
  const double Vk = stage.cathodeVoltage;
  Feed(stage, 3.0);
  const double Vg = stage.gridVoltage;
  const double J = stage.gridCoeff;
  // Puts Vg back into its equation instead of repeating the solution formula. With J = 25.5 and Vg
  // - Vk = 0.21695, both sides are about 1.2002 V.
  EXPECT_NEAR(3.0 - Vg, J * (Vg - Vk) * (Vg - Vk), 1e-12) << "Vg does not solve x - Vg = J (Vg - Vk)^2";
  EXPECT_NEAR(stage.gridCurrent, 0.000375 * (Vg - Vk) * (Vg - Vk), 1e-15);
}

TEST(TriodeStage, GridConductsOnlyAboveTheCathode) {
  struct Case {
    const char* what;
    double aboveCathode;
    bool conducts;
  };
  // The comparison is strict, so at equality the grid draws no current. Adding the offset to the
  // stage's own cathode voltage hits that edge whatever the solve gave.
  const Case cases[] = {
      {"equal to the cathode", 0.0, false},
      {"just below the cathode", -1e-9, false},
      {"just above the cathode", 1e-6, true},
      {"well above the cathode", 0.5, true},
  };
  for (const TriodeSettings* settings : {&VarnokTriodeSettings, &TolvaneTriodeSettings}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      TriodeStage stage = TolvaneChannel0Stage(*settings);
      const double x = stage.cathodeVoltage + c.aboveCathode;
      Feed(stage, x);
      if (c.conducts) {
        EXPECT_LT(stage.gridVoltage, x) << "the grid did not conduct above the cathode";
        EXPECT_GT(stage.gridCurrent, 0.0);
      } else {
        EXPECT_EQ(stage.gridVoltage, x) << "the grid conducted at or below the cathode";
        EXPECT_EQ(stage.gridCurrent, 0.0);
      }
    }
  }
}

TEST(TriodeStage, CurveIsUsedDownToTheCutoffAndTheSupplyBelowIt) {
  // Without the cap, so that the plate shows which branch ran; the cathode
  // at 0 V makes the grid-to-cathode voltage exactly the input.
  TriodeSettings uncapped = TolvaneTriodeSettings;
  uncapped.capPlateVoltage = false;
  struct Case {
    const char* what;
    double v;
    double plateVoltage;
  };
  // The cut-off itself belongs to the curve. The branches can be told apart there because T1 gives
  // 278.0887 V at -8.8 V while the supply branch gives 278.0; nextafter yields the closest double
  // below -8.8.
  const Case cases[] = {
      {"at the cut-off", -8.8, TriodeCurveT1.Evaluate(-8.8)},
      {"just below the cut-off", std::nextafter(-8.8, -100.0), 278.0},
      {"far below the cut-off", -50.0, 278.0},
      {"above the cut-off", -3.0, TriodeCurveT1.Evaluate(-3.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TriodeStage stage;
    stage.Setup(uncapped, TriodeCurveT1, 68000, 2700, 6.8e-7, 278, 100000, 213.46, 470000, 1000000, 2.2e-8,
                kRate);
    // Must follow Setup, which stores the solved cathode voltage.
    stage.cathodeVoltage = 0.0;
    Feed(stage, c.v);
    EXPECT_EQ(stage.plateVoltage, c.plateVoltage);
    // Uses the stored reciprocal, since a division could round differently and break the exact
    // comparison. At the cut-off the current is slightly negative, about -8.9e-7 A, as the curve
    // lies above the supply.
    EXPECT_EQ(stage.plateCurrent, (278.0 - c.plateVoltage) * stage.invPlateResistor);
  }
}

TEST(TriodeStage, TolvaneSetupSolvesTheOperatingPointAndKeepsItsSupply) {
  const TriodeStage fromLow = TolvaneChannel1Stage(213.46);
  // Both figures fit the same current: (278 - 214.1536685) / 100000 x 2700 = 1.72385095.
  ExpectFigures(fromLow, {
                             {"cathode voltage", &TriodeStage::cathodeVoltage, "1.72385095"},
                             {"plate voltage", &TriodeStage::plateVoltage, "214.1536685"},
                         });
  EXPECT_EQ(fromLow.supplyVoltage, 278.0) << "the Tolvane set must not take the supply from the curve";

  // The two starts, 213.46 and 215.0 V, lie on either side of the solution.
  const TriodeStage fromHigh = TolvaneChannel1Stage(215.0);
  EXPECT_NEAR(fromHigh.cathodeVoltage, fromLow.cathodeVoltage, 3e-9);
  EXPECT_NEAR(fromHigh.plateVoltage, fromLow.plateVoltage, 3e-9)
      << "the solve did not reach the same operating point from another start";
}

TEST(TriodeStage, TolvanePlateIsCappedAtSupplyPlusCathode) {
  TriodeStage stage = TolvaneChannel0Stage(TolvaneTriodeSettings);
  EXPECT_TRUE(MatchesFigure(stage.cathodeVoltage, "0.9267459317"));
  const double Vk = stage.cathodeVoltage;
  EXPECT_GT(TriodeCurveT0.Evaluate(-6.0), 273.79);
  // Here the curve exceeds the supply and the cap decides: 273.79 + 0.9267459 = 274.7167459. It
  // uses the cathode voltage from before this sample's update, hence the saved Vk.
  Feed(stage, Vk - 6.0);
  EXPECT_TRUE(MatchesFigure(stage.plateVoltage, "274.7167459"));
  EXPECT_EQ(stage.plateVoltage, 273.79 + Vk) << "the plate was not held at supply + cathode";

  TriodeSettings uncapped = TolvaneTriodeSettings;
  uncapped.capPlateVoltage = false;
  TriodeStage free = TolvaneChannel0Stage(uncapped);
  Feed(free, Vk - 6.0);
  // This also shows that the input is still on the curve, as the branch below the cut-off would
  // give exactly that sum.
  EXPECT_GT(free.plateVoltage, 273.79 + Vk) << "without the cap the plate should follow the curve";
}

TEST(TriodeStage, CathodeUpdateBelowZeroLeavesExactlyZero) {
  // An unbypassed cathode (tiny capacitor) and a grid far below cut-off: the
  // plate sits at supply + Vk, the plate current turns negative and pulls the
  // cathode update below zero.
  for (const TriodeSettings* settings : {&VarnokTriodeSettings, &TolvaneTriodeSettings}) {
    TriodeStage stage;
    stage.Setup(*settings, TriodeCurveV, 68000, 820, 1e-12, 449.8, 100000, 238.7, 0, 2200000, 4.7e-8, kRate);
    ASSERT_GT(stage.cathodeVoltage, 0.0);
    // With 1e-12 F the cathode keeps about 0.00014 Vk of its old voltage. The current of -Vk /
    // 100000 through 820 ohm adds about -0.0082 Vk, so the update is negative before it is
    // limited.
    Feed(stage, -40.0);
    EXPECT_EQ(stage.cathodeVoltage, 0.0) << "the cathode voltage went negative";
    // -0.0 compares equal to 0.0, so the sign needs its own check.
    EXPECT_FALSE(std::signbit(stage.cathodeVoltage));
    Feed(stage, -40.0);
    EXPECT_EQ(stage.cathodeVoltage, 0.0);
  }
}

TEST(TriodeStage, SetRateChangesOnlyTheRateCoefficients) {
  TriodeStage stage = VarnokStage();
  // Moves the state away from the operating point, so that a SetRate which solved it anew would be
  // noticed.
  for (double x : {0.5, 2.0, -3.0}) {
    Feed(stage, x);
  }
  const TriodeStage before = stage;
  stage.SetRate(2 * 48000.0);
  const TriodeStage atNewRate = [] {
    TriodeStage s;
    s.Setup(VarnokTriodeSettings, TriodeCurveV, 68000, 820, 9.7e-7, 449.8, 100000, 238.7, 0, 2200000, 4.7e-8,
            2 * 48000.0);
    return s;
  }();
  EXPECT_EQ(stage.cathodeCoeff, atNewRate.cathodeCoeff);
  EXPECT_EQ(stage.couplingCoeff, atNewRate.couplingCoeff);
  EXPECT_NE(stage.cathodeCoeff, before.cathodeCoeff);

  double TriodeStage::*const kept[] = {
      &TriodeStage::cathodeVoltage, &TriodeStage::plateVoltage, &TriodeStage::output,
      &TriodeStage::gridVoltage,    &TriodeStage::gridCurrent,  &TriodeStage::plateCurrent,
      &TriodeStage::supplyVoltage,  &TriodeStage::gridCoeff,    &TriodeStage::halfInvGridCoeff,
      &TriodeStage::invGridResistor, &TriodeStage::invPlateResistor,
  };
  for (double TriodeStage::*field : kept) {
    EXPECT_EQ(stage.*field, before.*field) << "a rate change altered the stage's state";
  }

  // Back at the first rate the stage continues exactly as one never re-rated.
  stage.SetRate(kRate);
  TriodeStage untouched = before;
  for (double x : {1.0, -0.5, 4.0}) {
    EXPECT_EQ(Feed(stage, x), Feed(untouched, x));
  }
}

TEST(TriodeStage, InvertsAndStaysFiniteUnderADrivenSine) {
  for (const TriodeSettings* settings : {&VarnokTriodeSettings, &TolvaneTriodeSettings}) {
    TriodeStage stage = TolvaneChannel0Stage(*settings);
    double peak = 0.0;
    for (int n = 0; n < 20000; ++n) {
      const double x = 8.0 * std::sin(2.0 * 3.141592653589793 * 220.0 * n / kRate);
      const double y = Feed(stage, x);
      // Has to come before fmax, which returns the other operand when one is NaN and so would hide
      // a broken sample.
      ASSERT_TRUE(std::isfinite(y)) << "sample " << n;
      peak = std::fmax(peak, std::fabs(y));
    }
    EXPECT_GT(peak, 10.0) << "the stage did not amplify";
    EXPECT_LT(peak, 300.0) << "the stage swung beyond its supply";
    // A small rise of the grid lowers the plate.
    TriodeStage step = TolvaneChannel0Stage(*settings);
    EXPECT_LT(Feed(step, 0.2), 0.0) << "the stage does not invert";
  }
}

}  // namespace
