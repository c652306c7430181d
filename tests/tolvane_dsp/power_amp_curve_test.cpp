// Tests of the power-amp curve and its stored table.
#include "Tolvane/dsp/power_amp_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using tolvane::PowerAmpCurve;
using tolvane::PowerAmpCurveTable;
using tolvane::PowerAmpCurveTableSize;

constexpr double kFirstOutput = 0.41458735;
constexpr double kLastOutput = -0.415087843;
// Entries the lookup interpolates with: x = -180.1 .. 180.1.
constexpr int kFirstRead = 198;
constexpr int kLastRead = 3800;

// Rounds because x * 10 can land just off a whole number, where truncation could pick the
// neighbouring entry. -199.9 gives 0, 0.0 gives 1999 and 200.0 gives 3999; there is no bounds
// check.
int EntryAt(double x) { return static_cast<int>(std::lround(x * 10.0)) + 1999; }
double Y(int entry) { return PowerAmpCurveTable[entry][1]; }

// Uses a fresh, cleared curve per call, so no result depends on an earlier one. The lookup
// overwrites its argument, and each caller also checks lastOutput through this helper.
double Lookup(double x) {
  PowerAmpCurve curve;
  curve.Clear();
  double sample = x;
  curve.Lookup(sample);
  EXPECT_EQ(curve.lastOutput, sample) << "the lookup did not keep its output as the last output";
  return sample;
}

TEST(PowerAmpCurve, InputOnATablePointReturnsItsStoredOutput) {
  struct Case {
    double x;
    double y;
  };
  const Case cases[] = {{0.0, 0.001348233}, {0.1, -0.038798192}, {-100.0, 0.413932976}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "x = " << c.x);
    EXPECT_EQ(Lookup(c.x), c.y);
  }
}

TEST(PowerAmpCurve, EveryTablePointInsideTheRangeIsHitExactly) {
  // Entries 200 to 3798. The rows at ±180 stay out because the end outputs replace them there.
  for (int j = EntryAt(-179.9); j <= EntryAt(179.9); ++j) {
    ASSERT_EQ(Lookup(PowerAmpCurveTable[j][0]), Y(j))
        << "the lookup missed the stored point at x = " << PowerAmpCurveTable[j][0];
  }
}

// Approaching a point from below runs the previous segment to its end: the
// segments must meet there, or the entries a segment reads are the wrong ones.
TEST(PowerAmpCurve, SegmentsJoinAtEveryTablePoint) {
  for (int j = EntryAt(-179.9); j <= EntryAt(179.9); ++j) {
    const double x = PowerAmpCurveTable[j][0];
    // -1000.0 only sets the direction: the result is the adjacent double below x, for negative x
    // and zero too.
    const double justBelow = std::nextafter(x, -1000.0);
    ASSERT_NEAR(Lookup(justBelow), Y(j), 1e-12) << "the curve jumps at x = " << x;
  }
}

TEST(PowerAmpCurve, BetweenPointsTheCatmullRomCubicApplies) {
  struct Case {
    double x;
    double y;  // from the rows around x, to ten decimals
  };
  // At a midpoint the cubic is (9 * (p1 + p2) - p0 - p3) / 16. For x = 0.05 the rows from -0.1 to
  // 0.2 give (-0.337049631 + 0.047576783) / 16 = -0.018092053; a straight line would give
  // -0.01872498.
  const Case cases[] = {{0.05, -0.018092053}, {0.15, -0.0618678853}, {-0.15, 0.0610144133}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "x = " << c.x);
    EXPECT_NEAR(Lookup(c.x), c.y, 5e-11);
  }
}

TEST(PowerAmpCurve, OutsideTheOpenRangeTheEndOutputsApply) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    double x;
    double y;
    double tolerance;
  };
  // A tolerance of 0.0 demands the exact end output. Next to the upper bound 5e-9 is needed: the
  // interpolated value and the end output differ by only about 4.7e-8. NaN fails every ordered
  // comparison, so its row pins which end it falls to.
  const Case cases[] = {
      {"just above the lower bound", -179.99, 0.41394, 5e-6},
      {"the lower bound", -180.0, kFirstOutput, 0.0},
      {"far below", -1000.0, kFirstOutput, 0.0},
      {"minus infinity", -inf, kFirstOutput, 0.0},
      {"just below the upper bound", 179.99, -0.41509, 5e-6},
      {"one unit of the last place below the upper bound", std::nextafter(180.0, 0.0),
       -0.4150878, 5e-9},
      {"one unit of the last place above the lower bound", std::nextafter(-180.0, 0.0),
       0.413936235, 5e-9},
      {"the upper bound", 180.0, kLastOutput, 0.0},
      {"far above", 1e6, kLastOutput, 0.0},
      {"plus infinity", inf, kLastOutput, 0.0},
      {"not a number", std::numeric_limits<double>::quiet_NaN(), kLastOutput, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(Lookup(c.x), c.y, c.tolerance);
  }
}

TEST(PowerAmpCurve, ClearResetsTheLastOutputAndChangesNoLaterOutput) {
  PowerAmpCurve curve;
  double sample = 0.37;
  curve.Lookup(sample);
  curve.Clear();
  EXPECT_EQ(curve.lastOutput, 0.0);
  // A new variable, since the first lookup replaced the input in sample with its output.
  double again = 0.37;
  curve.Lookup(again);
  EXPECT_EQ(again, sample) << "clearing the curve changed what it returns";
}

TEST(PowerAmpCurveTable, InputsAreTenthsFromMinus199Point9To200) {
  for (int j = 0; j < PowerAmpCurveTableSize; ++j) {
    // One correctly rounded division gives the double nearest each tenth, so exact equality holds;
    // adding 0.1 repeatedly would drift.
    ASSERT_EQ(PowerAmpCurveTable[j][0], (j - 1999) / 10.0) << "entry " << j;
  }
}

TEST(PowerAmpCurveTable, HoldsEveryMeasuredPointExactly) {
  struct Row {
    double x;
    double y;
  };
  const Row rows[] = {
      {-199.9, 0.41458735},  {-180.1, 0.413936239}, {-180.0, 0.413936235},
      {-100.0, 0.413932976}, {-20.0, 0.413929715},  {-5.0, 0.413925389},
      {-3.0, 0.413267031},   {-2.0, 0.4095088},     {-1.0, 0.385604632},
      {-0.5, 0.254750908},   {-0.3, 0.135846425},   {-0.2, 0.083727749},
      {-0.1, 0.03998617},    {0.0, 0.001348233},    {0.1, -0.038798192},
      {0.2, -0.087562953},   {0.3, -0.148712373},   {0.5, -0.287433471},
      {1.0, -0.397022777},   {2.0, -0.407345927},   {5.0, -0.408655918},
      {20.0, -0.411159393},  {100.0, -0.414829698}, {180.0, -0.415087796},
      {180.1, -0.4150878},   {200.0, -0.415087843},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "x = " << row.x);
    const int j = EntryAt(row.x);
    // Checking the input column too exposes a wrong index separately from a wrong output.
    EXPECT_EQ(PowerAmpCurveTable[j][0], row.x);
    EXPECT_EQ(Y(j), row.y);
  }
}

TEST(PowerAmpCurveTable, OutputsHaveAtMostNineDecimals) {
  for (int j = 0; j < PowerAmpCurveTableSize; ++j) {
    const double scaled = Y(j) * 1e9;
    // Decimals are inexact in binary, so the scaled value is only near a whole number; a tenth
    // decimal would shift it by at least 0.1.
    ASSERT_NEAR(scaled, std::round(scaled), 1e-6) << "entry " << j;
  }
}

TEST(PowerAmpCurveTable, StrictlyDecreasingWhereverTheLookupReads) {
  // Stops one short because the body reads j + 1. The margin is thin: from -100 to -20 the output
  // falls 3.261e-6 over 800 steps, about four units of the ninth decimal each.
  for (int j = kFirstRead; j < kLastRead; ++j) {
    ASSERT_LT(Y(j + 1), Y(j)) << "the curve rises or stalls between x = "
                              << PowerAmpCurveTable[j][0] << " and "
                              << PowerAmpCurveTable[j + 1][0];
  }
}

TEST(PowerAmpCurveTable, NegativeSideIsFlatFromMinus3ToMinus180) {
  for (int j = EntryAt(-180.0); j <= EntryAt(-3.0); ++j) {
    // The row at -3.0, 0.413267031, sits 0.000663 from the centre and nearly fills the band.
    ASSERT_NEAR(Y(j), 0.41393, 0.0007) << "the negative side bulges at x = "
                                       << PowerAmpCurveTable[j][0];
  }
}

TEST(PowerAmpCurveTable, PositiveSideFallsSlowlyAfterItsKnee) {
  // From x = 2 on the whole remaining fall is under 0.008, and no step of 0.1
  // falls by more than the one that leaves x = 2.
  const double kneeStep = Y(EntryAt(2.0)) - Y(EntryAt(2.1));
  EXPECT_LT(kneeStep, 0.0002);
  for (int j = EntryAt(2.0); j < kLastRead; ++j) {
    ASSERT_LE(Y(j) - Y(j + 1), kneeStep) << "the positive side steepens again at x = "
                                         << PowerAmpCurveTable[j][0];
    ASSERT_GE(Y(j), -0.4151);
    ASSERT_LE(Y(j), -0.4073);
  }
}

TEST(PowerAmpCurveTable, CrossesZeroBetween0And0Point1WithItsSteepestStepAfter0Point3) {
  EXPECT_GT(Y(EntryAt(0.0)), 0.0);
  EXPECT_LT(Y(EntryAt(0.1)), 0.0);
  int steepest = kFirstRead;
  for (int j = kFirstRead; j < kLastRead; ++j) {
    // The strict comparison keeps the earliest of equal steps.
    if (Y(j) - Y(j + 1) > Y(steepest) - Y(steepest + 1)) steepest = j;
  }
  EXPECT_EQ(PowerAmpCurveTable[steepest][0], 0.3)
      << "the steepest step starts at x = " << PowerAmpCurveTable[steepest][0];
}

}  // namespace
