// Per-sample costs of Tolvane's own DSP blocks at four times 44.1 kHz.
#include "Tolvane/dsp/drive_network.h"
#include "Tolvane/dsp/power_amp_curve.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kRate = 4 * 44100.0;
constexpr int kBlock = 1024;

std::vector<double> TestSignal() {
  std::vector<double> signal(kBlock);
  for (int n = 0; n < kBlock; ++n) signal[n] = 0.8 * std::sin(0.013 * n) + 0.1 * std::sin(0.31 * n);
  return signal;
}

// "Drive" held still: the coefficients are computed once.
void DriveNetworkFixedPosition(benchmark::State& state) {
  tolvane::DriveNetwork network;
  network.Setup(470000.0, 1000000.0, 4.7e-10, 1e-9, kRate);
  const std::vector<double> signal = TestSignal();
  const double position = 0.5;
  for (auto _ : state) {
    for (double x : signal) {
      network.Process(x, position);
      benchmark::DoNotOptimize(x);
    }
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(DriveNetworkFixedPosition);

// "Drive" moving on every sample: the worst case, a recomputation per sample.
void DriveNetworkMovingPosition(benchmark::State& state) {
  tolvane::DriveNetwork network;
  network.Setup(470000.0, 1000000.0, 4.7e-10, 1e-9, kRate);
  const std::vector<double> signal = TestSignal();
  std::vector<double> positions(kBlock);
  // Runs from 0.0001 to about 0.9989 in steps of about 0.00098, short of both 0 and 1, and no two
  // neighbouring samples share a position, even across the wrap.
  for (int n = 0; n < kBlock; ++n) positions[n] = 0.0001 + 0.9998 * n / kBlock;
  for (auto _ : state) {
    for (int n = 0; n < kBlock; ++n) {
      double x = signal[n];
      network.Process(x, positions[n]);
      benchmark::DoNotOptimize(x);
    }
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(DriveNetworkMovingPosition);

// Inputs over the power section's working range, both saturated sides included.
void PowerAmpCurveLookup(benchmark::State& state) {
  tolvane::PowerAmpCurve curve;
  curve.Clear();
  std::vector<double> signal = TestSignal();
  // The test signal stays within 0.9 either side of zero, so the scaled inputs stay within 4.5.
  for (double& x : signal) x *= 5.0;
  for (auto _ : state) {
    for (double x : signal) {
      curve.Lookup(x);
      benchmark::DoNotOptimize(x);
    }
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(PowerAmpCurveLookup);

}  // namespace

BENCHMARK_MAIN();
