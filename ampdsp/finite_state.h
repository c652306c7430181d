// Checks of a block's running state and of a block of samples for values
// that only a broken state holds: NaN, infinities, and magnitudes far beyond
// anything the modelled circuits reach. The plug-ins run them once per audio
// block, never per sample, to find a state that an overflow has broken.
#pragma once

#include <cmath>

namespace ampdsp {

// The largest magnitude a sound running state holds. Every state of the
// chains is a voltage or a current of the modelled circuits, or a signal
// derived from one: the plates sit below their 450 V supply, and even a
// single input sample of a million times full scale leaves no state above
// about 10 kV. A state beyond a million is what an absurd input sample (1e20,
// FLT_MAX) leaves behind, and it would take seconds to decay, playing a
// deafening or a silent instance meanwhile.
inline constexpr double kMaxSoundState = 1e6;

// True when every value is a sound state: finite and at most kMaxSoundState
// in magnitude (a NaN fails the comparison).
template <typename... Values>
bool AllSound(Values... values) {
  return ((std::fabs(values) <= kMaxSoundState) && ...);
}

template <int N>
bool AllSound(const double (&values)[N]) {
  bool sound = true;
  for (const double v : values) sound = sound && std::fabs(v) <= kMaxSoundState;
  return sound;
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

// True when the running state of every block is sound.
template <typename... Blocks>
bool StatesSound(const Blocks&... blocks) {
  return (blocks.StateIsSound() && ...);
}

}  // namespace ampdsp
