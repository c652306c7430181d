// Per-sample cost of the amp DSP blocks at a processing rate of 4 x 44100 Hz.
// Each benchmark runs a block of kBlock samples per iteration; the counter
// "per_sample" is the time per sample (for the resampler pairs, per sample at
// the lower rate: one up and one down call).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "ampdsp/biquad.h"
#include "ampdsp/half_band.h"
#include "ampdsp/half_band_coefficients.h"
#include "ampdsp/tone_stack.h"
#include "ampdsp/triode_stage.h"
#include "ampdsp/triode_tables.h"

namespace {

constexpr double kRate = 4 * 44100.0;
constexpr int kBlock = 4096;
constexpr double kPi = 3.141592653589793;

// The block lasts 4096 / 176400 s, about 23.2 ms, so a 1000 Hz tone fits 23.2 periods. The
// benchmarks replay it while their filters keep their state, so the signal jumps where one
// iteration ends and the next begins.
std::vector<double> Sine(double amplitude, double frequency) {
  std::vector<double> signal(kBlock);
  for (int n = 0; n < kBlock; ++n) {
    signal[n] = amplitude * std::sin(2.0 * kPi * frequency * n / kRate);
  }
  return signal;
}

// Must run after the timed loop, when the iteration count is final. kIsRate divides the samples by
// the elapsed time and kInvert turns that into seconds per sample: 1000 iterations are 4096000
// samples, and 8.192 ms for them gives 2 ns.
void CountSamples(benchmark::State& state) {
  const double samples = static_cast<double>(state.iterations()) * kBlock;
  state.SetItemsProcessed(static_cast<int64_t>(samples));
  state.counters["per_sample"] = benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BiquadProcess(benchmark::State& state) {
  const std::vector<double> input = Sine(0.5, 1000.0);
  ampdsp::Biquad section;
  ampdsp::Biquad::DesignLowpass(section, 6500.0, 0.7071, 1.0, kRate);
  for (auto _ : state) {
    double sum = 0.0;
    // Process works in place, so x has to be a copy: a reference would filter the already filtered
    // block in the next iteration.
    for (double x : input) {
      section.Process(x);
      sum += x;
    }
    // The sum depends on every output, so one sink per block keeps the compiler from dropping the
    // filter work without adding a barrier to the inner loop.
    benchmark::DoNotOptimize(sum);
  }
  CountSamples(state);
}
BENCHMARK(BM_BiquadProcess);

void BM_VariableLowShelfChangingGain(benchmark::State& state) {
  const std::vector<double> input = Sine(0.5, 1000.0);
  std::vector<double> gain(kBlock);
  std::vector<double> sqrtTwoGain(kBlock);
  // Both arrays are filled ahead so that neither the sine nor the square root is timed. The block
  // covers only 0.07 of a 3 Hz period: the gain climbs from 1.0 to about 1.21, then drops back at
  // the next iteration.
  for (int n = 0; n < kBlock; ++n) {
    gain[n] = 1.0 + 0.5 * std::sin(2.0 * kPi * 3.0 * n / kRate);
    sqrtTwoGain[n] = std::sqrt(2.0 * gain[n]);
  }
  ampdsp::VariableLowShelf shelf;
  shelf.Setup(120.0, 0.7, 1.0, kRate);
  for (auto _ : state) {
    double sum = 0.0;
    for (int n = 0; n < kBlock; ++n) {
      double x = input[n];
      shelf.Process(gain[n], sqrtTwoGain[n], x);
      sum += x;
    }
    benchmark::DoNotOptimize(sum);
  }
  CountSamples(state);
}
BENCHMARK(BM_VariableLowShelfChangingGain);

// A 4 V sine: the grid rises above the cathode (about 1.6 V) for part of
// each period, so both grid branches run.
void BM_TriodeStageProcess(benchmark::State& state) {
  const std::vector<double> input = Sine(4.0, 220.0);
  ampdsp::TriodeStage stage;
  // The 449.8 V supply serves only the operating-point solve; with these settings Setup then
  // replaces it by the curve's value at -10 V. The 50 solve steps stay outside the timing.
  stage.Setup(ampdsp::VarnokTriodeSettings, ampdsp::TriodeCurveV, 68000, 820, 9.7e-7, 449.8, 100000, 238.7, 0,
              2200000, 4.7e-8, kRate);
  for (auto _ : state) {
    double sum = 0.0;
    for (double x : input) {
      // The rate must equal the one given to Setup, because cathodeCoeff was derived from its
      // reciprocal.
      stage.Process(x, kRate);
      sum += x;
    }
    benchmark::DoNotOptimize(sum);
  }
  CountSamples(state);
}
BENCHMARK(BM_TriodeStageProcess);

ampdsp::ToneStack SetUpToneStack() {
  ampdsp::ToneStack stack;
  stack.Setup(2.2e-10, 4.4e-08, 3.2e-08, 250000, 1000000, 25000, 94000, kRate);
  return stack;
}

void BM_ToneStackFixedControls(benchmark::State& state) {
  const std::vector<double> input = Sine(0.5, 1000.0);
  ampdsp::ToneStack stack = SetUpToneStack();
  // Constant controls match the cached ones from the second call on, so the timing covers the four
  // comparisons and the filter, with a single recompute per run.
  const double low = 0.5, mid = 0.5, high = 0.5, contour = 0.5;
  for (auto _ : state) {
    double sum = 0.0;
    for (double x : input) {
      stack.Process(low, mid, high, contour, x);
      sum += x;
    }
    benchmark::DoNotOptimize(sum);
  }
  CountSamples(state);
}
BENCHMARK(BM_ToneStackFixedControls);

// Every control moves on every sample: a recompute per sample.
void BM_ToneStackChangingControls(benchmark::State& state) {
  const std::vector<double> input = Sine(0.5, 1000.0);
  std::vector<double> sweep(kBlock);
  // Over one block the sweep rises from 0.5 to about 0.615, and the wrap to the next block changes
  // it too, so no call finds its controls cached.
  for (int n = 0; n < kBlock; ++n) {
    sweep[n] = 0.5 + 0.4 * std::sin(2.0 * kPi * 2.0 * n / kRate);
  }
  ampdsp::ToneStack stack = SetUpToneStack();
  for (auto _ : state) {
    double sum = 0.0;
    for (int n = 0; n < kBlock; ++n) {
      double x = input[n];
      const double& control = sweep[n];
      stack.Process(control, 1.0 - control, control, control, x);
      sum += x;
    }
    benchmark::DoNotOptimize(sum);
  }
  CountSamples(state);
}
BENCHMARK(BM_ToneStackChangingControls);

// N is deduced from the length of the coefficient array, so both resamplers are sized to the set
// they load.
template <int N>
void BM_HalfBandPair(benchmark::State& state, const double (&set)[N]) {
  const std::vector<double> input = Sine(0.5, 1000.0);
  ampdsp::Upsampler2x<N> up;
  ampdsp::Downsampler2x<N> down;
  up.LoadCoefficients(set);
  down.LoadCoefficients(set);
  for (auto _ : state) {
    double sum = 0.0;
    for (double x : input) {
      double first;
      double second;
      up.Process(x, first, second);
      // Two samples go in and one comes out, so the loop handles kBlock samples at the lower rate,
      // which is what CountSamples assumes.
      sum += down.Process(first, second);
    }
    benchmark::DoNotOptimize(sum);
  }
  CountSamples(state);
}
BENCHMARK_CAPTURE(BM_HalfBandPair, coefficients12, ampdsp::HalfBandCoefficients12);
BENCHMARK_CAPTURE(BM_HalfBandPair, coefficients4, ampdsp::HalfBandCoefficients4);

}  // namespace

BENCHMARK_MAIN();
