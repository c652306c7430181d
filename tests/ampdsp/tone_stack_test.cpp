// Tests of the passive tone stack against its worked figures.
#include "ampdsp/tone_stack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/ampdsp/figures.h"

namespace {

using ampdsp::ToneStack;
using ampdsp_test::MatchesFigure;

// Checks a third-order filter whose coefficients follow four controls passed in with every sample.
// Setup stores the component values and rate, and the first Process after it computes the
// coefficients; later calls recompute them when a control differs from the cached one. The tests
// therefore feed a sample before reading any coefficient, often a zero so that a fresh stack's
// states stay at zero. They cover worked figures, behaviour at 0 Hz and half the rate, and the
// rules for when coefficients and states change.
constexpr double kRate = 4 * 44100.0;

struct Controls {
  double low, mid, high, contour;
};

// The coefficients of the returned stack are not ready for use until a first sample has gone
// through Feed.
ToneStack SetUpStack() {
  ToneStack stack;
  stack.Setup(2.2e-10, 4.4e-08, 3.2e-08, 250000, 1000000, 25000, 94000, kRate);
  return stack;
}

// Process replaces its last argument with the output, so x is taken by value and returned as the
// result.
double Feed(ToneStack& stack, const Controls& c, double x) {
  stack.Process(c.low, c.mid, c.high, c.contour, x);
  return x;
}

// Covers both ends of each control, including rows where mid and contour are both 0 and the filter
// drops to second order.
const Controls kControlSets[] = {
    {0.5, 0.5, 0.5, 0.5}, {0.0, 0.0, 0.0, 0.0}, {1.0, 1.0, 1.0, 1.0}, {0.1, 0.9, 0.3, 0.0},
    {0.8, 0.2, 1.0, 0.7}, {0.0, 1.0, 0.5, 1.0}, {1.0, 0.0, 0.0, 0.3},
};

// Numerator and denominator of the discrete filter at z = -1 (half the rate).
double NumeratorAtNyquist(const ToneStack& s) { return s.B0A0 - s.B1A0 + s.B2A0 - s.B3A0; }
// The leading 1 is A0 divided by itself, since the stored coefficients are already scaled by A0.
double DenominatorAtNyquist(const ToneStack& s) { return 1.0 - s.A1A0 + s.A2A0 - s.A3A0; }

TEST(ToneStack, WorkedExampleImpulseResponseAndCoefficients) {
  ToneStack stack = SetUpStack();
  const Controls half = {0.5, 0.5, 0.5, 0.5};
  const char* const impulseResponse[] = {"0.601452",  "-0.035313", "-0.031731",
                                         "-0.028492", "-0.025562", "-0.022912"};
  for (int n = 0; n < 6; ++n) {
    SCOPED_TRACE(n);
    // The second figure can be followed by hand. The first output is B0/A0 = 0.601452, and the
    // state left for the next sample is B1/A0 - A1/A0 * 0.601452 = -1.780200 + 1.744887 =
    // -0.035313.
    EXPECT_TRUE(MatchesFigure(Feed(stack, half, n == 0 ? 1.0 : 0.0), impulseResponse[n]));
  }
  struct Coefficient {
    const char* name;
    double value;
    const char* figure;
  };
  const Coefficient coefficients[] = {
      {"B0/A0", stack.B0A0, "0.601452"},  {"B1/A0", stack.B1A0, "-1.780200"}, {"B2/A0", stack.B2A0, "1.756339"},
      {"B3/A0", stack.B3A0, "-0.577591"}, {"A1/A0", stack.A1A0, "-2.901125"}, {"A2/A0", stack.A2A0, "2.802590"},
      {"A3/A0", stack.A3A0, "-0.901465"},
  };
  for (const Coefficient& c : coefficients) {
    EXPECT_TRUE(MatchesFigure(c.value, c.figure)) << c.name;
  }
}

TEST(ToneStack, FirstProcessAfterSetupComputesTheCoefficients) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Controls& c : kControlSets) {
    SCOPED_TRACE(testing::Message() << c.low << " " << c.mid << " " << c.high << " " << c.contour);
    ToneStack stack;
    // With NaN in the fields beforehand, a first sample that ran without computing them would come
    // out as NaN.
    stack.B0A0 = stack.B1A0 = stack.B2A0 = stack.B3A0 = nan;
    stack.A1A0 = stack.A2A0 = stack.A3A0 = nan;
    stack.Setup(2.2e-10, 4.4e-08, 3.2e-08, 250000, 1000000, 25000, 94000, kRate);
    EXPECT_TRUE(std::isfinite(Feed(stack, c, 1.0))) << "the first sample used no computed coefficients";

    // The same controls reached through a change from other values.
    ToneStack reference = SetUpStack();
    // These controls differ from every row of the table, so the next call is sure to be a change.
    Feed(reference, {0.25, 0.25, 0.25, 0.25}, 0.0);
    Feed(reference, c, 0.0);
    EXPECT_EQ(stack.B0A0, reference.B0A0);
    EXPECT_EQ(stack.B3A0, reference.B3A0);
    EXPECT_EQ(stack.A1A0, reference.A1A0);
    EXPECT_EQ(stack.A3A0, reference.A3A0);
  }
}

TEST(ToneStack, PassesNoDc) {
  for (const Controls& c : kControlSets) {
    SCOPED_TRACE(testing::Message() << c.low << " " << c.mid << " " << c.high << " " << c.contour);
    ToneStack stack = SetUpStack();
    double y = Feed(stack, c, 0.5);
    // This sum is the numerator at z = 1. It is read after the first Feed because that call
    // computes the coefficients.
    EXPECT_NEAR(stack.B0A0 + stack.B1A0 + stack.B2A0 + stack.B3A0, 0.0, 1e-12)
        << "the numerator has no zero at 0 Hz";
    for (int n = 0; n < 200000; ++n) {
      y = Feed(stack, c, 0.5);
    }
    EXPECT_NEAR(y, 0.0, 1e-6) << "a constant input did not decay";
  }
}

TEST(ToneStack, FullHighGivesUnityGainAtHalfTheRate) {
  // Middle strictly inside 0..1 keeps the stack of third order, so the gain
  // at half the rate is a ratio of two non-zero values.
  const Controls cases[] = {
      {0.5, 0.5, 1.0, 0.5}, {0.0, 0.3, 1.0, 0.0}, {1.0, 0.9, 1.0, 1.0}, {0.2, 0.1, 1.0, 0.7},
  };
  for (const Controls& c : cases) {
    SCOPED_TRACE(testing::Message() << c.low << " " << c.mid << " " << c.contour);
    ToneStack stack = SetUpStack();
    // The output is ignored; the zero sample is there to have the coefficients computed.
    Feed(stack, c, 0.0);
    EXPECT_NEAR(NumeratorAtNyquist(stack) / DenominatorAtNyquist(stack), 1.0, 1e-6)
        << "full treble does not pass half the rate unchanged";
  }
}

TEST(ToneStack, NoContourAndNoMiddleLeaveASecondOrderStack) {
  for (double low : {0.0, 0.4, 1.0}) {
    for (double high : {0.0, 0.6, 1.0}) {
      SCOPED_TRACE(testing::Message() << low << " " << high);
      ToneStack stack = SetUpStack();
      Feed(stack, {low, 0.0, high, 0.0}, 0.0);
      // The third-order terms vanish, so numerator and denominator share the
      // bilinear transform's factor (1 + z^-1).
      EXPECT_NEAR(NumeratorAtNyquist(stack), 0.0, 1e-9);
      // Both values are checked separately because their ratio, the gain at half the rate, would
      // be 0 / 0 here.
      EXPECT_NEAR(DenominatorAtNyquist(stack), 0.0, 1e-9);
    }
  }
}

TEST(ToneStack, AControlChangeRecomputesAllCoefficientsAndKeepsTheStates) {
  struct Case {
    const char* what;
    Controls after;
    bool changesDenominator;  // high enters the numerator only
  };
  const Controls before = {0.5, 0.5, 0.5, 0.5};
  const Case cases[] = {
      {"low", {0.7, 0.5, 0.5, 0.5}, true},
      {"mid", {0.5, 0.2, 0.5, 0.5}, true},
      {"high", {0.5, 0.5, 0.9, 0.5}, false},
      {"contour alone", {0.5, 0.5, 0.5, 0.0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToneStack stack = SetUpStack();
    for (double x : {1.0, -0.5, 0.25, 0.8}) {
      Feed(stack, before, x);
    }
    // Copied after the four samples, so it holds the states and coefficients from just before the
    // change.
    const ToneStack old = stack;

    // A zero input shows the kept states directly: y = s1, s1' = s2 - (A1/A0) y, ...
    const double y = Feed(stack, c.after, 0.0);
    EXPECT_EQ(y, old.s1) << "the control change cleared the states";
    // The new A1/A0 already applies to this sample, while s2 still comes from before the change.
    // The B1 term is absent because the input is zero.
    EXPECT_EQ(stack.s1, -stack.A1A0 * y + old.s2);
    EXPECT_EQ(stack.s2, -stack.A2A0 * y + old.s3);

    // A stack that never saw the earlier controls gives the reference, so coefficients that
    // depended on history would differ.
    ToneStack fresh = SetUpStack();
    Feed(fresh, c.after, 0.0);
    struct Coefficient {
      const char* name;
      // A member pointer lets one table entry read the same coefficient from the changed, old and
      // fresh stacks.
      double ToneStack::*field;
      bool denominator;
    };
    const Coefficient coefficients[] = {
        {"B0/A0", &ToneStack::B0A0, false}, {"B1/A0", &ToneStack::B1A0, false}, {"B2/A0", &ToneStack::B2A0, false},
        {"B3/A0", &ToneStack::B3A0, false}, {"A1/A0", &ToneStack::A1A0, true},  {"A2/A0", &ToneStack::A2A0, true},
        {"A3/A0", &ToneStack::A3A0, true},
    };
    for (const Coefficient& k : coefficients) {
      // A change of high is not expected to move the denominator, so no difference is demanded
      // there; the comparison with the fresh stack still applies.
      if (!k.denominator || c.changesDenominator) {
        EXPECT_NE(stack.*k.field, old.*k.field) << k.name << " was not recomputed";
      }
      EXPECT_EQ(stack.*k.field, fresh.*k.field) << k.name << " differs from a fresh computation";
    }
  }
}

TEST(ToneStack, ANaNControlCountsAsAChange) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  ToneStack stack = SetUpStack();
  Feed(stack, {0.5, 0.5, 0.5, 0.5}, 1.0);
  // The other three controls stay at 0.5, so the NaN contour alone has to trigger the recompute.
  Feed(stack, {0.5, 0.5, 0.5, nan}, 0.0);
  EXPECT_TRUE(std::isnan(stack.B0A0)) << "a NaN contour was taken as unchanged";
  // The NaN now cached differs from itself, so a valid value recomputes again.
  ToneStack fresh = SetUpStack();
  Feed(fresh, {0.5, 0.5, 0.5, 0.5}, 0.0);
  Feed(stack, {0.5, 0.5, 0.5, 0.5}, 0.0);
  // Just the coefficients are compared, because the NaN has entered this stack's states through
  // the feedback and its output is no longer usable.
  EXPECT_EQ(stack.B0A0, fresh.B0A0);
  EXPECT_EQ(stack.A3A0, fresh.A3A0);
}

TEST(ToneStack, UnchangedControlsKeepTheCoefficients) {
  ToneStack stack = SetUpStack();
  const Controls c = {0.3, 0.6, 0.2, 0.9};
  Feed(stack, c, 1.0);
  const ToneStack computed = stack;
  // Tamper with one coefficient: only a recompute would restore it.
  stack.B0A0 = 0.0;
  // The same four controls again, so the altered coefficient must survive the call.
  Feed(stack, c, 0.0);
  EXPECT_EQ(stack.B0A0, 0.0) << "coefficients were recomputed without a control change";
  EXPECT_EQ(stack.B1A0, computed.B1A0);
}

TEST(ToneStack, SetupClearsTheStatesAndForcesARecompute) {
  ToneStack stack = SetUpStack();
  const Controls c = {0.3, 0.6, 0.2, 0.9};
  for (double x : {1.0, 0.4, -0.7}) {
    Feed(stack, c, x);
  }
  // The component values are unchanged; the rate alone moves, from 176400 to 96000 Hz.
  stack.Setup(2.2e-10, 4.4e-08, 3.2e-08, 250000, 1000000, 25000, 94000, 2 * 48000.0);
  EXPECT_EQ(stack.s1, 0.0);
  EXPECT_EQ(stack.s2, 0.0);
  EXPECT_EQ(stack.s3, 0.0);
  // Read after Setup and before the next sample, so the difference checked below must come from
  // Process.
  const double before = stack.B0A0;
  // These controls equal the last ones used, so a recompute happens here only if Setup made the
  // cached controls invalid.
  Feed(stack, c, 0.0);
  EXPECT_NE(stack.B0A0, before) << "the same controls at a new rate kept the old coefficients";
}

}  // namespace
