// What the test plug-in tells its host about itself, so that a host-side test
// sees the platform from the inside through nothing but the VST2 interface:
// each report is a vendor-specific host callback (audioMasterVendorSpecific)
// with index kTestPluginTag, value the event kind and ptr a TestPluginEvent.
// A host that does not know the tag answers 0 and loses nothing.
#pragma once

#include <cstdint>

#include "platform/vst2_abi.h"

constexpr int32_t kTestPluginTag = vst2::FourCharCode('O', 't', 'E', 'v');

// Identity of the test plug-in.
constexpr int32_t kTestPluginId = vst2::FourCharCode('O', 't', 's', 'T');
constexpr int kTestPluginVersion = 0x10203;  // 1.2.3, 10203 in the record
constexpr int kTestPluginPresets = 3;

// Parameters of the test plug-in.
enum TestParam : int32_t {
  kParamGain,   // "Gain": continuous 0..2, default 1, step 0.001; output = input x gain
  kParamMute,   // "Mute": integer 0..1, default 0; 0.5 or more silences the output
  kParamSteps,  // "Steps": integer 0..4, default 2; no effect on the sound
  kParamTrim,   // "Trim": continuous -12..12 dB, default 0, step 0.1, label "dB"
  kParamLongName,  // "Very Long Parameter Name": continuous 0..1, default 0.25, step 0.01
  kTestParamCount
};

enum TestEventKind : int32_t {
  kEventConstructing = 1,  // the constructor asks whether to fail; answer 1 to fail
  kEventParamChange,       // ApplyParamChange(index); value is the parameter's value
  kEventReset,             // ResetDsp; value is the sample rate
  kEventProcess,           // ProcessAudio of index frames
  kEventDestroyed,         // the destructor ran
  kEventEditorPush,        // the editor was given parameter index's normalized value
};

struct TestPluginEvent {
  int32_t kind;
  int32_t index;
  int32_t mutexHeld;  // 1 if the calling thread held the instance mutex
  int32_t blockSize;  // the platform's block size at the time
  double value;
  int64_t allocations;      // operator new calls in the library so far
  int64_t liveAllocations;  // of those, not yet deleted
  void* moduleHandle;       // the library's own module handle
};
