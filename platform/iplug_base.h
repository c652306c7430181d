// The plug-in side of the platform: what a plug-in class sees. A plug-in
// meets the platform through its construction (identity, parameters, editor,
// presets), three hooks and its library's entry points; the rest is the
// platform's.
//
// Thread rule for the whole class: hooks are always called with the instance
// mutex held; every public method states who may call it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/editor_interface.h"
#include "platform/instance_mutex.h"
#include "platform/plugin_descriptor.h"
#include "platform/plugin_parameter.h"
#include "platform/state_chunk.h"

class IPlugBase {
 public:
  // The sample rates a host may set, in Hz: every rate an audio interface runs
  // at. Outside them (a denormal-sized or absurdly high rate) the filter
  // designs would hold infinities.
  static constexpr double kMinSampleRate = 8000.0;
  static constexpr double kMaxSampleRate = 768000.0;

  // Construction thread. The identity and shape of the plug-in; the
  // descriptor's strings and channel list are copied.
  explicit IPlugBase(const PluginDescriptor& descriptor);

  // The first four virtual operations, in this order; plug-ins override them.
  virtual ~IPlugBase();
  // Instance mutex held. New sample rate, new block size, or suspend.
  virtual void ResetDsp() {}
  // Instance mutex held. The parameter at index has its new value already.
  virtual void ApplyParamChange(int index) { (void)index; }
  // Instance mutex held, audio thread. inputs/outputs hold frames samples
  // each, one buffer per declared input and output; the default copies the
  // inputs to the outputs.
  virtual void ProcessAudio(double** inputs, double** outputs, int frames);

  IPlugBase(const IPlugBase&) = delete;
  IPlugBase& operator=(const IPlugBase&) = delete;

  // Any thread, instance mutex held (construction needs none). Null outside
  // 0..ParamCount()-1.
  PluginParameter* GetParam(int index);
  const PluginParameter* GetParam(int index) const;
  int ParamCount() const { return static_cast<int>(params_.size()); }

  // Any thread. 44100 Hz until the host sets a rate.
  double GetSampleRate() const { return sampleRate_; }
  // Any thread. The block size the host announced last; 0 until it does.
  int GetBlockSize() const { return blockSize_; }

  // Any thread. The recursive instance mutex.
  InstanceMutex& Mutex() { return mutex_; }

  // Construction thread. Takes ownership; pushes every parameter's normalized
  // value to its controls and marks the effect as having an editor.
  void AttachEditor(IEditor* editor);
  // Any thread. Null until AttachEditor.
  IEditor* GetEditor() const { return editor_.get(); }

  // Construction thread. The first count uninitialised presets get this name
  // and the current parameter values.
  void StoreDefaultPreset(const char* name, int count);
  // Construction thread (the entry). "Empty" for every preset still uninitialised.
  void FillEmptyPresets();
  // Any thread, instance mutex held. Number of program slots (at least 1).
  int PresetCount() const { return static_cast<int>(presets_.size()); }

  // Editor road, user-interface thread: sets the parameter from a normalized
  // value under the mutex, tells the host, and calls ApplyParamChange.
  void SetParameterFromEditor(int index, double normalized);
  // User-interface thread: brackets a drag gesture for the host.
  void BeginParameterGesture(int index);
  void EndParameterGesture(int index);

  // Any thread; identity fixed at construction.
  const char* EffectName() const { return effectName_.c_str(); }
  const char* ProductName() const { return productName_.c_str(); }
  const char* MakerName() const { return makerName_.c_str(); }
  int Version() const { return version_; }  // 0xMMMMmmrr: major, minor, revision
  int32_t UniqueId() const { return uniqueId_; }
  int32_t MakerId() const { return makerId_; }
  int Latency() const { return latency_; }
  bool HasMidiInput() const { return midiIn_; }
  bool DoesStateChunks() const { return stateChunks_; }
  bool IsInstrument() const { return instrument_; }
  int NumInputs() const { return numInputs_; }
  int NumOutputs() const { return numOutputs_; }
  // True when a configuration of one input and one output is listed.
  bool IsMonoCapable() const { return monoCapable_; }

 protected:
  // Wrapper side: how the host is told. The VST wrapper implements these.
  // Called without the instance mutex, so a host may call back freely.
  virtual void InformHostOfParamChange(int index, double normalized) {
    (void)index;
    (void)normalized;
  }
  virtual void InformHostOfGestureBegin(int index) { (void)index; }
  virtual void InformHostOfGestureEnd(int index) { (void)index; }
  // Construction thread, from AttachEditor.
  virtual void OnEditorAttached() {}

  // The host road, for the wrapper; every one expects the instance mutex held.
  // Opening: ApplyParamChange for every index in ascending order.
  void OnHostOpen();
  // A rate from kMinSampleRate to kMaxSampleRate is stored and ResetDsp runs;
  // any other is ignored and the previous rate stays.
  bool SetSampleRateFromHost(double rate);
  // A positive size is stored and ResetDsp runs; any other is ignored.
  bool SetBlockSizeFromHost(int frames);
  // Processing switched off: ResetDsp.
  void OnSuspend();
  // Sets the parameter from a normalized value, gives the editor's controls
  // the new value, calls ApplyParamChange. False for an unknown index.
  bool SetParameterFromHost(int index, double normalized);
  // The normalized value; 0 for an unknown index.
  double GetParameterForHost(int index) const;
  // Sets the parameter from text (integer parameters rounded to whole steps), as above.
  bool SetParameterFromHostText(int index, const char* text);
  int CurrentProgram() const { return currentPreset_; }
  // Keeps the current values in the current program, loads the program's
  // values and runs the full ApplyParamChange pass. False outside the range.
  bool SelectProgram(int index);
  // Null outside the range.
  const char* ProgramName(int index) const;
  void SetCurrentProgramName(const std::string& name);
  // The chunk stays valid until the next call or the instance's destruction.
  const std::vector<uint8_t>& SaveState(bool bank);
  // A malformed chunk is refused (false) and changes nothing; otherwise the
  // values, conformed to their parameters (clamped, integers rounded), are
  // loaded and the full pass runs.
  bool LoadState(bool bank, const uint8_t* data, size_t size);

 private:
  void ApplyAllParams();
  void KeepValuesInCurrentPreset();
  std::vector<double> CurrentValues() const;
  void PushToEditor(int index);

  // Declared first so that it is destroyed last, after everything it guards.
  InstanceMutex mutex_;
  std::vector<PluginParameter> params_;
  std::vector<PluginPreset> presets_;
  int currentPreset_ = 0;
  double sampleRate_ = 44100.0;
  int blockSize_ = 0;
  std::vector<uint8_t> savedState_;

  std::string effectName_;
  std::string productName_;
  std::string makerName_;
  int version_;
  int32_t uniqueId_;
  int32_t makerId_;
  int latency_;
  bool midiIn_;
  bool stateChunks_;
  bool instrument_;
  int numInputs_ = 0;
  int numOutputs_ = 0;
  bool monoCapable_ = false;

  std::unique_ptr<IEditor> editor_;
};
