// The VST 2.4 wrapper: an IPlugBase that a VST2 host drives through the
// effect record it holds. The record's callbacks take the instance mutex and
// translate the host's calls into the platform's host road.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/iplug_base.h"
#include "platform/vst2_abi.h"

class IPlugVST : public IPlugBase {
 public:
  // Construction thread. host may be null (no host to tell anything).
  IPlugVST(vst2::HostCallback host, const PluginDescriptor& descriptor);
  ~IPlugVST() override;

  // Any thread. The effect record inside the object; the host owns the
  // instance through it until it sends the close opcode.
  vst2::Effect* GetEffect() { return &effect_; }
  // Any thread. What the host answered to the version query at construction (0 without a host).
  intptr_t HostVersion() const { return hostVersion_; }

 protected:
  // Any thread. Calls the host's callback for this effect; 0 without a host.
  intptr_t CallHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

  void InformHostOfParamChange(int index, double normalized) override;
  void InformHostOfGestureBegin(int index) override;
  void InformHostOfGestureEnd(int index) override;
  void OnEditorAttached() override;

 private:
  static intptr_t DispatcherCallback(vst2::Effect* effect, int32_t opcode, int32_t index,
                                     intptr_t value, void* ptr, float opt);
  static void ProcessAccumulatingCallback(vst2::Effect* effect, float** inputs, float** outputs,
                                          int32_t frames);
  static void ProcessReplacingCallback(vst2::Effect* effect, float** inputs, float** outputs,
                                       int32_t frames);
  static void ProcessDoubleReplacingCallback(vst2::Effect* effect, double** inputs,
                                             double** outputs, int32_t frames);
  static void SetParameterCallback(vst2::Effect* effect, int32_t index, float value);
  static float GetParameterCallback(vst2::Effect* effect, int32_t index);

  // Instance mutex held.
  intptr_t Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
  // Audio thread, takes the instance mutex. Float blocks through the channel
  // buffers, replacing or adding to the outputs.
  void ProcessFloat(float** inputs, float** outputs, int32_t frames, bool accumulate);
  // Audio thread, takes the instance mutex. Double blocks straight through,
  // through the channel buffers only where the host left a channel null.
  void ProcessDouble(double** inputs, double** outputs, int32_t frames);
  // Instance mutex held, never on the audio path. Grows the channel buffers
  // to hold frames samples (up to a cap); keeps the old ones if memory runs out.
  void GrowChannelBuffers(int frames);

  vst2::Effect effect_{};
  vst2::HostCallback host_;
  intptr_t hostVersion_ = 0;
  vst2::Rect editorRect_{};

  // One buffer of bufferFrames_ samples per input and per output, in one block.
  int bufferFrames_ = 0;
  std::vector<double> channelStorage_;
  std::vector<double*> inputBuffers_;
  std::vector<double*> outputBuffers_;
  // The pointers handed to ProcessAudio, rebuilt for every block.
  std::vector<double*> inputPointers_;
  std::vector<double*> outputPointers_;
};
