// One side's resampler cascade around an amplifier model running at 2, 4 or
// 8 times the host rate: the outer 12-coefficient stages and the inner
// 4-coefficient stages, run in the same order by both plug-ins.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ampdsp/finite_state.h"
#include "ampdsp/half_band.h"
#include "ampdsp/half_band_coefficients.h"

namespace ampdsp {

// Construction, and recovery from a broken state: every stage's history
// cleared, the 12-coefficient set into the outer (2x) stages, the
// 4-coefficient set into the inner (4x, 8x) ones.
inline void LoadResamplerCoefficients(Upsampler2x<12>& up2x, Upsampler2x<4>& up4x,
                                      Upsampler2x<4>& up8x, Downsampler2x<12>& down2x,
                                      Downsampler2x<4>& down4x, Downsampler2x<4>& down8x) {
  up2x = {};
  up4x = {};
  up8x = {};
  down2x = {};
  down4x = {};
  down8x = {};
  up2x.LoadCoefficients(HalfBandCoefficients12);
  down2x.LoadCoefficients(HalfBandCoefficients12);
  up4x.LoadCoefficients(HalfBandCoefficients4);
  down4x.LoadCoefficients(HalfBandCoefficients4);
  up8x.LoadCoefficients(HalfBandCoefficients4);
  down8x.LoadCoefficients(HalfBandCoefficients4);
}

// One host-rate sample up by the factor (below 4: 2; 4; otherwise 8), through
// pairStep(earlier, later) on every pair of consecutive oversampled samples in
// time order, and back down. The stages a factor does not use are not run and
// keep their histories.
template <typename PairStep>
double ProcessOversampled(double x, int factor, Upsampler2x<12>& up2x, Upsampler2x<4>& up4x,
                          Upsampler2x<4>& up8x, Downsampler2x<12>& down2x,
                          Downsampler2x<4>& down4x, Downsampler2x<4>& down8x,
                          PairStep&& pairStep) {
  double s[2];
  up2x.Process(x, s[0], s[1]);
  if (factor < 4) {
    pairStep(s[0], s[1]);
  } else {
    for (double& sj : s) {
      double t[2];
      up4x.Process(sj, t[0], t[1]);
      if (factor == 4) {
        pairStep(t[0], t[1]);
      } else {
        for (double& tm : t) {
          double p[2];
          up8x.Process(tm, p[0], p[1]);
          pairStep(p[0], p[1]);
          tm = down8x.Process(p[0], p[1]);
        }
      }
      sj = down4x.Process(t[0], t[1]);
    }
  }
  return down2x.Process(s[0], s[1]);
}

// Anti-denormal sine added to every input sample: 10000 Hz / factor at the
// host rate, 1e-18 deep, counted down within each block.
inline constexpr double kDenormalSineOmega = 62831.85308;
inline constexpr double kDenormalDepth = 1e-18;

// The frame procedure of both plug-ins: nothing for a count of zero or less;
// otherwise, frame by frame, resetIfPending() first (which may change every
// field it reads), then the input times inputGain plus the anti-denormal term
// through side(0, x) into the left output and, in stereo, the right input
// through side(1, x) into the right output; in mono the left result goes to
// both outputs and the right input is not read. samplePeriod, inputGain and
// stereo are read afresh at every frame.
template <typename ResetIfPending, typename Side>
void ProcessFrames(double** inputs, double** outputs, int frames, const double& samplePeriod,
                   const double& inputGain, const int32_t& stereo,
                   ResetIfPending&& resetIfPending, Side&& side) {
  if (frames <= 0) return;
  for (int i = 0; i < frames; ++i) {
    resetIfPending();
    // Runs backwards within the block; 0 at its last frame.
    const int k = frames - 1 - i;
    const double d = kDenormalDepth * std::sin(samplePeriod * kDenormalSineOmega * k);

    const double left = side(0, inputs[0][i] * inputGain + d);
    outputs[0][i] = left;
    if (stereo == 0) {
      outputs[1][i] = left;
    } else {
      outputs[1][i] = side(1, inputs[1][i] * inputGain + d);
    }
  }
}

// After a block from ProcessFrames: when an output sample or the DSP state is
// not finite (an overflow inside the chain, say), clear() puts every DSP block
// back as a new instance has it and the block's outputs become silence, so
// that the next block plays normally. Runs once per block, outside the
// per-sample path.
template <typename StateIsFinite, typename Clear>
void SilenceAndClearIfNotFinite(double** outputs, int frames, StateIsFinite&& stateIsFinite,
                                Clear&& clear) {
  if (frames <= 0) return;
  if (SamplesFinite(outputs[0], frames) && SamplesFinite(outputs[1], frames) && stateIsFinite()) {
    return;
  }
  clear();
  std::fill(outputs[0], outputs[0] + frames, 0.0);
  std::fill(outputs[1], outputs[1] + frames, 0.0);
}

}  // namespace ampdsp
