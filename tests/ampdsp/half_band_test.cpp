// Tests of the half-band up- and down-samplers.
#include "ampdsp/half_band.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ampdsp/half_band_coefficients.h"

namespace {

using ampdsp::Downsampler2x;
using ampdsp::HalfBandCoefficients12;
using ampdsp::HalfBandCoefficients4;
using ampdsp::Upsampler2x;

// Runs the up- and down-sampling stages with a 12- and a 4-coefficient set, first against pinned
// first outputs, then against properties such as settling to a constant, rejecting half the higher
// rate and passing a sine through a round trip. The loading helpers deduce the stage size from the
// array, so stage and set cannot disagree in length. A stage carries its histories from call to
// call, so tests of a response from rest take a newly loaded one. The last test holds the block
// forms to the same bits as the sample-by-sample forms.
template <int N>
Upsampler2x<N> LoadedUp(const double (&set)[N]) {
  Upsampler2x<N> stage;
  stage.LoadCoefficients(set);
  return stage;
}

// Returns a new stage by value, so each caller owns separate histories that start at zero.
template <int N>
Downsampler2x<N> LoadedDown(const double (&set)[N]) {
  Downsampler2x<N> stage;
  stage.LoadCoefficients(set);
  return stage;
}

TEST(HalfBand, ConstructionClearsEverythingAndLoadingCopiesInOrder) {
  Upsampler2x<12> up;
  Downsampler2x<4> down;
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(up.coefficients[i], 0.0);
    EXPECT_EQ(up.xHistory[i], 0.0);
    EXPECT_EQ(up.yHistory[i], 0.0);
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(down.coefficients[i], 0.0);
    EXPECT_EQ(down.xHistory[i], 0.0);
    EXPECT_EQ(down.yHistory[i], 0.0);
  }
  up.LoadCoefficients(HalfBandCoefficients12);
  down.LoadCoefficients(HalfBandCoefficients4);
  // Loading must fill the coefficients and leave the histories at zero.
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(up.coefficients[i], HalfBandCoefficients12[i]);
    EXPECT_EQ(up.xHistory[i], 0.0);
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(down.coefficients[i], HalfBandCoefficients4[i]);
  }
}

TEST(Upsampler2x, FirstOutputsOfAFreshStage) {
  auto up12 = LoadedUp(HalfBandCoefficients12);
  double first = 0.0;
  double second = 0.0;
  up12.Process(1.0, first, second);
  EXPECT_EQ(first, 0.0037350120644256946) << "branch 0 is not the even sections in order";
  EXPECT_EQ(second, 0.030255382075596162) << "branch 1 is not the odd sections in order";
  // The zero input shows what the histories kept from the 1.0 before it; the first call alone
  // would not exercise them.
  up12.Process(0.0, first, second);
  EXPECT_EQ(first, 0.12194040559074834);
  EXPECT_EQ(second, 0.31594644669780997);

  // A new stage is needed because these figures hold for zero histories.
  auto up4 = LoadedUp(HalfBandCoefficients4);
  up4.Process(1.0, first, second);
  EXPECT_EQ(first, 0.08006978450808819);
  EXPECT_EQ(second, 0.34772949635431216);
}

TEST(Downsampler2x, FirstOutputsOfAFreshStage) {
  struct Case {
    const char* what;
    double first, second, output12, output4;
  };
  // Each output is half of one up-stage branch's first output. The earlier sample goes through
  // branch 1, as 0.030255382 / 2 = 0.015127691, and the later one through branch 0, as 0.003735012
  // / 2 = 0.001867506. Swapping the two arguments would therefore show.
  const Case cases[] = {
      {"earlier sample 1", 1.0, 0.0, 0.015127691037798081, 0.17386474817715608},
      {"later sample 1", 0.0, 1.0, 0.0018675060322128473, 0.040034892254044094},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto down12 = LoadedDown(HalfBandCoefficients12);
    auto down4 = LoadedDown(HalfBandCoefficients4);
    EXPECT_EQ(down12.Process(c.first, c.second), c.output12);
    EXPECT_EQ(down4.Process(c.first, c.second), c.output4);
  }
}

template <int N>
void ExpectDcSettles(const double (&set)[N]) {
  auto up = LoadedUp(set);
  auto down = LoadedDown(set);
  double first = 0.0;
  double second = 0.0;
  double y = 0.0;
  for (int n = 0; n < 5000; ++n) {
    up.Process(0.37, first, second);
    // The down stage gets the constant itself rather than the up stage's output, so a fault in one
    // stage does not show up as a failure of the other.
    y = down.Process(0.37, 0.37);
  }
  EXPECT_NEAR(first, 0.37, 1e-12) << "the up stage's first output did not settle to the constant";
  EXPECT_NEAR(second, 0.37, 1e-12) << "the up stage's second output did not settle to the constant";
  EXPECT_NEAR(y, 0.37, 1e-12) << "the down stage did not settle to the constant";
}

TEST(HalfBand, ConstantInputSettlesToTheSameConstant) {
  {
    SCOPED_TRACE("12 coefficients");
    ExpectDcSettles(HalfBandCoefficients12);
  }
  {
    SCOPED_TRACE("4 coefficients");
    ExpectDcSettles(HalfBandCoefficients4);
  }
}

template <int N>
void ExpectAlternatingDecays(const double (&set)[N]) {
  auto down = LoadedDown(set);
  double y = 1.0;
  for (int n = 0; n < 5000; ++n) {
    // A pair of 1 and -1 is a tone at half the higher rate. Each branch sees a constant, 1 in one
    // and -1 in the other, and once both have settled their average is 0.
    y = down.Process(1.0, -1.0);
  }
  EXPECT_NEAR(y, 0.0, 1e-12) << "half the higher rate came through the down stage";
}

TEST(Downsampler2x, AlternatingInputDecaysToZero) {
  {
    SCOPED_TRACE("12 coefficients");
    ExpectAlternatingDecays(HalfBandCoefficients12);
  }
  {
    SCOPED_TRACE("4 coefficients");
    ExpectAlternatingDecays(HalfBandCoefficients4);
  }
}

// Amplitude of the settled output of an up-then-down round trip of a sine at
// a fraction of the lower rate, from its RMS over the last 1000 samples.
template <int N>
double RoundTripGain(const double (&set)[N], double frequency) {
  auto up = LoadedUp(set);
  auto down = LoadedDown(set);
  double sumOfSquares = 0.0;
  for (int n = 0; n < 7000; ++n) {
    double first = 0.0;
    double second = 0.0;
    up.Process(std::sin(2.0 * 3.141592653589793 * frequency * n), first, second);
    const double y = down.Process(first, second);
    // Counts samples after the first 6000, when the transients have died away. The remaining 1000
    // hold whole periods for the frequencies used: 0.01 gives 10 and 0.3 gives 300.
    if (n >= 6000) {
      sumOfSquares += y * y;
    }
  }
  return std::sqrt(2.0 * sumOfSquares / 1000);
}

TEST(HalfBand, RoundTripPassesThePassband) {
  struct Case {
    double frequency;  // fraction of the lower rate
  };
  const Case cases[] = {{0.01}, {0.1}, {0.3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frequency);
    EXPECT_NEAR(RoundTripGain(HalfBandCoefficients12, c.frequency), 1.0, 1e-6);
    // The smaller set is held to a narrower band and a wider tolerance: its highest frequency is
    // 0.3 * 0.8 = 0.24 of the lower rate.
    EXPECT_NEAR(RoundTripGain(HalfBandCoefficients4, c.frequency * 0.8), 1.0, 1e-4);
  }
}

// The block forms against the sample-by-sample ones, bit for bit, over blocks
// of several lengths one after another (so that histories carry across
// blocks), on a signal that makes every section's history matter.
template <int N>
void ExpectBlocksMatchSamples(const double (&set)[N]) {
  auto up = LoadedUp(set), upBlock = LoadedUp(set);
  auto down = LoadedDown(set), downBlock = LoadedDown(set);
  int t = 0;
  // The four stages and t live outside this loop, so each block continues the signal and histories
  // of the one before. Lengths 1, 7 and 3 catch a block form that assumes an even or rounded
  // count.
  for (int n : {1, 7, 64, 3, 128}) {
    SCOPED_TRACE(n);
    std::vector<double> in(n), expectedUp(2 * n), gotUp(2 * n), expectedDown(n), gotDown(n);
    for (double& x : in) {
      x = std::sin(0.37 * t) + 0.25 * std::sin(2.9 * t);
      ++t;
    }
    // The up stage's output is interleaved, with the earlier sample at 2i and the later at 2i + 1;
    // its block form must write the same order.
    for (int i = 0; i < n; ++i) up.Process(in[i], expectedUp[2 * i], expectedUp[2 * i + 1]);
    upBlock.ProcessBlock(in.data(), n, gotUp.data());
    for (int i = 0; i < n; ++i) expectedDown[i] = down.Process(expectedUp[2 * i], expectedUp[2 * i + 1]);
    // Here n counts outputs, so the call reads 2n inputs. It takes the sample-by-sample result as
    // input, which keeps an error in the up stage's block form out of this comparison.
    downBlock.ProcessBlock(expectedUp.data(), n, gotDown.data());
    // Comparing bytes is stricter than comparing values: 0.0 and -0.0 would count as different.
    EXPECT_EQ(std::memcmp(expectedUp.data(), gotUp.data(), sizeof(double) * 2 * n), 0)
        << "the up stage's block form gave other samples than its sample-by-sample form";
    EXPECT_EQ(std::memcmp(expectedDown.data(), gotDown.data(), sizeof(double) * n), 0)
        << "the down stage's block form gave other samples than its sample-by-sample form";
    // Compares the whole object, coefficients included. This works while the stage holds nothing
    // but doubles; a member that brought padding could make equal stages differ.
    EXPECT_EQ(std::memcmp(&up, &upBlock, sizeof up), 0) << "the up stage's histories differ";
    EXPECT_EQ(std::memcmp(&down, &downBlock, sizeof down), 0) << "the down stage's histories differ";
  }
}

TEST(HalfBand, BlockFormsGiveTheSampleBySampleBits) {
  {
    SCOPED_TRACE("12 coefficients");
    ExpectBlocksMatchSamples(HalfBandCoefficients12);
  }
  {
    SCOPED_TRACE("4 coefficients");
    ExpectBlocksMatchSamples(HalfBandCoefficients4);
  }
}

}  // namespace
