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

#include "platform/instance_mutex.h"
#include "platform/plugin_parameter.h"

class EditorView;

class IPlugBase {
 public:
  // Construction thread. Identity in this order; the plug-ins pass 0 for any
  // argument the platform adds later.
  IPlugBase(int paramCount, const char* channelIO, int presetCount, const char* effectName,
            const char* productName, const char* makerName, int version, int32_t uniqueId,
            int32_t makerId, int latency, bool midiIn, bool stateChunks, bool instrument);

  // The first four virtual operations, in this order; plug-ins override them.
  virtual ~IPlugBase();
  // Instance mutex held. New sample rate, new block size, or suspend.
  virtual void ResetDsp() {}
  // Instance mutex held. The parameter at index has its new value already.
  virtual void ApplyParamChange(int index) { (void)index; }
  // Instance mutex held, audio thread. inputs/outputs hold frames samples each.
  virtual void ProcessAudio(double** inputs, double** outputs, int frames);

  IPlugBase(const IPlugBase&) = delete;
  IPlugBase& operator=(const IPlugBase&) = delete;

  // Any thread, instance mutex held (construction needs none).
  PluginParameter* GetParam(int index);
  const PluginParameter* GetParam(int index) const;
  int ParamCount() const { return static_cast<int>(params_.size()); }

  // Any thread. 44100 Hz until the host sets a rate.
  double GetSampleRate() const { return sampleRate_; }
  int GetBlockSize() const { return blockSize_; }

  // Any thread. The recursive instance mutex.
  InstanceMutex& Mutex() { return mutex_; }

  // Construction thread. Takes ownership; pushes every parameter's normalized
  // value to its controls and marks the effect as having an editor.
  void AttachEditor(EditorView* editor);
  // Any thread. Null until AttachEditor.
  EditorView* GetEditor() const { return editor_.get(); }

  // Construction thread. The first count uninitialised presets get this name
  // and the current parameter values.
  void StoreDefaultPreset(const char* name, int count);
  // Construction thread (the entry). "Empty" for every preset still uninitialised.
  void FillEmptyPresets();

  // Editor road, user-interface thread: sets the parameter from a normalized
  // value under the mutex, tells the host, and calls ApplyParamChange.
  void SetParameterFromEditor(int index, double normalized);
  // User-interface thread: brackets a drag gesture for the host.
  void BeginParameterGesture(int index);
  void EndParameterGesture(int index);

 protected:
  // Wrapper side: how the host is told. The VST wrapper implements these.
  virtual void InformHostOfParamChange(int index, double normalized) {
    (void)index;
    (void)normalized;
  }
  virtual void InformHostOfGestureBegin(int index) { (void)index; }
  virtual void InformHostOfGestureEnd(int index) { (void)index; }
  virtual void OnEditorAttached() {}

  // The remaining platform state is the implementation's (see iplug_base.cpp).
  std::vector<PluginParameter> params_;
  double sampleRate_ = 44100.0;
  int blockSize_ = 0;
  InstanceMutex mutex_;
  std::unique_ptr<EditorView> editor_;
};
