// Tolvane: the single-amplifier plug-in with a two-voicing and a high-gain
// preamp channel and a power section. One object per effect instance; every
// piece of per-instance state is a plain member, built in the constructor, so
// the object is one allocation that owns nothing else.
#pragma once

#include <cstdint>

#include "Tolvane/amp_chain.h"
#include "ampdsp/frame_engine.h"
#include "platform/iplug_vst.h"

namespace tolvane {

// Parameter indices, in the order the host lists them.
enum Param : int {
  kInput = 0,
  kChannel,
  kDrive,
  kMixSlp,
  kLow,
  kMid,
  kHigh,
  kContour,
  kMaster,
  kOutput,
  kMonoStereo,
  kOversampling,
  kBoost,
  kParamCount
};

}  // namespace tolvane

class Tolvane : public IPlugVST {
 public:
  // Construction thread, under the library's creation lock.
  explicit Tolvane(vst2::HostCallback host);
  ~Tolvane() override;

  // Instance mutex held (taken again here): new sample rate, new block size,
  // suspend, or a pending reset served by ProcessAudio on the audio thread.
  void ResetDsp() override;
  // Instance mutex held (taken again here); any thread, the audio thread
  // included (index 11, from ResetDsp).
  void ApplyParamChange(int index) override;
  // Audio thread, instance mutex held for the whole call.
  void ProcessAudio(double** inputs, double** outputs, int frames) override;

 private:
  friend struct TolvaneProbe;  // direct access for the tests of the internals

  // The editor and its controls. Defined with the editor layout in
  // tolvane_editor.cpp.
  void BuildEditor();

  // Construction, and the audio thread after a block that broke the DSP
  // state. Every DSP block as a new instance has it: both chains set up for
  // setupRate (their filters undesigned until the next reset), the resampler
  // stages cleared with their coefficient sets.
  void SetUpDsp();
  // Audio thread, instance mutex held. True when every chain and resampler
  // stage holds a sound state (ampdsp/finite_state.h).
  bool DspStateIsSound() const;

  // Two consecutive samples at the processing rate, in time order, through
  // the selected preamp channel of one chain; both replaced by its output.
  void ProcessPreampPair(tolvane::AmpChain& chain, double& x0, double& x1);
  // The same pair, after the preamp, through the chain's power section.
  void ProcessPowerPair(tolvane::AmpChain& chain, double& x0, double& x1);
  // The parts of one chain as stage groups (ampdsp/stage_groups.h), with the
  // control values of this moment: each preamp channel, the power section.
  auto HighGainGroups(tolvane::AmpChain& chain);
  auto TwoVoicingGroups(tolvane::AmpChain& chain);
  struct PowerSection;
  PowerSection PowerOf(tolvane::AmpChain& chain) const;
  // count samples at the processing rate, in time order, through the power
  // section of one chain, in place.
  void RunPowerSection(tolvane::AmpChain& chain, double* samples, int count) const;
  // count samples at the processing rate, in time order, through the selected
  // preamp channel and the power section of leftChain in place and, unless
  // right is null, count more through rightChain.
  void RunChains(double* left, double* right, int count);

  double inputGain = 0.0;
  double drive = 0.5;
  double low = 0.5;
  double mid = 0.5;
  double high = 0.5;
  double contour = 0.5;
  double outputGain = 0.0;
  double master = 0.5;
  double mix = 0.5;
  double softLimitCeiling = 40.0;
  double softLimitRate = 0.025;
  double contourLevelScale = 0.04;
  int32_t channel = 0;
  int32_t stereo = 1;
  int32_t boost = 0;
  int32_t oversampling = 4;
  int32_t resetPending = 1;
  double samplePeriod = 0.0;
  double processingRate = 0.0;
  double hostRate = 0.0;
  // The processing rate of the construction-time set-up (the platform's rate
  // before any announcement, times the factor).
  double setupRate = 0.0;
  tolvane::AmpChain leftChain = {};
  tolvane::AmpChain rightChain = {};
  // The resampler cascades of both sides and the frame procedure's buffers.
  ampdsp::FrameEngine engine;
};
