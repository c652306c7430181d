// The fuzz targets' host side: loading the library, instances, readings and checks.
#include "fuzz/fuzz_host.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/host/plugin_library.h"

namespace fuzz {
namespace {

// What the platform writes into a host's parameter text buffer, terminator
// included; a larger write would run past the buffers of real hosts.
constexpr size_t kParamTextBytes = 16;
constexpr size_t kProgramNameBytes = vst2::kMaxProgramNameLen;

// Null until Setup has found the export. Setup also uses it as its "already done" mark, and the
// Instance constructor calls through it, so Setup must run before an Instance is made.
vst2::EntryProc entry = nullptr;
std::vector<ParamRange> ranges;

// The callback each instance is created with. It answers the version query and gives 0 to every
// other opcode, so the plug-in has to manage without any further help from its host.
intptr_t Host(vst2::Effect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == vst2::audioMasterVersion ? vst2::kVstVersion : 0;
}

// A text from a buffer of capacity bytes that the plug-in must have terminated.
std::string TerminatedText(const std::vector<char>& buffer, const char* what) {
  // strnlen stops at the end of the buffer, so a missing terminator shows up as a length equal to
  // the capacity. A 16-byte buffer therefore holds at most 15 characters of text.
  const size_t length = strnlen(buffer.data(), buffer.size());
  if (length == buffer.size()) Fail("%s left its %zu-byte buffer unterminated", what, buffer.size());
  return std::string(buffer.data(), length);
}

// A display text as a number: all of it must parse.
bool ParseDisplay(const std::string& text, double& value) {
  // For an empty text strtod stops where it began, which is also the end of the text, so without
  // this test it would pass as a valid 0.
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  // Trailing characters make the text fail: "5.0 dB" stops at the space. strtod does accept "inf"
  // and "nan", which is why CheckParams tests for a finite value as well.
  return end == text.c_str() + text.size();
}

// "12.50" has its point at index 2 of 5 characters, so 5 - 2 - 1 = 2 decimals; "7" has none and
// gives 0. CheckParams derives its rounding tolerance from this.
int DecimalsShown(const std::string& text) {
  const size_t point = text.find('.');
  return point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
}

}  // namespace

void Fail(const char* format, ...) {
  std::fputs("\n== plug-in fault: ", stderr);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputs("\n", stderr);
  std::fflush(stderr);
  // abort runs no destructors, so open instances get no effClose, and callers can rely on a failed
  // check going no further.
  std::abort();
}

// Assembles the value lowest byte first on any machine: the input bytes 01 02 give 0x0201. bytes
// may be at most 8, or the shift would exceed the width of the result.
uint64_t InputReader::Little(int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) {
    const uint64_t byte = position_ < size_ ? data_[position_] : 0;
    // Counts on even past the end, so position_ can become larger than size_; Bytes has to allow
    // for that.
    ++position_;
    value |= byte << (8 * i);
  }
  return value;
}

uint8_t InputReader::U8() { return static_cast<uint8_t>(Little(1)); }
uint16_t InputReader::U16() { return static_cast<uint16_t>(Little(2)); }
uint32_t InputReader::U32() { return static_cast<uint32_t>(Little(4)); }
uint64_t InputReader::U64() { return Little(8); }

// Takes the four bytes as the float's raw bits, so an input can produce any float at all,
// including NaN, infinities and denormals.
float InputReader::F32() {
  const uint32_t bits = U32();
  float value;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

std::vector<uint8_t> InputReader::Bytes(size_t count) {
  // Clamped first because size_ - start would wrap around if earlier reads had run past the end.
  // With size_ 4 and position_ 6, start is 4, nothing is taken and position_ returns to 4.
  const size_t start = std::min(position_, size_);
  const size_t taken = std::min(count, size_ - start);
  position_ = start + taken;
  return std::vector<uint8_t>(data_ + start, data_ + start + taken);
}

bool SameReadings(const std::vector<ParamReading>& a, const std::vector<ParamReading>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Compares the bits rather than the values: a NaN equals the same NaN, while 0.0 and -0.0
    // count as different.
    if (std::memcmp(&a[i].normalized, &b[i].normalized, sizeof(float)) != 0 ||
        a[i].display != b[i].display) {
      return false;
    }
  }
  return true;
}

void Setup() {
  if (entry) return;
  // Kept loaded for the life of the fuzz process.
  static PluginLibrary* library = new PluginLibrary;
  if (!library->Load(OSTREL_FUZZ_PLUGIN_PATH)) {
    std::fprintf(stderr, "cannot load %s: %s\n", OSTREL_FUZZ_PLUGIN_PATH, library->Error().c_str());
    std::exit(1);
  }
  entry = library->FindEntry("VSTPluginMain");
  if (!entry) Fail("the library exports no VSTPluginMain");

  // Needs entry to be set already, since the constructor calls it. The probe's parameters end up
  // at their maximum, which affects no later instance's record as the probe is closed on return.
  Instance probe;
  vst2::Effect& effect = probe.Record();
  ranges.resize(static_cast<size_t>(effect.numParams));
  for (int i = 0; i < effect.numParams; ++i) {
    ParamRange& range = ranges[static_cast<size_t>(i)];
    // Filled with zeros, so a name the plug-in does not write reads as empty instead of failing,
    // unlike the displays in ReadParams.
    std::vector<char> name(kParamTextBytes, '\0');
    probe.Dispatch(vst2::effGetParamName, i, 0, name.data());
    range.name = TerminatedText(name, "effGetParamName");
    vst2::ParameterProperties properties{};
    // Any answer but 1 leaves integer false, and CheckParams then skips the whole-step test for
    // this parameter.
    if (probe.Dispatch(vst2::effGetParameterProperties, i, 0, &properties) == 1) {
      range.integer = (properties.flags & vst2::kParameterUsesIntegerMinMax) != 0;
    }
    // Moves the parameter to each end and keeps the number it displays there, so min and max are
    // in displayed units, not normalized ones.
    for (float end : {0.0f, 1.0f}) {
      effect.setParameter(&effect, i, end);
      double value = 0.0;
      const std::string display = probe.ReadParams()[static_cast<size_t>(i)].display;
      if (!ParseDisplay(display, value)) Fail("%s displays \"%s\"", range.name.c_str(), display.c_str());
      (end == 0.0f ? range.min : range.max) = value;
    }
  }
}

const std::vector<ParamRange>& Ranges() { return ranges; }

// The record is checked for null and for its magic before the first call through its function
// pointers; Fail does not return, so the other methods can use effect_ without testing it.
Instance::Instance() {
  effect_ = entry(&Host);
  if (!effect_) Fail("VSTPluginMain gave no effect");
  if (effect_->magic != vst2::kEffectMagic) Fail("the effect record has the wrong magic");
  Dispatch(vst2::effOpen);
}

Instance::~Instance() { effect_->dispatcher(effect_, vst2::effClose, 0, 0, nullptr, 0.0f); }

intptr_t Instance::Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

std::vector<ParamReading> Instance::ReadParams() {
  std::vector<ParamReading> readings(static_cast<size_t>(effect_->numParams));
  for (int i = 0; i < effect_->numParams; ++i) {
    ParamReading& reading = readings[static_cast<size_t>(i)];
    reading.normalized = effect_->getParameter(effect_, i);
    // Filled with a non-zero byte so that a missing terminator cannot be hidden by zeros already
    // there: a plug-in writing just "5.0" without one, or nothing at all, is reported by
    // TerminatedText.
    std::vector<char> text(kParamTextBytes, '\x7f');
    if (Dispatch(vst2::effGetParamDisplay, i, 0, text.data()) != 1) {
      Fail("effGetParamDisplay refused parameter %d", i);
    }
    reading.display = TerminatedText(text, "effGetParamDisplay");
  }
  return readings;
}

std::string Instance::ProgramName() {
  std::vector<char> name(kProgramNameBytes, '\x7f');
  // The answer is not looked at; a plug-in that writes nothing is still noticed, because the
  // filled buffer then has no terminator.
  Dispatch(vst2::effGetProgramName, 0, 0, name.data());
  return TerminatedText(name, "effGetProgramName");
}

std::vector<uint8_t> Instance::GetChunk(bool bank) {
  void* data = nullptr;
  const intptr_t size = Dispatch(vst2::effGetChunk, bank ? 0 : 1, 0, &data);
  if (size <= 0 || !data) Fail("effGetChunk (%s) gave no chunk", bank ? "bank" : "program");
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  // Copied at once, so the result does not depend on how long the plug-in keeps its own chunk
  // memory valid.
  return std::vector<uint8_t>(bytes, bytes + size);
}

intptr_t Instance::SetChunk(bool bank, const std::vector<uint8_t>& chunk) {
  // A buffer of exactly the chunk's size, so that a read past it is caught.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[chunk.size() ? chunk.size() : 1]);
  if (!chunk.empty()) std::memcpy(copy.get(), chunk.data(), chunk.size());
  // For an empty chunk the plug-in gets size 0 with a non-null pointer. The buffer is freed on
  // return, so the plug-in must not hold on to it.
  return Dispatch(vst2::effSetChunk, bank ? 0 : 1, static_cast<intptr_t>(chunk.size()), copy.get());
}

void Instance::CheckParams(const char* after) {
  const std::vector<ParamReading> readings = ReadParams();
  for (size_t i = 0; i < readings.size(); ++i) {
    // Indexes the ranges learned by Setup, which relies on every instance having as many
    // parameters as the probe had.
    const ParamRange& range = ranges[i];
    const char* name = range.name.c_str();
    const float normalized = readings[i].normalized;
    const std::string& display = readings[i].display;
    if (!std::isfinite(normalized) || normalized < 0.0f || normalized > 1.0f) {
      Fail("after %s, %s reads %g, outside 0..1", after, name, static_cast<double>(normalized));
    }
    double shown = 0.0;
    if (!ParseDisplay(display, shown) || !std::isfinite(shown)) {
      Fail("after %s, %s displays \"%s\", not a finite number", after, name, display.c_str());
    }
    // Compared without slack, as both sides were parsed from display texts and so are rounded in
    // the same way.
    if (shown < range.min || shown > range.max) {
      Fail("after %s, %s displays %s, outside its range %g..%g", after, name, display.c_str(),
           range.min, range.max);
    }
    const double span = range.max - range.min;
    // Takes the display to be linear in the normalized value: in a range of -20..20, a reading of
    // 0.75 means 10.
    const double meant = range.min + static_cast<double>(normalized) * span;
    if (range.integer) {
      const double steps = static_cast<double>(normalized) * span;
      // With a range of 0..4, a reading of 0.75 gives 3 steps and passes, while 0.6 gives 2.4 and
      // fails. The small allowance covers float rounding.
      if (std::fabs(steps - std::round(steps)) > 1e-4) {
        Fail("after %s, whole-step parameter %s reads %g, between steps, while it displays %s",
             after, name, meant, display.c_str());
      }
    }
    // Half a unit of the last decimal shown, and the float's resolution.
    const double tolerance = 0.5 * std::pow(10.0, -DecimalsShown(display)) + 1e-6 * span;
    // For "5.0" in a range of 0..10 the tolerance is 0.05 + 0.00001: a reading of 0.503 means 5.03
    // and passes, 0.51 means 5.1 and fails.
    if (std::fabs(shown - meant) > tolerance) {
      Fail("after %s, %s displays %s but reads %g", after, name, display.c_str(), meant);
    }
  }
}

void Instance::CheckCleanBlockPlays(int frames, const char* after) {
  std::vector<float> in[2], out[2];
  std::vector<double> din[2], dout[2];
  for (int c = 0; c < 2; ++c) {
    in[c].resize(static_cast<size_t>(frames));
    din[c].resize(static_cast<size_t>(frames));
    out[c].assign(static_cast<size_t>(frames), 0.0f);
    dout[c].assign(static_cast<size_t>(frames), 0.0);
    for (int i = 0; i < frames; ++i) {
      // The channel number shifts the phase by one radian, so left and right carry different
      // signals.
      din[c][static_cast<size_t>(i)] = 0.5 * std::sin(0.03 * i + c);
      in[c][static_cast<size_t>(i)] = static_cast<float>(din[c][static_cast<size_t>(i)]);
    }
  }
  float* inputs[2] = {in[0].data(), in[1].data()};
  float* outputs[2] = {out[0].data(), out[1].data()};
  effect_->processReplacing(effect_, inputs, outputs, frames);
  std::string what = std::string("a clean float block after ") + after;
  CheckCleanOutput(outputs, frames, what.c_str());
  double* dinputs[2] = {din[0].data(), din[1].data()};
  double* doutputs[2] = {dout[0].data(), dout[1].data()};
  // Runs on the same instance, so it continues from whatever state the float block left behind.
  effect_->processDoubleReplacing(effect_, dinputs, doutputs, frames);
  what = std::string("a clean double block after ") + after;
  CheckCleanOutput(doutputs, frames, what.c_str());
}

// Leaves this instance resumed at the test's own sample rate and block size; a caller that needs
// other settings must set them again.
void Instance::CheckPlaysLikeANewInstance(const char* after) {
  // The lowest rate a host runs at: a few blocks span half a second.
  constexpr float kRate = 8000.0f;
  constexpr int kBlock = 1024;
  constexpr int kBlocks = 4;
  constexpr double kAudible = 1e-3;
  Instance fresh;
  if (fresh.SetChunk(false, GetChunk(false)) != 1) Fail("a new instance refused a program chunk");
  double energy[2] = {0.0, 0.0};
  Instance* instances[2] = {this, &fresh};
  for (int n = 0; n < 2; ++n) {
    Instance& plug = *instances[n];
    plug.Dispatch(vst2::effSetSampleRate, 0, 0, nullptr, kRate);
    plug.Dispatch(vst2::effSetBlockSize, 0, kBlock);
    plug.Dispatch(vst2::effMainsChanged, 0, 0);
    plug.Dispatch(vst2::effMainsChanged, 0, 1);
    std::vector<double> in(kBlock), left(kBlock), right(kBlock);
    for (int block = 0; block < kBlocks; ++block) {
      for (int i = 0; i < kBlock; ++i) {
        // The phase runs on across blocks, so no jump at a block boundary adds a click to the
        // measured sound.
        in[static_cast<size_t>(i)] = 0.5 * std::sin(0.15 * (block * kBlock + i));
      }
      double* inputs[2] = {in.data(), in.data()};
      double* outputs[2] = {left.data(), right.data()};
      plug.effect_->processDoubleReplacing(plug.effect_, inputs, outputs, kBlock);
    }
    // The last block, once the new instance has settled.
    for (double y : left) energy[n] += y * y;
  }
  // Judged only where the new instance plays clearly (an RMS level above
  // -60 dB); near silence, what is left of earlier signals dominates. Then
  // 20 dB either way: input beyond full scale may drive the amp into blocking
  // that lasts a while, but not this far, this long.
  const bool audible = energy[1] > kBlock * kAudible * kAudible;
  // The energies are squares, so factors of 100 and 0.01 are 20 dB. Written as a negated "within
  // bounds", the test also fails when energy[0] is NaN.
  if (audible && !(energy[0] <= 100.0 * energy[1] && energy[0] >= 0.01 * energy[1])) {
    // The floor keeps the logarithm finite when this instance is completely silent.
    const double decibels = 10.0 * std::log10(std::max(energy[0], 1e-300) / energy[1]);
    Fail("after %s, clean input played %.0f dB %s a new instance with the same values, %d ms "
         "after a suspend",
         after, std::fabs(decibels), decibels > 0.0 ? "above" : "below",
         static_cast<int>(kBlocks * kBlock * 1000 / kRate));
  }
}

template <typename Sample>
void CheckCleanSamples(Sample* const* outputs, int frames, const char* what) {
  for (int c = 0; c < 2; ++c) {
    if (!outputs[c]) continue;
    for (int i = 0; i < frames; ++i) {
      const double y = static_cast<double>(outputs[c][i]);
      // Tested before the level, because a NaN compares false with any limit and would slip
      // through the next test.
      if (!std::isfinite(y)) Fail("%s: output %d, frame %d of %d is %g", what, c, i, frames, y);
      if (std::fabs(y) > kLoudestCleanOutput) {
        Fail("%s: output %d, frame %d of %d is %g, far beyond any level the amp plays", what, c, i,
             frames, y);
      }
    }
  }
}

void CheckCleanOutput(float* const* outputs, int frames, const char* what) {
  CheckCleanSamples(outputs, frames, what);
}

void CheckCleanOutput(double* const* outputs, int frames, const char* what) {
  CheckCleanSamples(outputs, frames, what);
}

}  // namespace fuzz
