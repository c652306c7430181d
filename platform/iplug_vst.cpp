// The VST 2.4 wrapper: the effect record, its dispatcher and the process callbacks.
#include "platform/iplug_vst.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "platform/flush_denormals.h"

namespace {

// What the wrapper writes into host buffers, terminator included. The
// interface's own limits are shorter (8 for parameter texts); hosts give
// more room in practice and would otherwise show names cut in half.
constexpr size_t kParamTextBytes = 16;
constexpr size_t kProgramNameBytes = vst2::kMaxProgramNameLen;
constexpr size_t kEffectNameBytes = vst2::kMaxEffectNameLen;
constexpr size_t kVendorTextBytes = vst2::kMaxVendorStrLen;
constexpr size_t kProductTextBytes = vst2::kMaxProductStrLen;

// Channel buffers before the host announces a block size, and their largest
// size: longer blocks are processed in pieces of this many frames.
constexpr int kInitialBufferFrames = 512;
// With 2 inputs and 2 outputs this limits the storage to 65536 x 4 = 262144 doubles, or 2 MiB.
constexpr int kMaxBufferFrames = 1 << 16;

// Writes text into a host buffer of capacity bytes, always terminated.
intptr_t CopyText(void* destination, const char* text, size_t capacity) {
  if (!destination || capacity == 0) return 0;
  char* out = static_cast<char*>(destination);
  // One byte is kept for the terminator, so a 16-byte buffer takes at most 15 characters and
  // longer text is cut. A null text counts as empty and still returns 1.
  const size_t length = strnlen(text ? text : "", capacity - 1);
  std::memcpy(out, text ? text : "", length);
  out[length] = '\0';
  return 1;
}

// Reads a host string of at most maxLength characters.
std::string ReadHostText(const void* source, size_t maxLength) {
  if (!source) return std::string();
  const char* text = static_cast<const char*>(source);
  // strnlen stops at maxLength, so a host text without a terminator is not read beyond that.
  return std::string(text, strnlen(text, maxLength));
}

// 0xMMMMmmrr to the record's decimal form: major x 10000 + minor x 100 + revision.
int32_t DecimalVersion(int version) {
  // For example, 0x00010203 splits into 1, 2 and 3 and gives 10203.
  const int major = (version >> 16) & 0xFFFF;
  const int minor = (version >> 8) & 0xFF;
  const int revision = version & 0xFF;
  return major * 10000 + minor * 100 + revision;
}

// Matches whole strings, case included. Sending and receiving are not told apart: effCanDo answers
// all four queries from HasMidiInput().
bool IsMidiCanDo(const char* text) {
  static const char* const kMidiQueries[] = {"receiveVstEvents", "receiveVstMidiEvent",
                                             "sendVstEvents", "sendVstMidiEvent"};
  for (const char* query : kMidiQueries) {
    if (std::strcmp(text, query) == 0) return true;
  }
  return false;
}

void FillPinProperties(vst2::PinProperties* pin, const char* prefix, const char* shortPrefix,
                       int index, int count) {
  // Fields not set below reach the host as zero, whatever its buffer held before.
  std::memset(pin, 0, sizeof(*pin));
  // Channel numbers stay below 100 (the platform accepts at most 64).
  const unsigned number = static_cast<unsigned>(index + 1) % 100u;
  // Labels count from 1: index 0 with "Input" and "In" gives "Input 1" and "In1".
  std::snprintf(pin->label, sizeof(pin->label), "%s %u", prefix, number);
  std::snprintf(pin->shortLabel, sizeof(pin->shortLabel), "%s%u", shortPrefix, number);
  // Only a side with exactly two channels is marked stereo; with 1 or 4 the pins are just active.
  pin->flags = vst2::kPinIsActive | (count == 2 ? vst2::kPinIsStereo : 0);
}

void FillParameterProperties(vst2::ParameterProperties* properties, const PluginParameter& param) {
  // The flags start at zero and stay so for a non-integer parameter with an empty range, which
  // tells the host that no steps are given.
  std::memset(properties, 0, sizeof(*properties));
  CopyText(properties->label, param.Name(), sizeof(properties->label));
  CopyText(properties->shortLabel, param.Name(), sizeof(properties->shortLabel));
  if (param.IsInteger()) {
    properties->flags = vst2::kParameterUsesIntegerMinMax | vst2::kParameterUsesIntStep;
    properties->minInteger = static_cast<int32_t>(param.MinValue());
    properties->maxInteger = static_cast<int32_t>(param.MaxValue());
    properties->stepInteger = 1;
    properties->largeStepInteger = 1;
    // An integer range of exactly 0 to 1 is also reported as a switch, on top of the integer
    // flags.
    if (param.MinValue() == 0.0 && param.MaxValue() == 1.0) {
      properties->flags |= vst2::kParameterIsSwitch;
    }
  } else if (param.MaxValue() > param.MinValue()) {
    // The host's steps are on its 0..1 view.
    const double range = param.MaxValue() - param.MinValue();
    properties->flags = vst2::kParameterUsesFloatStep;
    // A step of 0.1 in a range of 0 to 10 becomes 0.01 here, and the large step 0.1. The test
    // above keeps range positive, so the division is defined.
    properties->stepFloat = static_cast<float>(param.Step() / range);
    properties->smallStepFloat = properties->stepFloat;
    // Ten steps, held to the whole range: a step of 2 in a range of 10 would give 2.0, so 1.0 is
    // reported.
    properties->largeStepFloat = static_cast<float>(std::min(1.0, 10.0 * param.Step() / range));
  }
}

// A sample that is NaN or infinite (a broken plug-in upstream, a glitching
// interface) is read as silence.
double FiniteOrZero(double sample) { return std::isfinite(sample) ? sample : 0.0; }

// True when none of the count samples is NaN or infinite: x - x is 0 for a
// finite sample and NaN for any other, and a NaN survives every sum.
bool AllFinite(const double* x, int32_t count) {
  double sum[4] = {0.0, 0.0, 0.0, 0.0};
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    for (int j = 0; j < 4; ++j) sum[j] += x[i + j] - x[i + j];
  }
  for (; i < count; ++i) sum[0] += x[i] - x[i];
  return (sum[0] + sum[1]) + (sum[2] + sum[3]) == 0.0;
}

// The constructor stores an IPlugVST pointer in object, so the cast back must name that same type
// and not the base class.
IPlugVST* InstanceOf(vst2::Effect* effect) {
  return effect ? static_cast<IPlugVST*>(effect->object) : nullptr;
}

}  // namespace

IPlugVST::IPlugVST(vst2::HostCallback host, const PluginDescriptor& descriptor)
    : IPlugBase(descriptor),
      host_(host),
      inputBuffers_(static_cast<size_t>(NumInputs())),
      outputBuffers_(static_cast<size_t>(NumOutputs())),
      inputPointers_(static_cast<size_t>(NumInputs())),
      outputPointers_(static_cast<size_t>(NumOutputs())) {
  effect_.magic = vst2::kEffectMagic;
  effect_.dispatcher = &DispatcherCallback;
  effect_.process = &ProcessAccumulatingCallback;
  effect_.setParameter = &SetParameterCallback;
  effect_.getParameter = &GetParameterCallback;
  effect_.numPrograms = descriptor.presetCount;
  effect_.numParams = ParamCount();
  effect_.numInputs = NumInputs();
  effect_.numOutputs = NumOutputs();
  effect_.flags = vst2::kFlagCanReplacing | vst2::kFlagCanDoubleReplacing;
  if (IsMonoCapable()) effect_.flags |= vst2::kFlagCanMono;
  if (DoesStateChunks()) effect_.flags |= vst2::kFlagProgramChunks;
  if (IsInstrument()) effect_.flags |= vst2::kFlagIsSynth;
  effect_.initialDelay = Latency();
  effect_.ioRatio = 1.0f;
  effect_.object = this;
  effect_.uniqueID = UniqueId();
  effect_.version = DecimalVersion(Version());
  effect_.processReplacing = &ProcessReplacingCallback;
  effect_.processDoubleReplacing = &ProcessDoubleReplacingCallback;

  GrowChannelBuffers(kInitialBufferFrames);
  if (bufferFrames_ == 0) throw std::bad_alloc();
  hostVersion_ = CallHost(vst2::audioMasterVersion, 0, 0, nullptr, 0.0f);
}

IPlugVST::~IPlugVST() = default;

intptr_t IPlugVST::CallHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  // With no host callback, each request just yields 0.
  return host_ ? host_(&effect_, opcode, index, value, ptr, opt) : 0;
}

void IPlugVST::InformHostOfParamChange(int index, double normalized) {
  CallHost(vst2::audioMasterAutomate, index, 0, nullptr, static_cast<float>(normalized));
}

void IPlugVST::InformHostOfGestureBegin(int index) {
  CallHost(vst2::audioMasterBeginEdit, index, 0, nullptr, 0.0f);
}

void IPlugVST::InformHostOfGestureEnd(int index) {
  CallHost(vst2::audioMasterEndEdit, index, 0, nullptr, 0.0f);
}

// AttachEditor calls this only after storing an editor, so GetEditor() is not null here. The
// rectangle is a member because effEditGetRect gives the host its address, which must outlive the
// call.
void IPlugVST::OnEditorAttached() {
  effect_.flags |= vst2::kFlagHasEditor;
  editorRect_.top = 0;
  editorRect_.left = 0;
  editorRect_.bottom = static_cast<int16_t>(GetEditor()->Height());
  editorRect_.right = static_cast<int16_t>(GetEditor()->Width());
}

intptr_t IPlugVST::DispatcherCallback(vst2::Effect* effect, int32_t opcode, int32_t index,
                                      intptr_t value, void* ptr, float opt) {
  IPlugVST* plug = InstanceOf(effect);
  if (!plug) return 0;
  if (opcode == vst2::effClose) {
    // An editor still open closes, and its own threads end, before anything
    // of the instance is destroyed.
    if (IEditor* editor = plug->GetEditor()) editor->Shutdown();
    // Wait for any call still inside the instance, then destroy it without the mutex.
    { ScopedLock lock(plug->Mutex()); }
    delete plug;
    return 1;
  }
  // The part of opening and closing the editor's window that waits for the
  // window system or wakes the editor's thread runs outside the mutex, which
  // the audio thread waits for.
  IEditor* editor = plug->GetEditor();
  const bool editorWindowCall =
      editor && (opcode == vst2::effEditOpen || opcode == vst2::effEditClose);
  intptr_t result = 0;
  try {
    if (editorWindowCall && opcode == vst2::effEditOpen) editor->PrepareOpen(ptr);
    ScopedLock lock(plug->Mutex());
    result = plug->Dispatch(opcode, index, value, ptr, opt);
  } catch (...) {
    // Out of memory while saving or loading state, or a hook that threw: the
    // call fails and nothing crosses into the host.
    result = 0;
  }
  if (editorWindowCall) editor->FinishClose();
  return result;
}

intptr_t IPlugVST::Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  using namespace vst2;
  IEditor* editor = GetEditor();
  const PluginParameter* param = GetParam(index);
  switch (opcode) {
    case effOpen:
      OnHostOpen();
      return 0;
    case effSetProgram:
      return value >= 0 && value < PresetCount() && SelectProgram(static_cast<int>(value)) ? 1 : 0;
    case effGetProgram:
      return CurrentProgram();
    case effSetProgramName:
      if (!ptr) return 0;
      SetCurrentProgramName(ReadHostText(ptr, kProgramNameBytes - 1));
      return 1;
    case effGetProgramName:
      return CopyText(ptr, ProgramName(CurrentProgram()), kProgramNameBytes);
    case effGetProgramNameIndexed: {
      const char* name = ProgramName(index);
      return name ? CopyText(ptr, name, kProgramNameBytes) : 0;
    }
    case effGetParamLabel:
      return param ? CopyText(ptr, param->Label(), kParamTextBytes) : 0;
    case effGetParamDisplay:
      if (!param || !ptr) return 0;
      param->GetDisplayText(static_cast<char*>(ptr), static_cast<int>(kParamTextBytes));
      return 1;
    case effGetParamName:
      return param ? CopyText(ptr, param->Name(), kParamTextBytes) : 0;
    case effGetParameterProperties:
      if (!param || !ptr) return 0;
      FillParameterProperties(static_cast<ParameterProperties*>(ptr), *param);
      return 1;
    case effCanBeAutomated:
      return param ? 1 : 0;
    case effString2Parameter:
      // A null text asks whether the index takes text at all.
      if (!ptr) return param ? 1 : 0;
      return SetParameterFromHostText(index, static_cast<const char*>(ptr)) ? 1 : 0;
    case effSetSampleRate:
      SetSampleRateFromHost(static_cast<double>(opt));
      return 0;
    case effSetBlockSize:
      if (value > 0 && value <= INT_MAX) {
        GrowChannelBuffers(static_cast<int>(value));
        SetBlockSizeFromHost(static_cast<int>(value));
      }
      return 0;
    case effMainsChanged:
      if (value == 0) OnSuspend();
      return 0;
    case effEditGetRect:
      if (!editor || !ptr) return 0;
      *static_cast<Rect**>(ptr) = &editorRect_;
      return 1;
    case effEditOpen:
      return editor && editor->Open(ptr) ? 1 : 0;
    case effEditClose:
      if (!editor) return 0;
      editor->Close();
      return 1;
    case effEditIdle:
      if (!editor) return 0;
      editor->Idle();
      return 1;
    case effGetChunk: {
      if (!ptr) return 0;
      const std::vector<uint8_t>& chunk = SaveState(index == 0);
      *static_cast<void**>(ptr) = const_cast<uint8_t*>(chunk.data());
      return static_cast<intptr_t>(chunk.size());
    }
    case effSetChunk:
      if (!ptr || value <= 0) return 0;
      return LoadState(index == 0, static_cast<const uint8_t*>(ptr), static_cast<size_t>(value))
                 ? 1
                 : 0;
    case effGetInputProperties:
      if (!ptr || index < 0 || index >= NumInputs()) return 0;
      FillPinProperties(static_cast<PinProperties*>(ptr), "Input", "In", index, NumInputs());
      return 1;
    case effGetOutputProperties:
      if (!ptr || index < 0 || index >= NumOutputs()) return 0;
      FillPinProperties(static_cast<PinProperties*>(ptr), "Output", "Out", index, NumOutputs());
      return 1;
    case effGetPlugCategory:
      return IsInstrument() ? kPlugCategSynth : kPlugCategEffect;
    case effGetEffectName:
      return CopyText(ptr, EffectName(), kEffectNameBytes);
    case effGetVendorString:
      return CopyText(ptr, MakerName(), kVendorTextBytes);
    case effGetProductString:
      return CopyText(ptr, ProductName(), kProductTextBytes);
    case effGetVendorVersion:
      return DecimalVersion(Version());
    case effCanDo:
      if (!ptr) return 0;
      if (IsMidiCanDo(static_cast<const char*>(ptr))) return HasMidiInput() ? 1 : -1;
      return 0;
    case effGetTailSize:
      return 0;  // the host's default: the amps' filter tails are inaudibly short
    case effGetVstVersion:
      return kVstVersion;
    case effSetProcessPrecision:
      return value == kProcessPrecision32 || value == kProcessPrecision64 ? 1 : 0;
    case effBeginSetProgram:
    case effEndSetProgram:
    case effStartProcess:
    case effStopProcess:
      return 0;  // nothing to prepare: every call is complete on its own
    default:
      return 0;
  }
}

void IPlugVST::ProcessAccumulatingCallback(vst2::Effect* effect, float** inputs, float** outputs,
                                           int32_t frames) {
  // The last argument makes the output add to what the host's buffers already hold; the replacing
  // callback passes false and overwrites them.
  if (IPlugVST* plug = InstanceOf(effect)) plug->ProcessFloat(inputs, outputs, frames, true);
}

void IPlugVST::ProcessReplacingCallback(vst2::Effect* effect, float** inputs, float** outputs,
                                        int32_t frames) {
  if (IPlugVST* plug = InstanceOf(effect)) plug->ProcessFloat(inputs, outputs, frames, false);
}

void IPlugVST::ProcessDoubleReplacingCallback(vst2::Effect* effect, double** inputs,
                                              double** outputs, int32_t frames) {
  if (IPlugVST* plug = InstanceOf(effect)) plug->ProcessDouble(inputs, outputs, frames);
}

void IPlugVST::SetParameterCallback(vst2::Effect* effect, int32_t index, float value) {
  IPlugVST* plug = InstanceOf(effect);
  if (!plug) return;
  ScopedLock lock(plug->Mutex());
  plug->SetParameterFromHost(index, static_cast<double>(value));
}

float IPlugVST::GetParameterCallback(vst2::Effect* effect, int32_t index) {
  IPlugVST* plug = InstanceOf(effect);
  if (!plug) return 0.0f;
  ScopedLock lock(plug->Mutex());
  return static_cast<float>(plug->GetParameterForHost(index));
}

void IPlugVST::ProcessFloat(float** inputs, float** outputs, int32_t frames, bool accumulate) {
  if (frames <= 0) return;
  ScopedLock lock(Mutex());
  const FlushDenormalsScope flushDenormals;
  for (int32_t done = 0; done < frames;) {
    const int count = std::min(frames - done, bufferFrames_);
    for (size_t c = 0; c < inputBuffers_.size(); ++c) {
      double* buffer = inputBuffers_[c];
      const float* host = inputs && inputs[c] ? inputs[c] + done : nullptr;
      for (int i = 0; i < count; ++i) buffer[i] = host ? FiniteOrZero(host[i]) : 0.0;
      inputPointers_[c] = buffer;
    }
    std::copy(outputBuffers_.begin(), outputBuffers_.end(), outputPointers_.begin());
    ProcessAudio(inputPointers_.data(), outputPointers_.data(), count);
    for (size_t c = 0; c < outputBuffers_.size(); ++c) {
      float* host = outputs && outputs[c] ? outputs[c] + done : nullptr;
      if (!host) continue;
      const double* buffer = outputBuffers_[c];
      if (accumulate) {
        for (int i = 0; i < count; ++i) host[i] += static_cast<float>(buffer[i]);
      } else {
        for (int i = 0; i < count; ++i) host[i] = static_cast<float>(buffer[i]);
      }
    }
    done += count;
  }
}

void IPlugVST::ProcessDouble(double** inputs, double** outputs, int32_t frames) {
  if (frames <= 0) return;
  ScopedLock lock(Mutex());
  const FlushDenormalsScope flushDenormals;
  bool complete = inputs && outputs;
  for (size_t c = 0; complete && c < inputBuffers_.size(); ++c) {
    complete = inputs[c] != nullptr && AllFinite(inputs[c], frames);
  }
  for (size_t c = 0; complete && c < outputBuffers_.size(); ++c) complete = outputs[c] != nullptr;
  // With every channel present and finite the host's buffers go through in
  // one call; otherwise the channel buffers stand in for the missing inputs
  // and for those holding a sample that is not finite, which reads as 0.
  const int32_t piece = complete ? frames : bufferFrames_;
  for (int32_t done = 0; done < frames;) {
    const int count = std::min(frames - done, piece);
    for (size_t c = 0; c < inputBuffers_.size(); ++c) {
      double* host = inputs ? inputs[c] : nullptr;
      if (host && (complete || AllFinite(host + done, count))) {
        inputPointers_[c] = host + done;
      } else {
        double* buffer = inputBuffers_[c];
        for (int i = 0; i < count; ++i) buffer[i] = host ? FiniteOrZero(host[done + i]) : 0.0;
        inputPointers_[c] = buffer;
      }
    }
    for (size_t c = 0; c < outputBuffers_.size(); ++c) {
      double* host = outputs ? outputs[c] : nullptr;
      outputPointers_[c] = host ? host + done : outputBuffers_[c];
    }
    ProcessAudio(inputPointers_.data(), outputPointers_.data(), count);
    done += count;
  }
}

// Call it during construction or with the mutex held, since it moves the buffers that the process
// methods use.
void IPlugVST::GrowChannelBuffers(int frames) {
  const int target = std::min(frames, kMaxBufferFrames);
  // The buffers never shrink, so a smaller block size costs no allocation.
  if (target <= bufferFrames_) return;
  const size_t channels = inputBuffers_.size() + outputBuffers_.size();
  try {
    std::vector<double> storage(static_cast<size_t>(target) * channels, 0.0);
    // After the swap the local vector holds the old block and frees it on leaving the try, so all
    // channel pointers have to be set anew below.
    channelStorage_.swap(storage);
  } catch (const std::bad_alloc&) {
    return;  // the old buffers stay; longer blocks go through in more pieces
  }
  bufferFrames_ = target;
  // The block is cut into runs of target doubles, inputs first: with 512 frames, 2 in and 2 out,
  // the inputs start at 0 and 512, the outputs at 1024 and 1536.
  double* next = channelStorage_.data();
  for (double*& buffer : inputBuffers_) buffer = next, next += target;
  for (double*& buffer : outputBuffers_) buffer = next, next += target;
}
