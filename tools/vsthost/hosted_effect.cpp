// The command-line host's side of one plug-in instance: loading, callback, calls.
#include "tools/vsthost/hosted_effect.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace {

// The host being created: a plug-in may call back from inside its entry,
// before its record exists and before the host can store itself in it.
thread_local HostedEffect* hostInCreation = nullptr;

// The hosts with an effect, found by record: the record's user field is the
// host's to set but a plug-in could overwrite it, so the host does not trust it.
// The lock guards this list and every host's record of edits, since a plug-in
// may call back from a thread of its own.
std::mutex liveHostsLock;
std::vector<HostedEffect*> liveHosts;

// Counts beyond these are a broken record, not a plug-in.
constexpr int32_t kMaxChannels = 64;
constexpr int32_t kMaxCount = 100000;

}  // namespace

std::unique_ptr<HostedEffect> HostedEffect::Load(const std::string& path, LoadFailure& failure,
                                                 std::string& error) {
  std::unique_ptr<HostedEffect> host(new HostedEffect);
  // A bare file name would make the loader search the system's library
  // paths; the host loads exactly the file it was given.
  const bool bareName = path.find_first_of("/\\") == std::string::npos;
  if (!host->library.Load(bareName ? "./" + path : path)) {
    failure = LoadFailure::Library;
    error = "cannot load plug-in library " + path + ": " + host->library.Error();
    return nullptr;
  }
  vst2::EntryProc entry = host->library.FindEntry("VSTPluginMain");
  host->entryName = "VSTPluginMain";
  if (!entry) {
    entry = host->library.FindEntry("main");
    host->entryName = "main";
  }
  if (!entry) {
    failure = LoadFailure::NoEntry;
    error = path + " exports neither VSTPluginMain nor main: not a VST2 plug-in";
    return nullptr;
  }
  hostInCreation = host.get();
  vst2::Effect* effect = entry(&HostedEffect::HostCallback);
  hostInCreation = nullptr;
  if (!effect) {
    failure = LoadFailure::NullEffect;
    error = "the plug-in's entry " + std::string(host->entryName) + " returned no effect";
    return nullptr;
  }
  if (effect->magic != vst2::kEffectMagic) {
    failure = LoadFailure::BadMagic;
    char magic[16];
    std::snprintf(magic, sizeof magic, "0x%08X", static_cast<unsigned>(effect->magic));
    error = "the effect record has the wrong magic number " + std::string(magic) +
            ": not a VST2 effect";
    return nullptr;
  }
  const bool countsPlausible = effect->numInputs >= 0 && effect->numInputs <= kMaxChannels &&
                               effect->numOutputs >= 0 && effect->numOutputs <= kMaxChannels &&
                               effect->numParams >= 0 && effect->numParams <= kMaxCount &&
                               effect->numPrograms >= 0 && effect->numPrograms <= kMaxCount;
  if (!effect->dispatcher || !countsPlausible) {
    failure = LoadFailure::BadRecord;
    error = !effect->dispatcher ? "the effect record has no dispatcher"
                                : "the effect record has implausible channel, parameter or program counts";
    return nullptr;
  }
  // A record this broken is left alone; only a sound one is opened and closed.
  host->effect = effect;
  effect->user = host.get();
  {
    std::lock_guard<std::mutex> lock(liveHostsLock);
    liveHosts.push_back(host.get());
  }
  host->Dispatch(vst2::effOpen);
  host->opened = true;
  failure = LoadFailure::None;
  return host;
}

HostedEffect::~HostedEffect() {
  if (opened) Dispatch(vst2::effClose);
  {
    std::lock_guard<std::mutex> lock(liveHostsLock);
    liveHosts.erase(std::remove(liveHosts.begin(), liveHosts.end(), this), liveHosts.end());
  }
  effect = nullptr;
  library.Unload();
}

intptr_t HostedEffect::Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

std::string HostedEffect::DispatchString(int32_t opcode, int32_t index) {
  char text[1024] = {};
  Dispatch(opcode, index, 0, text);
  text[sizeof text - 1] = '\0';
  return text;
}

std::string HostedEffect::ParameterName(int32_t index) {
  vst2::ParameterProperties properties{};
  if (Dispatch(vst2::effGetParameterProperties, index, 0, &properties) != 0) {
    properties.label[sizeof properties.label - 1] = '\0';
    if (properties.label[0] != '\0') return properties.label;
  }
  return DispatchString(vst2::effGetParamName, index);
}

float HostedEffect::ParameterValue(int32_t index) {
  return effect->getParameter ? effect->getParameter(effect, index) : 0.0f;
}

int HostedEffect::FindParameter(const std::string& name) {
  for (int32_t i = 0; i < effect->numParams; ++i) {
    if (ParameterName(i) == name || DispatchString(vst2::effGetParamName, i) == name) return i;
  }
  return -1;
}

std::vector<HostedEffect::EditEvent> HostedEffect::EditEvents() const {
  std::lock_guard<std::mutex> lock(liveHostsLock);
  return editEvents;
}

void HostedEffect::SetSampleRate(double rate) {
  sampleRate = rate;
  Dispatch(vst2::effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
}

void HostedEffect::SetBlockSize(int frames) {
  blockSize = frames;
  Dispatch(vst2::effSetBlockSize, 0, frames);
}

intptr_t HostedEffect::HostCallback(vst2::Effect* effect, int32_t opcode, int32_t index,
                                    intptr_t value, void* ptr, float opt) {
  (void)value;
  (void)ptr;
  std::lock_guard<std::mutex> lock(liveHostsLock);
  HostedEffect* host = hostInCreation;
  for (HostedEffect* live : liveHosts) {
    if (live->effect == effect) host = live;
  }
  switch (opcode) {
    case vst2::audioMasterVersion:
      return vst2::kVstVersion;
    case vst2::audioMasterAutomate:
      if (host) host->editEvents.push_back({EditEvent::Automate, index, opt});
      return 0;
    case vst2::audioMasterBeginEdit:
      if (host) host->editEvents.push_back({EditEvent::BeginEdit, index, 0.0f});
      return 0;
    case vst2::audioMasterEndEdit:
      if (host) host->editEvents.push_back({EditEvent::EndEdit, index, 0.0f});
      return 0;
    case vst2::audioMasterGetSampleRate:
      return host ? static_cast<intptr_t>(host->sampleRate) : 0;
    case vst2::audioMasterGetBlockSize:
      return host ? host->blockSize : 0;
    default:
      return 0;
  }
}
