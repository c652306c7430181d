// The host side of the fuzz targets: one plug-in library, loaded once per
// fuzz process and driven only through its exported entry and the effect
// record, as a host drives it. When the plug-in breaks a promise to its host
// the report names what went wrong and the process ends, which libFuzzer
// records as a crash together with the input that caused it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/vst2_abi.h"

namespace fuzz {

// Ends the process with a report of what the plug-in did wrong.
[[noreturn]] void Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Reads a fuzz input front to back; past its end every read gives zeros, so
// any input, however short, is a complete sequence of calls.
class InputReader {
 public:
  InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return position_ >= size_; }
  uint8_t U8();
  uint16_t U16();
  uint32_t U32();
  uint64_t U64();
  float F32();
  // Up to count bytes; fewer at the end of the input.
  std::vector<uint8_t> Bytes(size_t count);

 private:
  uint64_t Little(int bytes);
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

// A parameter as the plug-in showed it at the ends of its normalized range
// when the fuzz process started: the host's only view of its range.
struct ParamRange {
  std::string name;
  double min = 0.0;
  double max = 0.0;
  bool integer = false;  // the properties opcode announced whole steps
};

// What a host reads of one parameter: the normalized value and the display.
struct ParamReading {
  float normalized = 0.0f;
  std::string display;
};

bool SameReadings(const std::vector<ParamReading>& a, const std::vector<ParamReading>& b);

// Loads the library (once) and learns its parameters' ranges. Every target
// calls it from LLVMFuzzerInitialize.
void Setup();
const std::vector<ParamRange>& Ranges();

// One instance, created through VSTPluginMain and opened; closed with effClose.
class Instance {
 public:
  Instance();
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  vst2::Effect& Record() { return *effect_; }
  intptr_t Dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                    float opt = 0.0f);

  // Every parameter as a host reads it, through getParameter and
  // effGetParamDisplay (into a buffer of exactly the size the platform fills).
  std::vector<ParamReading> ReadParams();
  std::string ProgramName();
  // A copy of the chunk effGetChunk gives (bank: index 0, program: index 1).
  std::vector<uint8_t> GetChunk(bool bank);
  // effSetChunk from a buffer of exactly the chunk's size; the plug-in's answer.
  intptr_t SetChunk(bool bank, const std::vector<uint8_t>& chunk);

  // Fails unless every parameter reads finite and inside its range, a
  // whole-step parameter sits on a whole step, and the display shows the
  // value the normalized reading stands for. after names the call before.
  void CheckParams(const char* after);
  // A block of clean input (a sine at half scale) through the float and the
  // double path; fails unless the output passes CheckCleanOutput.
  void CheckCleanBlockPlays(int frames, const char* after);
  // This instance and a new one with the same parameter values, both set to
  // 8 kHz, suspended and resumed, play the same clean input for half a second;
  // fails if this one then plays far louder or far quieter than the new one:
  // DSP state that bad input left finite but far off its range, which no
  // reset clears, or a filter stuck on a value that mutes the output.
  void CheckPlaysLikeANewInstance(const char* after);

 private:
  vst2::Effect* effect_ = nullptr;
};

// Output of clean input: fails unless every sample of every non-null output
// channel is finite and within kLoudestCleanOutput, far above anything the amps
// play from input within full scale.
constexpr double kLoudestCleanOutput = 1e4;
void CheckCleanOutput(float* const* outputs, int frames, const char* what);
void CheckCleanOutput(double* const* outputs, int frames, const char* what);

}  // namespace fuzz
