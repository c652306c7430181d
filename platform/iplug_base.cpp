// The plug-in side of the platform: parameters, presets, state and the host road.
#include "platform/iplug_base.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Channel counts above this are not taken from a configuration.
constexpr int kMaxChannels = 64;

// A std::string must not be built from a null pointer, so an absent descriptor text becomes an
// empty one.
const char* TextOrEmpty(const char* text) { return text ? text : ""; }

}  // namespace

// A negative parameter count gives no parameters. At least one preset is made, so currentPreset_,
// which starts at 0, has a slot to index.
IPlugBase::IPlugBase(const PluginDescriptor& descriptor)
    : params_(static_cast<size_t>(std::max(descriptor.paramCount, 0))),
      presets_(static_cast<size_t>(std::max(descriptor.presetCount, 1))),
      effectName_(TextOrEmpty(descriptor.effectName)),
      productName_(TextOrEmpty(descriptor.productName)),
      makerName_(TextOrEmpty(descriptor.vendor)),
      version_(descriptor.version),
      uniqueId_(descriptor.uniqueId),
      makerId_(descriptor.makerId),
      latency_(descriptor.latency),
      midiIn_(descriptor.receivesMidi),
      stateChunks_(descriptor.announcesStateChunks),
      instrument_(descriptor.isInstrument) {
  // The record announces the largest counts of the accepted configurations.
  for (int i = 0; descriptor.channels && i < descriptor.channelCount; ++i) {
    const ChannelConfiguration& c = descriptor.channels[i];
    if (c.inputs < 0 || c.outputs < 0 || c.inputs > kMaxChannels || c.outputs > kMaxChannels) {
      continue;
    }
    // Inputs and outputs grow separately: 1 in/2 out listed with 2 in/1 out announces 2 and 2, a
    // pair that is not itself in the list.
    numInputs_ = std::max(numInputs_, c.inputs);
    numOutputs_ = std::max(numOutputs_, c.outputs);
    if (c.inputs == 1 && c.outputs == 1) monoCapable_ = true;
  }
}

IPlugBase::~IPlugBase() = default;

void IPlugBase::ProcessAudio(double** inputs, double** outputs, int frames) {
  for (int channel = 0; channel < numOutputs_; ++channel) {
    double* out = outputs[channel];
    // With one input and two outputs, output 0 copies the input and output 1 is silent; inputs
    // beyond the output count are dropped.
    const double* in = channel < numInputs_ ? inputs[channel] : nullptr;
    for (int i = 0; i < frames; ++i) out[i] = in ? in[i] : 0.0;
  }
}

PluginParameter* IPlugBase::GetParam(int index) {
  return index >= 0 && index < ParamCount() ? &params_[static_cast<size_t>(index)] : nullptr;
}

const PluginParameter* IPlugBase::GetParam(int index) const {
  return index >= 0 && index < ParamCount() ? &params_[static_cast<size_t>(index)] : nullptr;
}

void IPlugBase::AttachEditor(IEditor* editor) {
  ScopedLock lock(mutex_);
  // Destroys any earlier editor; a null argument just detaches it.
  editor_.reset(editor);
  if (!editor_) return;
  for (int i = 0; i < ParamCount(); ++i) PushToEditor(i);
  OnEditorAttached();
}

// Filled slots are skipped without using up count: with slot 0 taken, a count of 2 fills slots 1
// and 2.
void IPlugBase::StoreDefaultPreset(const char* name, int count) {
  for (PluginPreset& preset : presets_) {
    if (count <= 0) break;
    if (preset.initialized) continue;
    preset.name = name ? name : "";
    preset.values = CurrentValues();
    preset.initialized = true;
    --count;
  }
}

void IPlugBase::FillEmptyPresets() { StoreDefaultPreset("Empty", PresetCount()); }

void IPlugBase::SetParameterFromEditor(int index, double normalized) {
  double hostValue = 0.0;
  {
    ScopedLock lock(mutex_);
    PluginParameter* param = GetParam(index);
    if (!param || std::isnan(normalized)) return;
    param->SetNormalized(normalized);
    // Read back so that the host hears what the parameter now holds, which may differ from the
    // value asked for. The controls are not pushed here, unlike on the host road.
    hostValue = param->ToNormalized();
    ApplyParamChange(index);
  }
  // Outside the mutex: a host may answer automation by calling set-parameter
  // or by waiting for its audio thread, which may be waiting for this mutex.
  InformHostOfParamChange(index, hostValue);
}

void IPlugBase::BeginParameterGesture(int index) {
  if (GetParam(index)) InformHostOfGestureBegin(index);
}

void IPlugBase::EndParameterGesture(int index) {
  if (GetParam(index)) InformHostOfGestureEnd(index);
}

void IPlugBase::OnHostOpen() { ApplyAllParams(); }

bool IPlugBase::SetSampleRateFromHost(double rate) {
  // NaN fails both comparisons.
  if (!(rate >= kMinSampleRate && rate <= kMaxSampleRate)) return false;
  sampleRate_ = rate;
  // Runs after the store, so the hook sees the new rate through GetSampleRate. It runs for an
  // unchanged rate too.
  ResetDsp();
  return true;
}

bool IPlugBase::SetBlockSizeFromHost(int frames) {
  if (frames <= 0) return false;
  blockSize_ = frames;
  ResetDsp();
  return true;
}

void IPlugBase::OnSuspend() { ResetDsp(); }

bool IPlugBase::SetParameterFromHost(int index, double normalized) {
  PluginParameter* param = GetParam(index);
  if (!param || std::isnan(normalized)) return false;
  param->SetNormalized(normalized);
  // The value is stored before this push and the hook, since both work from the parameter.
  PushToEditor(index);
  ApplyParamChange(index);
  return true;
}

double IPlugBase::GetParameterForHost(int index) const {
  const PluginParameter* param = GetParam(index);
  return param ? param->ToNormalized() : 0.0;
}

bool IPlugBase::SetParameterFromHostText(int index, const char* text) {
  PluginParameter* param = GetParam(index);
  if (!param || !param->SetFromText(text)) return false;
  PushToEditor(index);
  ApplyParamChange(index);
  return true;
}

bool IPlugBase::SelectProgram(int index) {
  if (index < 0 || index >= PresetCount()) return false;
  // Must come before the index changes, or the old program's edits would land in the new one's
  // slot. An uninitialised target loads nothing: the sound stays and is kept there on the next
  // switch.
  KeepValuesInCurrentPreset();
  currentPreset_ = index;
  const PluginPreset& preset = presets_[static_cast<size_t>(index)];
  if (preset.initialized) {
    for (size_t i = 0; i < params_.size(); ++i) params_[i].SetValue(preset.values[i]);
  }
  ApplyAllParams();
  return true;
}

const char* IPlugBase::ProgramName(int index) const {
  if (index < 0 || index >= PresetCount()) return nullptr;
  // The pointer is into the preset's string, so renaming the program or loading a bank can
  // invalidate it.
  return presets_[static_cast<size_t>(index)].name.c_str();
}

void IPlugBase::SetCurrentProgramName(const std::string& name) {
  presets_[static_cast<size_t>(currentPreset_)].name = name;
}

const std::vector<uint8_t>& IPlugBase::SaveState(bool bank) {
  if (bank) {
    // Edits live in params_ and not in the preset, so without this the bank would hold the current
    // program's old values. A program chunk reads params_ directly.
    KeepValuesInCurrentPreset();
    state_chunk::WriteBank(presets_, savedState_);
  } else {
    state_chunk::WriteProgram(CurrentValues(), savedState_);
  }
  return savedState_;
}

bool IPlugBase::LoadState(bool bank, const uint8_t* data, size_t size) {
  if (bank) {
    std::vector<PluginPreset> presets;
    // Parsing into a local leaves the presets and parameters untouched when the chunk is refused.
    if (!state_chunk::ReadBank(data, size, presets_.size(), params_.size(), presets)) return false;
    for (PluginPreset& preset : presets) {
      for (size_t i = 0; i < preset.values.size(); ++i) {
        preset.values[i] = params_[i].Conform(preset.values[i]);
      }
    }
    presets_.swap(presets);
    // The selected index survives a bank load, so the new bank's preset in that same slot becomes
    // audible. If it is uninitialised, the live values stay.
    const PluginPreset& current = presets_[static_cast<size_t>(currentPreset_)];
    if (current.initialized) {
      for (size_t i = 0; i < params_.size(); ++i) params_[i].SetValue(current.values[i]);
    }
  } else {
    std::vector<double> values;
    if (!state_chunk::ReadProgram(data, size, params_.size(), values)) return false;
    for (size_t i = 0; i < params_.size(); ++i) params_[i].SetValue(values[i]);
  }
  ApplyAllParams();
  return true;
}

// Callers store all values before this pass, so a hook for index 0 that reads parameter 5 already
// finds its new value.
void IPlugBase::ApplyAllParams() {
  for (int i = 0; i < ParamCount(); ++i) {
    PushToEditor(i);
    ApplyParamChange(i);
  }
}

void IPlugBase::KeepValuesInCurrentPreset() {
  PluginPreset& preset = presets_[static_cast<size_t>(currentPreset_)];
  // The copy is made before the preset is touched: if the allocation throws, the preset keeps its
  // old values and flag.
  std::vector<double> values = CurrentValues();
  preset.values.swap(values);
  preset.initialized = true;
}

std::vector<double> IPlugBase::CurrentValues() const {
  std::vector<double> values;
  values.reserve(params_.size());
  for (const PluginParameter& param : params_) values.push_back(param.Value());
  return values;
}

// The index is not checked here; callers pass one they have validated or a loop index below
// ParamCount().
void IPlugBase::PushToEditor(int index) {
  if (editor_) editor_->PushParamToControls(index, params_[static_cast<size_t>(index)].ToNormalized());
}
