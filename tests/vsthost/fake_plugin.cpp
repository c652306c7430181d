// Plug-in libraries that stand for what a host may meet, built from this one
// file with one FAKE_* definition each:
//   FAKE_LEVEL       a sound effect that exports only "main": one input, one
//                    output, one parameter "Level" (0..2, times the input);
//                    it logs the host's calls so tests can read their order
//   FAKE_NO_ENTRY    exports neither entry name
//   FAKE_NULL_EFFECT its entry returns no effect
//   FAKE_BAD_MAGIC   its entry returns a record with the wrong magic number
//   FAKE_BAD_COUNTS  its entry returns a record with a negative input count
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/vst2_abi.h"

#if defined(_WIN32)
#define FAKE_EXPORT extern "C" __declspec(dllexport)
#else
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

// What the host did, in order, as space-separated words; read through FakeCallLog.
std::string callLog;
long framesProcessed = 0;

void Log(const std::string& word) {
  if (!callLog.empty()) callLog += ' ';
  callLog += word;
}

struct FakeLevel {
  vst2::Effect record{};
  vst2::HostCallback host = nullptr;
  float level = 0.5f;  // normalized; the real value is twice this
};

FakeLevel* Instance(vst2::Effect* effect) { return static_cast<FakeLevel*>(effect->object); }

void CopyText(void* ptr, const char* text) {
  std::snprintf(static_cast<char*>(ptr), 16, "%s", text);
}

intptr_t Dispatch(vst2::Effect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                  float opt) {
  FakeLevel* fake = Instance(effect);
  switch (opcode) {
    case vst2::effOpen: Log("open"); return 0;
    case vst2::effClose:
      Log("close");
      delete fake;
      return 0;
    case vst2::effSetSampleRate: Log("rate=" + std::to_string(static_cast<int>(opt))); return 0;
    case vst2::effSetBlockSize: Log("block=" + std::to_string(value)); return 0;
    case vst2::effMainsChanged:
      Log(value ? "mains-on" : "mains-off");
      if (value) {
        Log("host-rate=" + std::to_string(fake->host(effect, vst2::audioMasterGetSampleRate, 0, 0, nullptr, 0)));
        Log("host-block=" + std::to_string(fake->host(effect, vst2::audioMasterGetBlockSize, 0, 0, nullptr, 0)));
      }
      return 0;
    case vst2::effStartProcess: Log("start"); return 0;
    case vst2::effStopProcess: Log("stop"); return 0;
    case vst2::effSetProcessPrecision: Log(value ? "precision=64" : "precision=32"); return 0;
    case vst2::effGetEffectName: std::snprintf(static_cast<char*>(ptr), 32, "Fake Level"); return 1;
    case vst2::effGetVendorString: std::snprintf(static_cast<char*>(ptr), 64, "Fake maker"); return 1;
    case vst2::effGetProductString: std::snprintf(static_cast<char*>(ptr), 64, "Fake product"); return 1;
    case vst2::effGetVendorVersion: return 1234;
    case vst2::effGetVstVersion: return vst2::kVstVersion;
    case vst2::effGetPlugCategory: return vst2::kPlugCategEffect;
    case vst2::effGetParamName: CopyText(ptr, index == 0 ? "Level" : ""); return 0;
    case vst2::effGetParamLabel: CopyText(ptr, index == 0 ? "x" : ""); return 0;
    case vst2::effGetParamDisplay: {
      char text[16];
      std::snprintf(text, sizeof text, "%.2f", index == 0 ? 2.0 * fake->level : 0.0);
      CopyText(ptr, text);
      return 0;
    }
    case vst2::effString2Parameter: {
      const double real = std::strtod(static_cast<const char*>(ptr), nullptr);
      Log("set-level=" + std::string(static_cast<const char*>(ptr)));
      if (index != 0 || !(real >= 0.0 && real <= 2.0)) return 0;
      // As an editor would: tell the host about the change.
      fake->level = static_cast<float>(real / 2.0);
      fake->host(effect, vst2::audioMasterBeginEdit, 0, 0, nullptr, 0);
      fake->host(effect, vst2::audioMasterAutomate, 0, 0, nullptr, fake->level);
      fake->host(effect, vst2::audioMasterEndEdit, 0, 0, nullptr, 0);
      return 1;
    }
    default: return 0;
  }
}

template <typename Sample>
void Process(vst2::Effect* effect, Sample** inputs, Sample** outputs, int32_t frames) {
  const Sample gain = static_cast<Sample>(2.0 * Instance(effect)->level);
  const char* word = sizeof(Sample) == sizeof(float) ? "process-float" : "process-double";
  if (callLog.size() < std::strlen(word) || callLog.compare(callLog.size() - std::strlen(word), std::string::npos, word) != 0) {
    Log(word);
  }
  for (int32_t i = 0; i < frames; ++i) outputs[0][i] = inputs[0][i] * gain;
  framesProcessed += frames;
}

void SetParameter(vst2::Effect* effect, int32_t index, float value) {
  if (index == 0) Instance(effect)->level = value;
}

float GetParameter(vst2::Effect* effect, int32_t index) { return index == 0 ? Instance(effect)->level : 0.0f; }

[[maybe_unused]] vst2::Effect* CreateFakeLevel(vst2::HostCallback host) {
  Log("version=" + std::to_string(host(nullptr, vst2::audioMasterVersion, 0, 0, nullptr, 0)));
  FakeLevel* fake = new FakeLevel;
  fake->host = host;
  vst2::Effect& r = fake->record;
  r.magic = vst2::kEffectMagic;
  r.dispatcher = &Dispatch;
  r.setParameter = &SetParameter;
  r.getParameter = &GetParameter;
  r.numPrograms = 0;
  r.numParams = 1;
  r.numInputs = 1;
  r.numOutputs = 1;
  r.flags = vst2::kFlagCanReplacing | vst2::kFlagCanDoubleReplacing;
  r.object = fake;
  r.uniqueID = vst2::FourCharCode('F', 'k', 'L', 'v');
  r.version = 7;
  r.processReplacing = &Process<float>;
  r.processDoubleReplacing = &Process<double>;
  return &r;
}

// Broken records, never opened by a sound host.
[[maybe_unused]] vst2::Effect brokenRecord{};

}  // namespace

#if defined(FAKE_LEVEL)
// Exported only under the name "main", the entry of early VST2 libraries.
FAKE_EXPORT vst2::Effect* FakeLevelMain(vst2::HostCallback host) __asm__("main");
FAKE_EXPORT vst2::Effect* FakeLevelMain(vst2::HostCallback host) { return CreateFakeLevel(host); }
FAKE_EXPORT const char* FakeCallLog() { return callLog.c_str(); }
FAKE_EXPORT long FakeFramesProcessed() { return framesProcessed; }
FAKE_EXPORT void FakeResetLog() {
  callLog.clear();
  framesProcessed = 0;
}
#elif defined(FAKE_NO_ENTRY)
FAKE_EXPORT vst2::Effect* PluginEntry(vst2::HostCallback host) { return CreateFakeLevel(host); }
#elif defined(FAKE_NULL_EFFECT)
FAKE_EXPORT vst2::Effect* VSTPluginMain(vst2::HostCallback) { return nullptr; }
#elif defined(FAKE_BAD_MAGIC)
FAKE_EXPORT vst2::Effect* VSTPluginMain(vst2::HostCallback) {
  brokenRecord.magic = vst2::FourCharCode('N', 'o', 'p', 'e');
  brokenRecord.dispatcher = &Dispatch;
  return &brokenRecord;
}
#elif defined(FAKE_BAD_COUNTS)
FAKE_EXPORT vst2::Effect* VSTPluginMain(vst2::HostCallback) {
  brokenRecord.magic = vst2::kEffectMagic;
  brokenRecord.dispatcher = &Dispatch;
  brokenRecord.numInputs = -1;
  return &brokenRecord;
}
#else
#error "fake_plugin.cpp is built with one FAKE_* definition"
#endif
