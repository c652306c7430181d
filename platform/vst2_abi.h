// The VST 2.4 binary interface between a host and an effect library, declared
// from its published layout: the effect record, its callbacks, and the numbers
// (opcodes, flags) that the interface fixes. This is the only file of the tree
// that speaks raw opcodes; the wrapper translates them into platform calls.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vst2 {

struct Effect;

// Host side: the callback a host passes to the library's entry.
using HostCallback = intptr_t (*)(Effect* effect, int32_t opcode, int32_t index, intptr_t value,
                                  void* ptr, float opt);

using DispatcherProc = intptr_t (*)(Effect* effect, int32_t opcode, int32_t index, intptr_t value,
                                    void* ptr, float opt);
using ProcessProc = void (*)(Effect* effect, float** inputs, float** outputs, int32_t frames);
using ProcessDoubleProc = void (*)(Effect* effect, double** inputs, double** outputs,
                                   int32_t frames);
using SetParameterProc = void (*)(Effect* effect, int32_t index, float value);
using GetParameterProc = float (*)(Effect* effect, int32_t index);

// The effect record. Field order and sizes are the ABI; do not reorder.
struct Effect {
  int32_t magic;  // kEffectMagic
  DispatcherProc dispatcher;
  ProcessProc process;  // accumulating (adds to the outputs)
  SetParameterProc setParameter;
  GetParameterProc getParameter;
  int32_t numPrograms;
  int32_t numParams;
  int32_t numInputs;
  int32_t numOutputs;
  int32_t flags;
  intptr_t reserved1;
  intptr_t reserved2;
  int32_t initialDelay;
  int32_t realQualities;
  int32_t offQualities;
  float ioRatio;
  void* object;  // the plug-in instance behind the record
  void* user;    // free for the host
  int32_t uniqueID;
  int32_t version;
  ProcessProc processReplacing;
  ProcessDoubleProc processDoubleReplacing;
  char future[56];
};

constexpr int32_t FourCharCode(char a, char b, char c, char d) {
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(a)) << 24) |
                              (static_cast<uint32_t>(static_cast<unsigned char>(b)) << 16) |
                              (static_cast<uint32_t>(static_cast<unsigned char>(c)) << 8) |
                              static_cast<uint32_t>(static_cast<unsigned char>(d)));
}

constexpr int32_t kEffectMagic = FourCharCode('V', 's', 't', 'P');
constexpr int32_t kVstVersion = 2400;

// Effect flags.
enum EffectFlags : int32_t {
  kFlagHasEditor = 1 << 0,
  kFlagCanMono = 1 << 3,
  kFlagCanReplacing = 1 << 4,
  kFlagProgramChunks = 1 << 5,
  kFlagIsSynth = 1 << 8,
  kFlagNoSoundInStop = 1 << 9,
  kFlagCanDoubleReplacing = 1 << 12,
};

// Dispatcher opcodes (host to effect).
enum EffectOpcode : int32_t {
  effOpen = 0,
  effClose = 1,
  effSetProgram = 2,
  effGetProgram = 3,
  effSetProgramName = 4,
  effGetProgramName = 5,
  effGetParamLabel = 6,
  effGetParamDisplay = 7,
  effGetParamName = 8,
  effSetSampleRate = 10,
  effSetBlockSize = 11,
  effMainsChanged = 12,
  effEditGetRect = 13,
  effEditOpen = 14,
  effEditClose = 15,
  effEditIdle = 19,
  effGetChunk = 23,
  effSetChunk = 24,
  effProcessEvents = 25,
  effCanBeAutomated = 26,
  effString2Parameter = 27,
  effGetProgramNameIndexed = 29,
  effGetInputProperties = 33,
  effGetOutputProperties = 34,
  effGetPlugCategory = 35,
  effSetBypass = 44,
  effGetEffectName = 45,
  effGetVendorString = 47,
  effGetProductString = 48,
  effGetVendorVersion = 49,
  effVendorSpecific = 50,
  effCanDo = 51,
  effGetTailSize = 52,
  effIdle = 53,
  effGetParameterProperties = 56,
  effGetVstVersion = 58,
  effBeginSetProgram = 67,
  effEndSetProgram = 68,
  effStartProcess = 71,
  effStopProcess = 72,
  effSetProcessPrecision = 77,
};

// Host callback opcodes (effect to host).
enum HostOpcode : int32_t {
  audioMasterAutomate = 0,
  audioMasterVersion = 1,
  audioMasterCurrentId = 2,
  audioMasterIdle = 3,
  audioMasterGetTime = 7,
  audioMasterSizeWindow = 15,
  audioMasterGetSampleRate = 16,
  audioMasterGetBlockSize = 17,
  audioMasterGetVendorString = 32,
  audioMasterGetProductString = 33,
  audioMasterVendorSpecific = 35,
  audioMasterCanDo = 37,
  audioMasterUpdateDisplay = 42,
  audioMasterBeginEdit = 43,
  audioMasterEndEdit = 44,
};

enum PlugCategory : int32_t {
  kPlugCategUnknown = 0,
  kPlugCategEffect = 1,
  kPlugCategSynth = 2,
};

enum ProcessPrecision : int32_t {
  kProcessPrecision32 = 0,
  kProcessPrecision64 = 1,
};

// String limits of the interface (terminator included where a host gives
// exactly this much room). Hosts usually give more; see the wrapper.
constexpr int kMaxProgramNameLen = 24;
constexpr int kMaxParamStrLen = 8;
constexpr int kMaxVendorStrLen = 64;
constexpr int kMaxProductStrLen = 64;
constexpr int kMaxEffectNameLen = 32;

// Editor rectangle, answered through effEditGetRect.
struct Rect {
  int16_t top;
  int16_t left;
  int16_t bottom;
  int16_t right;
};

// effGetInputProperties / effGetOutputProperties.
enum PinFlags : int32_t {
  kPinIsActive = 1 << 0,
  kPinIsStereo = 1 << 1,
  kPinUseSpeaker = 1 << 2,
};

struct PinProperties {
  char label[64];
  int32_t flags;
  int32_t arrangementType;
  char shortLabel[8];
  char future[48];
};

// effGetParameterProperties.
enum ParameterFlags : int32_t {
  kParameterIsSwitch = 1 << 0,
  kParameterUsesIntegerMinMax = 1 << 1,
  kParameterUsesFloatStep = 1 << 2,
  kParameterUsesIntStep = 1 << 3,
  kParameterSupportsDisplayIndex = 1 << 4,
  kParameterSupportsDisplayCategory = 1 << 5,
  kParameterCanRamp = 1 << 6,
};

struct ParameterProperties {
  float stepFloat;
  float smallStepFloat;
  float largeStepFloat;
  char label[64];
  int32_t flags;
  int32_t minInteger;
  int32_t maxInteger;
  int32_t stepInteger;
  int32_t largeStepInteger;
  char shortLabel[8];
  int16_t displayIndex;
  int16_t category;
  int16_t numParametersInCategory;
  int16_t reserved;
  char categoryLabel[24];
  char future[16];
};

// The library's exported entry, under the names VSTPluginMain and main.
using EntryProc = Effect* (*)(HostCallback host);

// The layout a 64-bit host expects.
static_assert(sizeof(void*) != 8 || (offsetof(Effect, numPrograms) == 40 &&
                                     offsetof(Effect, reserved1) == 64 &&
                                     offsetof(Effect, initialDelay) == 80 &&
                                     offsetof(Effect, object) == 96 &&
                                     offsetof(Effect, uniqueID) == 112 &&
                                     offsetof(Effect, processReplacing) == 120 &&
                                     offsetof(Effect, processDoubleReplacing) == 128 &&
                                     sizeof(Effect) == 192),
              "effect record layout");
static_assert(sizeof(PinProperties) == 128, "pin properties layout");
static_assert(offsetof(ParameterProperties, flags) == 76 &&
                  offsetof(ParameterProperties, shortLabel) == 96 &&
                  offsetof(ParameterProperties, categoryLabel) == 112 &&
                  sizeof(ParameterProperties) == 152,
              "parameter properties layout");

}  // namespace vst2
