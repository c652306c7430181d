// Varnok: the two-channel valve preamp plug-in. One object per effect
// instance; every piece of per-instance state is a plain member, built in the
// constructor, so the object is one allocation that owns nothing else.
#pragma once

#include <cstdint>

#include "Varnok/amp_chain.h"
#include "ampdsp/frame_engine.h"
#include "platform/iplug_vst.h"

namespace varnok {

// Parameter indices, in the order the host lists them.
enum Param : int {
  kInput = 0,
  kChannel,
  kCleanCrunch,
  kRhythmLead,
  kDriveA,
  kLowA,
  kMidA,
  kHighA,
  kContourA,
  kOpenFocusA,
  kBottomA,
  kBrightA,
  kDriveB,
  kLowB,
  kMidB,
  kHighB,
  kContourB,
  kOpenFocusB,
  kBottomB,
  kBrightB,
  kOutput,
  kOversampling,
  kMonoStereo,
  kParamCount
};

// Slots of ledControls: the indicator light of each switch parameter.
enum Light : int {
  kLightChannel = 0,
  kLightCleanCrunch,
  kLightRhythmLead,
  kLightOversampling,
  kLightMonoStereo,
  kLightBottomA,
  kLightOpenFocusA,
  kLightBrightA,
  kLightBottomB,
  kLightOpenFocusB,
  kLightBrightB,
  kLightCount
};

}  // namespace varnok

class EditorView;

class Varnok : public IPlugVST {
 public:
  // Construction thread, under the library's creation lock.
  explicit Varnok(vst2::HostCallback host);
  ~Varnok() override;

  // Instance mutex held (taken again here): new sample rate, new block size,
  // suspend, or a pending reset served by ProcessAudio on the audio thread.
  void ResetDsp() override;
  // Instance mutex held (taken again here); any thread, the audio thread
  // included (index 21, from ResetDsp).
  void ApplyParamChange(int index) override;
  // Audio thread, instance mutex held for the whole call.
  void ProcessAudio(double** inputs, double** outputs, int frames) override;

 private:
  friend struct VarnokProbe;  // direct access for the tests of the internals

  // The editor and its controls; fills ledControls. Defined with the editor
  // layout in varnok_editor.cpp.
  void BuildEditor();
  // Instance mutex held, editor attached. Gives the light in the slot of
  // ledControls its value; defined with the editor layout.
  void PushLight(int slot, double value);

  // Construction, and the audio thread after a block that broke the DSP
  // state. Every DSP block as a new instance has it: both chains set up for
  // setupRate, the resampler stages cleared with their coefficient sets.
  void SetUpDsp();
  // Audio thread, instance mutex held. True when every chain and resampler
  // stage holds a sound state (ampdsp/finite_state.h).
  bool DspStateIsSound() const;

  void UpdateInputGain();
  // Two consecutive samples at the processing rate through one chain, in
  // time order; both replaced by the chain's output.
  void ProcessChainPair(varnok::AmpChain& chain, double& x0, double& x1);
  // The selected amp channel of one chain as stage groups (ampdsp/stage_groups.h),
  // with the control values of this moment.
  auto StageGroupsA(varnok::AmpChain& chain);
  auto StageGroupsB(varnok::AmpChain& chain);
  // count samples at the processing rate, in time order, through leftChain in
  // place and, unless right is null, count more through rightChain.
  void RunChains(double* left, double* right, int count);

  int32_t ledControls[varnok::kLightCount] = {};
  int32_t oversampling = 4;
  int32_t resetPending = 1;
  int32_t stereo = 0;
  double samplePeriod = 0.0;
  double processingRate = 0.0;
  double driveA = 0.5;
  double driveB = 0.5;
  double sqrtTwoGainA = 0.0;
  double inputGain = 0.0;
  double gainA = 0.0;
  double invGainA = 0.0;
  double lowA = 0.0;
  double midA = 0.0;
  double highA = 0.0;
  double contourA = 0.0;
  double contourLevelA = 0.0;
  double lowB = 0.0;
  double midB = 0.0;
  double highB = 0.0;
  double contourB = 0.0;
  double contourLevelB = 0.0;
  double outputGain = 0.0;
  double hostRate = 0.0;
  int32_t channel = 0;
  int32_t rhythmLead = 0;
  int32_t cleanCrunch = 0;
  int32_t openFocusA = 0;
  int32_t bottomA = 0;
  int32_t brightA = 0;
  int32_t openFocusB = 0;
  int32_t bottomB = 0;
  int32_t brightB = 0;
  double trim = 0.005;
  // The processing rate of the construction-time set-up (the platform's rate
  // before any announcement, times the factor).
  double setupRate = 0.0;
  // The editor, owned by the platform once attached; null without one.
  EditorView* panel = nullptr;
  varnok::AmpChain leftChain;
  varnok::AmpChain rightChain;
  // The resampler cascades of both sides and the frame procedure's buffers.
  ampdsp::FrameEngine engine;
};
