// One plug-in instance as a host holds it in the class-level tests: created
// through the platform's creation machinery, driven through its effect
// record, with a probe of the test's own for direct looks at the internals.
// Also the signals and comparisons those tests share.
#pragma once

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/plugin_entry.h"
#include "platform/vst2_abi.h"

inline intptr_t SilentTestHost(vst2::Effect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == vst2::audioMasterVersion ? vst2::kVstVersion : 0;
}

// Plug: the plug-in class; Probe: constructed from a Plug&.
template <typename Plug, typename Probe>
class PluginInstance {
 public:
  PluginInstance() {
    effect = CreatePluginEffect(&SilentTestHost, &Make);
    plug = lastCreated;
  }
  ~PluginInstance() {
    if (effect != nullptr) Dispatch(vst2::effClose);
  }
  PluginInstance(const PluginInstance&) = delete;
  PluginInstance& operator=(const PluginInstance&) = delete;

  // The factory the instances come from.
  static IPlugVST* Make(vst2::HostCallback host) {
    lastCreated = new Plug(host);
    return lastCreated;
  }

  intptr_t Dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                    float opt = 0.0f) {
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
  }
  void Open() { Dispatch(vst2::effOpen); }
  void SetRate(double rate) {
    Dispatch(vst2::effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
  }
  void SetBlockSize(int frames) { Dispatch(vst2::effSetBlockSize, 0, frames); }
  void SetParam(int index, double normalized) {
    effect->setParameter(effect, index, static_cast<float>(normalized));
  }
  bool SetParamText(int index, const char* text) {
    return Dispatch(vst2::effString2Parameter, index, 0, const_cast<char*>(text)) != 0;
  }
  double Value(int index) { return plug->GetParam(index)->Value(); }
  void Process(std::vector<double>& inLeft, std::vector<double>& inRight,
               std::vector<double>& outLeft, std::vector<double>& outRight, int frames) {
    double* inputs[2] = {inLeft.data(), inRight.data()};
    double* outputs[2] = {outLeft.data(), outRight.data()};
    effect->processDoubleReplacing(effect, inputs, outputs, frames);
  }
  // frames of left (and right) input in one block; returns the outputs.
  void Run(const std::vector<double>& left, const std::vector<double>& right,
           std::vector<double>& outLeft, std::vector<double>& outRight) {
    std::vector<double> l = left, r = right;
    outLeft.assign(left.size(), 0.0);
    outRight.assign(left.size(), 0.0);
    Process(l, r, outLeft, outRight, static_cast<int>(left.size()));
  }
  Probe probe() { return Probe(*plug); }

  vst2::Effect* effect = nullptr;
  Plug* plug = nullptr;

 private:
  static inline Plug* lastCreated = nullptr;
};

// A plucked, decaying tone loud enough to make the grids conduct.
inline std::vector<double> Tone(int frames, double amplitude = 0.5, double frequency = 196.0,
                                double rate = 44100.0) {
  std::vector<double> x(static_cast<size_t>(frames));
  for (int n = 0; n < frames; ++n) {
    x[n] = amplitude * std::sin(6.283185307179586 * frequency * n / rate) *
               std::exp(-n / (0.3 * rate)) +
           0.3 * amplitude * std::sin(6.283185307179586 * 2.01 * frequency * n / rate);
  }
  return x;
}

// The same stereo tone (another one on each side) through two instances:
// true when every output sample of one is that of the other.
template <typename Host>
bool PlayAlike(Host& a, Host& b, int frames = 700) {
  const std::vector<double> left = Tone(frames), right = Tone(frames, 0.3, 330.0);
  std::vector<double> aLeft, aRight, bLeft, bRight;
  a.Run(left, right, aLeft, aRight);
  b.Run(left, right, bLeft, bRight);
  return aLeft == bLeft && aRight == bRight;
}

inline double MaxDifference(const std::vector<double>& a, const std::vector<double>& b) {
  double m = 0.0;
  for (size_t i = 0; i < a.size(); ++i) m = std::fmax(m, std::fabs(a[i] - b[i]));
  return m;
}

// A block's whole state appended as bytes, for comparing states exactly.
template <typename T>
void AppendBytes(std::vector<unsigned char>& bytes, const T& block) {
  const size_t start = bytes.size();
  bytes.resize(start + sizeof(T));
  std::memcpy(bytes.data() + start, &block, sizeof(T));
}

template <typename T>
std::vector<unsigned char> BytesOf(const T& block) {
  std::vector<unsigned char> bytes;
  AppendBytes(bytes, block);
  return bytes;
}
