// Dispatcher call sequences as a careless host might make them: fuzzed
// opcodes, indexes, values and opts, with the rates, block sizes and indexes
// that break plug-ins mixed in, and process calls of fuzzed length and
// content (NaN, infinities, huge and subnormal samples) on every path.
//
// Input: records of one operation byte and its operands, until the input ends:
//   op % 8 == 0..2: a dispatcher call: an opcode byte (an entry of kOpcodes, or
//                   a raw 32-bit opcode), then index, value and opt, each a
//                   selector byte (a special value, or raw bits that follow)
//   op % 8 == 3..5: a process call (float replacing, double replacing, float
//                   accumulating): length, signal and channel layout bytes
//   op % 8 == 6:    setParameter, with an index and a value as above
//   op % 8 == 7:    getParameter, with an index as above
//
// Pointers are what hosts give: buffers of the size the platform fills for
// texts and records, a host's text for text inputs, null where the interface
// allows it. The editor is never opened (no display here).
//
// Checks: no crash, no sanitizer report, parameters readable and in range
// after any call that can change them, every block of clean input plays
// finite output at a level an amp can play, whatever came before it, and
// after bad samples the instance soon plays as a new one with its values.
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"

namespace {

using fuzz::CheckCleanOutput;
using fuzz::Fail;
using fuzz::InputReader;
using fuzz::Instance;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The opcodes a host sends (effClose ends the sequence; effEditOpen needs a display).
const int32_t kOpcodes[] = {
    vst2::effOpen,           vst2::effSetProgram,           vst2::effGetProgram,
    vst2::effSetProgramName, vst2::effGetProgramName,       vst2::effGetParamLabel,
    vst2::effGetParamDisplay, vst2::effGetParamName,        vst2::effSetSampleRate,
    vst2::effSetBlockSize,   vst2::effMainsChanged,         vst2::effEditGetRect,
    vst2::effEditClose,      vst2::effEditIdle,             vst2::effGetChunk,
    vst2::effSetChunk,       vst2::effProcessEvents,        vst2::effCanBeAutomated,
    vst2::effString2Parameter, vst2::effGetProgramNameIndexed, vst2::effGetInputProperties,
    vst2::effGetOutputProperties, vst2::effGetPlugCategory, vst2::effSetBypass,
    vst2::effGetEffectName,  vst2::effGetVendorString,      vst2::effGetProductString,
    vst2::effGetVendorVersion, vst2::effVendorSpecific,     vst2::effCanDo,
    vst2::effGetTailSize,    vst2::effIdle,                 vst2::effGetParameterProperties,
    vst2::effGetVstVersion,  vst2::effBeginSetProgram,      vst2::effEndSetProgram,
    vst2::effStartProcess,   vst2::effStopProcess,          vst2::effSetProcessPrecision,
};
constexpr size_t kOpcodeCount = sizeof(kOpcodes) / sizeof(kOpcodes[0]);

// Rates and other opts: real ones, the edges of a real range, and nonsense.
const float kOpts[] = {0.0f,      -1.0f,     -48000.0f, kNaN,     kInf,    -kInf,
                       FLT_MIN,   -FLT_MIN,  1e-45f,    1e12f,    FLT_MAX, 1.0f,
                       7999.0f,   8000.0f,   22050.0f,  44100.0f, 48000.0f, 88200.0f,
                       96000.0f,  192000.0f, 384000.0f, 768000.0f, 768001.0f, 1e6f};

// Block sizes and other values: real ones, the edges, and nonsense.
const int64_t kValues[] = {0,       1,         -1,        2,         7,          64,
                           256,     512,       4096,      65536,     65537,      1 << 30,
                           INT_MAX, -(1 << 30), INT_MIN,  int64_t{INT_MAX} + 1, INT64_MIN,
                           INT64_MAX};

// Indexes: every parameter and program, just past them, and far off.
int32_t IndexFrom(InputReader& input, int params) {
  const uint8_t selector = input.U8();
  if (selector < 128) return selector % (params + 2) - 1;  // -1 .. params
  const int32_t far[] = {INT_MIN, INT_MAX, -1000, 1000, 1 << 16, 2};
  if (selector < 128 + 6) return far[selector - 128];
  return static_cast<int32_t>(input.U32());
}

int64_t ValueFrom(InputReader& input) {
  const uint8_t selector = input.U8();
  const size_t count = sizeof(kValues) / sizeof(kValues[0]);
  if (selector < count) return kValues[selector];
  if (selector < 200) return selector % 4;  // on/off, precision and program numbers
  return static_cast<int64_t>(input.U64());
}

float OptFrom(InputReader& input) {
  const uint8_t selector = input.U8();
  const size_t count = sizeof(kOpts) / sizeof(kOpts[0]);
  if (selector < count) return kOpts[selector];
  return input.F32();
}

// Samples that break DSP, for both paths.
const double kBadSamples[] = {std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              1e30,
                              -1e30,
                              static_cast<double>(FLT_MAX),
                              1e300,
                              1e-40,   // subnormal as a float
                              -1e-310, // subnormal as a double
                              DBL_MIN,
                              4.0,
                              -0.0};
constexpr size_t kBadSampleCount = sizeof(kBadSamples) / sizeof(kBadSamples[0]);

// Text a host hands in (string to parameter, program name, can-do):
// zero-terminated, or none at all (null), which the platform must take too.
bool TextFrom(InputReader& input, std::string& text) {
  const uint8_t length = input.U8();
  if (length >= 224) return false;
  const std::vector<uint8_t> bytes = input.Bytes(length % 32);
  text.assign(bytes.begin(), bytes.end());
  text = std::string(text.c_str());
  return true;
}

// What the host knows of the instance, as a host keeps it.
struct HostState {
  int announcedBlock = 512;  // the last positive block size the host announced
  // Frames left for this input's process calls: long blocks at 8 times
  // oversampling are slow under the sanitizers, and an input must stay quick.
  int framesLeft = 1 << 16;
  bool fedBadSamples = false;  // a process call had input beyond full scale or not finite
};

// A buffer of exactly the size the platform fills for this opcode, so that a
// longer write is caught; null for opcodes that take no pointer.
struct Pointer {
  std::unique_ptr<uint8_t[]> storage;
  size_t size = 0;
  std::string text;
  void* ptr = nullptr;
  void Buffer(size_t bytes, uint8_t fill) {
    storage.reset(new uint8_t[bytes]);
    std::memset(storage.get(), fill, bytes);
    size = bytes;
    ptr = storage.get();
  }
};

void Dispatch(Instance& plug, HostState& host, InputReader& input) {
  const int params = plug.Record().numParams;
  const uint8_t which = input.U8();
  int32_t opcode = which < 2 * kOpcodeCount ? kOpcodes[which % kOpcodeCount]
                                            : static_cast<int32_t>(input.U32());
  if (opcode == vst2::effClose || opcode == vst2::effEditOpen) opcode = vst2::effIdle;
  const int32_t index = IndexFrom(input, params);
  intptr_t value = static_cast<intptr_t>(ValueFrom(input));
  const float opt = OptFrom(input);

  Pointer pointer;
  void* rectSlot = nullptr;
  void* chunkSlot = nullptr;
  std::vector<uint8_t> chunk;
  struct {
    int32_t numEvents;
    intptr_t reserved;
    void* events[2];
  } noEvents{0, 0, {nullptr, nullptr}};
  switch (opcode) {
    case vst2::effGetParamLabel:
    case vst2::effGetParamDisplay:
    case vst2::effGetParamName:
      pointer.Buffer(16, 0x7f);
      break;
    case vst2::effGetProgramName:
    case vst2::effGetProgramNameIndexed:
      pointer.Buffer(vst2::kMaxProgramNameLen, 0x7f);
      break;
    case vst2::effGetEffectName:
      pointer.Buffer(vst2::kMaxEffectNameLen, 0x7f);
      break;
    case vst2::effGetVendorString:
    case vst2::effGetProductString:
      pointer.Buffer(vst2::kMaxVendorStrLen, 0x7f);
      break;
    case vst2::effGetInputProperties:
    case vst2::effGetOutputProperties:
      pointer.Buffer(sizeof(vst2::PinProperties), 0x7f);
      break;
    case vst2::effGetParameterProperties:
      pointer.Buffer(sizeof(vst2::ParameterProperties), 0x7f);
      break;
    case vst2::effSetProgramName:
    case vst2::effString2Parameter:
    case vst2::effCanDo:
      if (TextFrom(input, pointer.text)) pointer.ptr = const_cast<char*>(pointer.text.c_str());
      break;
    case vst2::effEditGetRect:
      pointer.ptr = &rectSlot;
      break;
    case vst2::effGetChunk:
      pointer.ptr = &chunkSlot;
      break;
    case vst2::effSetChunk:
      chunk = input.Bytes(input.U16() % 1024);
      pointer.Buffer(chunk.empty() ? 1 : chunk.size(), 0);
      if (!chunk.empty()) std::memcpy(pointer.ptr, chunk.data(), chunk.size());
      value = static_cast<intptr_t>(chunk.size());
      break;
    case vst2::effProcessEvents:
      pointer.ptr = &noEvents;
      break;
    default:
      break;
  }

  const intptr_t answer = plug.Dispatch(opcode, index, value, pointer.ptr, opt);

  switch (opcode) {
    case vst2::effSetBlockSize:
      if (value > 0 && value <= INT_MAX) host.announcedBlock = static_cast<int>(value);
      break;
    case vst2::effEditGetRect:
      if (answer == 1) {
        if (!rectSlot) Fail("effEditGetRect answered 1 with no rectangle");
        const vst2::Rect rect = *static_cast<const vst2::Rect*>(rectSlot);
        if (rect.right <= rect.left || rect.bottom <= rect.top) Fail("the editor rectangle is empty");
      }
      break;
    case vst2::effGetChunk:
      if (answer > 0) {
        if (!chunkSlot) Fail("effGetChunk gave a size and no chunk");
        // Read all of it, as a host stores it.
        const std::vector<uint8_t> copy(static_cast<const uint8_t*>(chunkSlot),
                                        static_cast<const uint8_t*>(chunkSlot) + answer);
        (void)copy;
      }
      break;
    default:
      if (answer == 1 && pointer.size > 0 && opcode != vst2::effSetChunk &&
          opcode != vst2::effGetInputProperties && opcode != vst2::effGetOutputProperties &&
          opcode != vst2::effGetParameterProperties &&
          std::memchr(pointer.ptr, 0, pointer.size) == nullptr) {
        Fail("opcode %d filled its %zu-byte text buffer without a terminator", opcode, pointer.size);
      }
      break;
  }
  plug.CheckParams("a dispatcher call");
}

// One process call: the length, the signal and the channel layout come from the input.
void Process(Instance& plug, HostState& host, InputReader& input, int path) {
  vst2::Effect& effect = plug.Record();
  const uint8_t lengthSelector = input.U8();
  const uint8_t signal = input.U8();
  const uint8_t layout = input.U8();
  const uint8_t amplitude = input.U8();

  // Up to twice the announced block, as a careless host sends them, and at
  // most 8192 frames so that an input stays quick.
  const int limit = std::min(2 * std::min(host.announcedBlock, 1 << 20), 8192);
  int frames;
  if (lengthSelector == 255) {
    frames = -1 - static_cast<int>(input.U8());
  } else if (lengthSelector == 254) {
    frames = 0;
  } else {
    frames = static_cast<int>((static_cast<uint32_t>(lengthSelector) << 8 | input.U8()) %
                              static_cast<uint32_t>(limit + 1));
  }
  frames = std::min(frames, host.framesLeft);
  host.framesLeft -= std::max(frames, 0);
  const int length = std::max(frames, 0);

  // Clean input: a sine or noise inside full scale, or silence. Bad input: the
  // same with bad samples at fuzzed places.
  const double scale = amplitude / 255.0;
  std::vector<double> samples[2];
  bool clean = true;
  for (int c = 0; c < 2; ++c) {
    samples[c].resize(static_cast<size_t>(length));
    uint32_t noise = 0x9e3779b9u * static_cast<uint32_t>(c + 1) + signal;
    for (int i = 0; i < length; ++i) {
      double x = 0.0;
      switch (signal % 3) {
        case 0: x = scale * std::sin(0.05 * (signal + 1) * i + c); break;
        case 1:
          noise = noise * 1664525u + 1013904223u;
          x = scale * (static_cast<double>(noise >> 8) / 8388608.0 - 1.0);
          break;
        default: break;
      }
      samples[c][static_cast<size_t>(i)] = x;
    }
  }
  const int badCount = signal >= 128 ? 1 + (signal >> 4) % 8 : 0;
  for (int b = 0; b < badCount && length > 0; ++b) {
    const int c = input.U8() % 2;
    const int at = static_cast<int>(input.U16() % static_cast<uint32_t>(length));
    samples[c][static_cast<size_t>(at)] = kBadSamples[input.U8() % kBadSampleCount];
  }

  // Layout: either input channel, or the right output, may be absent; with
  // both inputs present the outputs may be the input buffers (in place).
  const bool noLeft = (layout & 6) == 6;
  const bool noRight = (layout & 6) == 4;
  const bool noRightOutput = (layout & 24) == 24;
  const bool inPlace = (layout & 1) && !noLeft && !noRight;
  std::vector<float> fin[2], fout[2];
  std::vector<double> din[2], dout[2];
  for (int c = 0; c < 2; ++c) {
    fin[c].resize(samples[c].size());
    din[c] = samples[c];
    for (size_t i = 0; i < samples[c].size(); ++i) fin[c][i] = static_cast<float>(samples[c][i]);
    fout[c].assign(samples[c].size(), 0.0f);
    dout[c].assign(samples[c].size(), 0.0);
  }
  // What the plug-in reads: a float path sees the float samples.
  for (int c = 0; c < 2 && clean; ++c) {
    if ((c == 0 && noLeft) || (c == 1 && noRight)) continue;
    for (size_t i = 0; i < samples[c].size(); ++i) {
      const double x = path == 1 ? din[c][i] : static_cast<double>(fin[c][i]);
      if (!(std::fabs(x) <= 1.0)) {
        clean = false;
        break;
      }
    }
  }
  host.fedBadSamples = host.fedBadSamples || !clean;
  const char* what = path == 0   ? "a float replacing block"
                     : path == 1 ? "a double replacing block"
                                 : "a float accumulating block";
  if (path == 1) {
    double* inputs[2] = {noLeft ? nullptr : din[0].data(), noRight ? nullptr : din[1].data()};
    double* outputs[2] = {inPlace ? din[0].data() : dout[0].data(),
                          noRightOutput ? nullptr : inPlace ? din[1].data() : dout[1].data()};
    effect.processDoubleReplacing(&effect, inputs, outputs, frames);
    if (clean) CheckCleanOutput(outputs, length, what);
  } else {
    float* inputs[2] = {noLeft ? nullptr : fin[0].data(), noRight ? nullptr : fin[1].data()};
    float* outputs[2] = {inPlace ? fin[0].data() : fout[0].data(),
                         noRightOutput ? nullptr : inPlace ? fin[1].data() : fout[1].data()};
    if (path == 0) {
      effect.processReplacing(&effect, inputs, outputs, frames);
    } else {
      effect.process(&effect, inputs, outputs, frames);
    }
    if (clean) CheckCleanOutput(outputs, length, what);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputReader input(data, size);
  Instance plug;
  vst2::Effect& effect = plug.Record();
  const int params = effect.numParams;
  HostState host;
  while (!input.Empty()) {
    const uint8_t op = input.U8();
    switch (op % 8) {
      case 0:
      case 1:
      case 2:
        Dispatch(plug, host, input);
        break;
      case 3:
      case 4:
      case 5:
        Process(plug, host, input, op % 8 - 3);
        break;
      case 6: {
        const int32_t index = IndexFrom(input, params);
        effect.setParameter(&effect, index, OptFrom(input));
        plug.CheckParams("setParameter");
        break;
      }
      case 7: {
        const int32_t index = IndexFrom(input, params);
        const float value = effect.getParameter(&effect, index);
        if (!std::isfinite(value)) Fail("getParameter(%d) gave %g", index, static_cast<double>(value));
        break;
      }
    }
  }
  // Whatever the sequence did, the next block of clean input plays.
  plug.CheckCleanBlockPlays(std::min(host.announcedBlock, 1024), "the fuzzed sequence");
  // And after bad samples, soon plays as a new instance would (a slow check, so only then).
  if (host.fedBadSamples) plug.CheckPlaysLikeANewInstance("bad samples");
  return 0;
}
