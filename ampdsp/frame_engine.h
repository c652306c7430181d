// The frame procedure both plug-ins run their chains with: host blocks in
// chunks, each chunk through the input gain and anti-denormal term, the
// resampler cascade of each side, the plug-in's chain at the processing rate
// and back down to the host rate.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ampdsp/finite_state.h"
#include "ampdsp/resampler_cascade.h"
#include "ampdsp/stage_groups.h"
#include "ampdsp/triode_lanes.h"

namespace ampdsp {

// Anti-denormal sine added to every input sample: 10000 Hz / factor at the
// host rate, 1e-18 deep, counted down within each block.
inline constexpr double kDenormalSineOmega = 62831.85308;
inline constexpr double kDenormalDepth = 1e-18;

inline double DenormalTerm(double samplePeriod, int k) {
  return kDenormalDepth * std::sin(samplePeriod * kDenormalSineOmega * k);
}

// DenormalTerm(samplePeriod, k) for the countdowns k of the blocks seen so
// far, each entry computed by that same expression: the term depends only on
// the sample period and k, so the table is filled afresh when the period
// changes and grows when a longer block arrives. Countdowns beyond its
// capacity are computed directly.
class DenormalTable {
 public:
  static constexpr int kCapacity = 4096;

  // Entries up to the countdown highest (inclusive) for samplePeriod.
  void Prepare(double samplePeriod, int highest) {
    if (!(samplePeriod == period_)) {
      period_ = samplePeriod;
      filled_ = 0;
    }
    const int wanted = highest < kCapacity ? highest + 1 : kCapacity;
    for (; filled_ < wanted; ++filled_) terms_[filled_] = DenormalTerm(period_, filled_);
  }
  // Prepare(samplePeriod, k) came first for a k at least as high.
  double operator()(int k) const {
    return k < kCapacity ? terms_[k] : DenormalTerm(period_, k);
  }

 private:
  double terms_[kCapacity] = {};
  double period_ = 0.0;
  int filled_ = 0;
};

// One instance's resampler cascades (index 0 left, 1 right) and the buffers
// a chunk passes through, all plain members: nothing is allocated after
// construction, whatever block length a host passes.
class FrameEngine {
 public:
  // Host frames per chunk; a longer block runs in several chunks.
  static constexpr int kChunkFrames = 128;
  static constexpr int kMaxFactor = 8;
  // Samples between neighbouring stage groups in the pipeline: with two, a
  // group's step no longer waits for the one before it within a step, only
  // for its own previous sample.
  static constexpr int kSkew = 2;

  ResamplerCascade cascades[2];

  FrameEngine() : triodeStep_(ChooseTriodeLanesStep()) {}

  // The state of a new engine: both cascades as constructed.
  void Clear() {
    for (ResamplerCascade& cascade : cascades) cascade.Load();
  }
  bool StateIsSound() const { return StatesSound(cascades[0], cascades[1]); }

  // For runChain: count samples at the processing rate through leftChain in
  // place and, unless right is null, through rightChain; groupsOf(chain) gives
  // a chain's stage groups (ampdsp/stage_groups.h) with the control values of
  // this moment. Both sides run software-pipelined in one pass, their triode
  // stages side by side in the lanes of this process's kernel.
  template <typename GroupsOf, typename Chain>
  void RunChains(GroupsOf&& groupsOf, Chain& leftChain, Chain& rightChain, double* left,
                 double* right, int count, double rate) {
    using Groups = decltype(groupsOf(leftChain));
    Groups groups[2] = {groupsOf(leftChain), groupsOf(rightChain)};
    double* samples[2] = {left, right};
    RunGroupsPipelined<kSkew>(groups, samples, right != nullptr ? 2 : 1, count, rate, lanes_,
                              triodeStep_);
  }

  // The block procedure: nothing for a count of zero or less; otherwise, in
  // chunks of at most kChunkFrames, resetIfPending() first (which may change
  // every field it reads), then per side the input times inputGain plus the
  // anti-denormal term, up through the side's cascade,
  // runChain(left, right, count) on the count = factor x frames samples of
  // each side at the processing rate (right null in mono), down again, and
  // output(y) into the side's output; in mono the left result goes to both
  // outputs and the right input is not read.
  //
  // The results are those of running the frames one by one (reset check,
  // term, left side up, chain pair by pair, down, output, then the right
  // side): a reset can only be pending before the first frame, because
  // nothing but ResetDsp changes the fields read here and it lowers the flag;
  // and every stage and chain block sees its samples in time order.
  template <typename ResetIfPending, typename RunChain, typename Output>
  void Process(double** inputs, double** outputs, int frames, const double& samplePeriod,
               const double& inputGain, const int32_t& stereo, const int32_t& oversampling,
               ResetIfPending&& resetIfPending, RunChain&& runChain, Output&& output) {
    for (int start = 0; start < frames; start += kChunkFrames) {
      resetIfPending();
      const int n = frames - start < kChunkFrames ? frames - start : kChunkFrames;
      const int sides = stereo == 0 ? 1 : 2;
      // The term runs backwards within the block; 0 at its last frame.
      const int firstCountdown = frames - 1 - start;
      denormalTerms_.Prepare(samplePeriod, firstCountdown);
      for (int s = 0; s < sides; ++s) {
        const double* in = inputs[s] + start;
        double* x = hostRate_[s];
        for (int i = 0; i < n; ++i) x[i] = in[i] * inputGain + denormalTerms_(firstCountdown - i);
        cascades[s].Up(x, n, oversampling, processing_[s], scratch_[s]);
      }
      runChain(processing_[0], sides == 2 ? processing_[1] : nullptr,
               CascadeFactor(oversampling) * n);
      for (int s = 0; s < sides; ++s) {
        cascades[s].Down(processing_[s], n, oversampling, scratch_[s], hostRate_[s]);
      }
      double* left = outputs[0] + start;
      double* right = outputs[1] + start;
      for (int i = 0; i < n; ++i) {
        const double y = output(hostRate_[0][i]);
        left[i] = y;
        right[i] = sides == 2 ? output(hostRate_[1][i]) : y;
      }
    }
  }

 private:
  TriodeLanes lanes_;
  TriodeLanesStep triodeStep_;
  DenormalTable denormalTerms_;
  double hostRate_[2][kChunkFrames] = {};
  double processing_[2][kMaxFactor * kChunkFrames] = {};
  double scratch_[2][kMaxFactor * kChunkFrames] = {};
};

// After a block from FrameEngine::Process: when an output sample is not
// finite or the DSP state is not sound (stateIsSound(): finite and of a
// magnitude the circuits reach, ampdsp/finite_state.h), clear() puts every
// DSP block back as a new instance has it and the block's outputs become
// silence, so that the next block plays normally. Runs once per block,
// outside the per-sample path.
template <typename StateIsSound, typename Clear>
void SilenceAndClearIfBroken(double** outputs, int frames, StateIsSound&& stateIsSound,
                                Clear&& clear) {
  if (frames <= 0) return;
  if (SamplesFinite(outputs[0], frames) && SamplesFinite(outputs[1], frames) && stateIsSound()) {
    return;
  }
  clear();
  std::fill(outputs[0], outputs[0] + frames, 0.0);
  std::fill(outputs[1], outputs[1] + frames, 0.0);
}

}  // namespace ampdsp
