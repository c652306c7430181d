// Checks for values that are not finite (NaN or infinite) in a block's running
// state or in a block of samples. The plug-ins run them once per audio block,
// never per sample, to find a state that an overflow has broken.
#pragma once

#include <cmath>

namespace ampdsp {

// True when every value is finite.
template <typename... Values>
bool AllFinite(Values... values) {
  return (std::isfinite(values) && ...);
}

template <int N>
bool AllFinite(const double (&values)[N]) {
  bool finite = true;
  for (const double v : values) finite = finite && std::isfinite(v);
  return finite;
}

// True when none of the count samples is NaN or infinite: x - x is 0 for a
// finite sample and NaN for any other, and a NaN survives every sum.
inline bool SamplesFinite(const double* x, int count) {
  double sum[4] = {0.0, 0.0, 0.0, 0.0};
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    for (int j = 0; j < 4; ++j) sum[j] += x[i + j] - x[i + j];
  }
  for (; i < count; ++i) sum[0] += x[i] - x[i];
  return (sum[0] + sum[1]) + (sum[2] + sum[3]) == 0.0;
}

// True when the running state of every block is finite.
template <typename... Blocks>
bool StatesFinite(const Blocks&... blocks) {
  return (blocks.StateIsFinite() && ...);
}

}  // namespace ampdsp
