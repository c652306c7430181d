// One VST2 effect instance hosted by the command-line host: the library it
// came from, the effect record its entry returned, and the host's side of the
// conversation (the host callback and what the plug-in told the host).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/vst2_abi.h"
#include "platform/host/plugin_library.h"

// Why an effect could not be hosted; each has its own message and exit code.
enum class LoadFailure { None, Library, NoEntry, NullEffect, BadMagic, BadRecord };

// Every method runs on the tool's one thread; the host callback may also come
// from a thread of the plug-in's own.
class HostedEffect {
 public:
  // A call of the plug-in to the host that the host keeps a record of.
  struct EditEvent {
    enum Kind { Automate, BeginEdit, EndEdit } kind;
    int index;
    float value;  // normalized; Automate only
  };

  // Loads the library at path, creates an instance through its entry
  // ("VSTPluginMain", else "main") and opens it. Null with failure and a
  // message in error if any step fails.
  static std::unique_ptr<HostedEffect> Load(const std::string& path, LoadFailure& failure,
                                            std::string& error);

  // Closes the instance (the effect destroys itself), then unloads the library.
  ~HostedEffect();

  HostedEffect(const HostedEffect&) = delete;
  HostedEffect& operator=(const HostedEffect&) = delete;

  vst2::Effect& Record() { return *effect; }
  const char* EntryName() const { return entryName; }

  intptr_t Dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                    float opt = 0.0f);
  // A string the plug-in writes through the dispatcher, read from a buffer far
  // larger than the interface's limits and always terminated.
  std::string DispatchString(int32_t opcode, int32_t index = 0);

  // The parameter's whole name: the label of its properties when the plug-in
  // answers them (its short name can be cut to the interface's limits), else
  // its short name.
  std::string ParameterName(int32_t index);
  // The parameter's normalized value; 0 from a record without getParameter.
  float ParameterValue(int32_t index);
  // The index of the parameter with this whole or short name, or -1.
  int FindParameter(const std::string& name);

  // What the host answers when the plug-in asks.
  void SetSampleRate(double rate);
  void SetBlockSize(int frames);

  // The plug-in's automate, begin-edit and end-edit calls so far, in order.
  std::vector<EditEvent> EditEvents() const;

 private:
  HostedEffect() = default;
  static intptr_t HostCallback(vst2::Effect* effect, int32_t opcode, int32_t index, intptr_t value,
                               void* ptr, float opt);

  PluginLibrary library;
  vst2::Effect* effect = nullptr;
  const char* entryName = "";
  bool opened = false;
  double sampleRate = 44100.0;
  int blockSize = 512;
  std::vector<EditEvent> editEvents;
};
