// Checks that hold alike for every plug-in class, run on instances of a
// PluginInstance<Plug, Probe> type. The test program links
// counting_allocator.cpp.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/counting_allocator.h"
#include "tests/support/daw_session.h"
#include "tests/support/frame_reference.h"
#include "tests/support/plugin_instance.h"

// One parameter as the host lists it on a new instance.
struct ListedParameter {
  int index;
  const char* name;
  double defaultValue;  // real value
  double normalized;    // the host's view of the default
  const char* display;
};

// Name, display text, empty label, real and normalized default of each row.
template <typename Host>
void ExpectParameterList(Host& host, const std::vector<ListedParameter>& rows) {
  ASSERT_EQ(host.effect->numParams, static_cast<int>(rows.size()));
  for (const ListedParameter& c : rows) {
    SCOPED_TRACE(c.name);
    char text[256] = {};
    host.Dispatch(vst2::effGetParamName, c.index, 0, text);
    EXPECT_STREQ(text, c.name);
    std::memset(text, 0, sizeof text);
    host.Dispatch(vst2::effGetParamDisplay, c.index, 0, text);
    EXPECT_STREQ(text, c.display);
    std::memset(text, 0, sizeof text);
    host.Dispatch(vst2::effGetParamLabel, c.index, 0, text);
    EXPECT_STREQ(text, "") << c.name << " has a unit label";
    EXPECT_EQ(host.Value(c.index), c.defaultValue);
    EXPECT_FLOAT_EQ(host.effect->getParameter(host.effect, c.index),
                    static_cast<float>(c.normalized));
  }
}

// Buffers shared between input and output give what separate ones give, for
// each value of the "Mono/Stereo" parameter.
template <typename Host>
void ExpectInPlaceBuffersMatchSeparateOnes(int monoStereoIndex) {
  for (double monoStereo : {0.0, 1.0}) {
    SCOPED_TRACE(testing::Message() << "Mono/Stereo " << monoStereo);
    Host separate, inPlace;
    for (Host* h : {&separate, &inPlace}) {
      h->Open();
      h->SetParam(monoStereoIndex, monoStereo);
    }
    std::vector<double> left = Tone(300), right = Tone(300, 0.3, 330.0);
    std::vector<double> outL, outR;
    separate.Run(left, right, outL, outR);
    double* buffers[2] = {left.data(), right.data()};
    inPlace.effect->processDoubleReplacing(inPlace.effect, buffers, buffers, 300);
    EXPECT_EQ(MaxDifference(left, outL), 0.0) << "in-place processing changed the left output";
    EXPECT_EQ(MaxDifference(right, outR), 0.0) << "in-place processing changed the right output";
  }
}

// Every allocation of a creation in turn fails: each returns no effect and
// leaves nothing allocated; then a creation succeeds.
template <typename Host>
void ExpectFailedCreationsLeakNothing() {
  using namespace counting_allocator;
  // A first instance fills what the process keeps across instances (the
  // editor's decoded images), so that what remains after a failure is the
  // failed instance's alone.
  { Host first; }
  int failures = 0;
  for (long failAt = 0; failAt < 100000; ++failAt) {
    const long live = liveBlocks.load();
    allocationCount.store(0);
    failAtAllocation.store(failAt);
    vst2::Effect* effect = CreatePluginEffect(&SilentTestHost, &Host::Make);
    failAtAllocation.store(-1);
    if (effect != nullptr) {
      effect->dispatcher(effect, vst2::effClose, 0, 0, nullptr, 0.0f);
      break;
    }
    ++failures;
    EXPECT_EQ(liveBlocks.load(), live) << "a creation that failed at allocation " << failAt
                                       << " left memory allocated";
  }
  EXPECT_GT(failures, 0) << "no creation failed: the allocation count did not reach the instance";
  Host later;
  EXPECT_NE(later.effect, nullptr) << "a creation after failed ones did not succeed";
}

// A DAW-like session plays finite, audible output and allocates nothing on
// the process path.
template <typename Host>
void ExpectDawSessionWithoutAllocation() {
  using counting_allocator::allocationCount;
  Host host;
  host.Open();
  long allocationsBefore = 0, processAllocations = 0;
  const DawSessionResult result = RunDawSession(
      *host.effect, [&] { allocationsBefore = allocationCount.load(); },
      [&] { processAllocations += allocationCount.load() - allocationsBefore; });
  EXPECT_EQ(result.frames, 480000);
  EXPECT_TRUE(result.allFinite) << "the session produced a sample that is not finite";
  EXPECT_GT(result.rms, 1e-3) << "the session's output is silent";
  EXPECT_EQ(processAllocations, 0) << "the process path allocated memory";
}

// Each switch given a value between its steps, from host text and from a
// program chunk, holds the nearest step: the host's display shows that step
// and the output is, sample for sample, the output with the step set through
// the host's 0..1 view.
template <typename Host>
void ExpectSwitchValuesBetweenStepsRoundToTheNearestStep(const std::vector<int>& switches) {
  struct Way {
    const char* what;
    double value;
    bool fromChunk;
  };
  const Way ways[] = {
      {"text 0.7", 0.7, false},
      {"text 0.3", 0.3, false},
      {"a program chunk holding 0.7", 0.7, true},
      {"a program chunk holding 0.3", 0.3, true},
  };
  for (int index : switches) {
    for (const Way& way : ways) {
      SCOPED_TRACE(testing::Message() << "parameter " << index << " from " << way.what);
      const double step = std::floor(way.value + 0.5);
      Host given, reference;
      given.Open();
      reference.Open();
      if (way.fromChunk) {
        void* data = nullptr;
        const intptr_t size = given.Dispatch(vst2::effGetChunk, 1, 0, &data);
        ASSERT_GT(size, 8 + 8 * index);
        std::vector<uint8_t> chunk(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        uint64_t bits = 0;
        std::memcpy(&bits, &way.value, sizeof bits);
        for (int b = 0; b < 8; ++b) chunk[8 + 8 * index + b] = static_cast<uint8_t>(bits >> (8 * b));
        ASSERT_EQ(given.Dispatch(vst2::effSetChunk, 1, size, chunk.data()), 1);
      } else {
        ASSERT_TRUE(given.SetParamText(index, way.value == 0.7 ? "0.7" : "0.3"));
      }
      reference.SetParam(index, step);
      EXPECT_EQ(given.Value(index), step) << "the switch holds a value between its steps";
      char text[64] = {};
      given.Dispatch(vst2::effGetParamDisplay, index, 0, text);
      EXPECT_EQ(std::string(text), step == 1.0 ? "1" : "0");

      EXPECT_TRUE(PlayAlike(given, reference)) << "the sound is not that of the step the host shows";
    }
  }
}

// ---- Bad input from the host -------------------------------------------------

// What one bad sample from the host does to an instance.
enum class BadSampleOutcome {
  kReadAsZero,  // every output is the output with 0 in the sample's place
  kRecovers,    // its block is silent, and the next blocks play as a new instance's
  kPlaysOn,     // the chain saturates it: no block is silenced
};

struct BadSample {
  const char* what;
  double value;
  bool floatPath;  // through processReplacing, else processDoubleReplacing
  int channel;     // 0 left, 1 right
  BadSampleOutcome outcome;
};

namespace bad_input {

constexpr int kBlock = 256;
constexpr int kBlocks = 4;
constexpr int kBadBlock = 1;
constexpr int kBadFrame = 100;

// Open, 48 kHz, block 256, stereo, and the given parameter values.
template <typename Host>
void Prepare(Host& host, const std::vector<std::pair<int, double>>& settings) {
  host.Open();
  host.SetRate(48000.0);
  host.SetBlockSize(kBlock);
  for (const auto& setting : settings) host.SetParam(setting.first, setting.second);
}

// One block through the float or the double callback; the outputs as doubles.
template <typename Host>
void Play(Host& host, bool floatPath, const std::vector<double>& left,
          const std::vector<double>& right, std::vector<double>& outLeft,
          std::vector<double>& outRight) {
  const size_t n = left.size();
  outLeft.assign(n, 0.0);
  outRight.assign(n, 0.0);
  if (floatPath) {
    std::vector<float> l(n), r(n), ol(n), orr(n);
    for (size_t i = 0; i < n; ++i) {
      l[i] = static_cast<float>(left[i]);
      r[i] = static_cast<float>(right[i]);
    }
    float* inputs[2] = {l.data(), r.data()};
    float* outputs[2] = {ol.data(), orr.data()};
    host.effect->processReplacing(host.effect, inputs, outputs, static_cast<int32_t>(n));
    for (size_t i = 0; i < n; ++i) {
      outLeft[i] = ol[i];
      outRight[i] = orr[i];
    }
  } else {
    std::vector<double> l = left, r = right;
    double* inputs[2] = {l.data(), r.data()};
    double* outputs[2] = {outLeft.data(), outRight.data()};
    host.effect->processDoubleReplacing(host.effect, inputs, outputs, static_cast<int32_t>(n));
  }
}

inline bool Finite(const std::vector<double>& x) {
  for (double v : x) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

inline bool Silent(const std::vector<double>& x) {
  for (double v : x) {
    if (v != 0.0) return false;
  }
  return true;
}

}  // namespace bad_input

namespace bad_input {

// One case of ExpectBadSamplesDoNotBreakTheInstance; a failed assertion ends
// this case only.
template <typename Host>
void CheckBadSample(const std::vector<std::pair<int, double>>& settings, const BadSample& c) {
  const std::vector<double> toneLeft = Tone(kBlock * kBlocks, 0.8, 196.0, 48000.0);
  const std::vector<double> toneRight = Tone(kBlock * kBlocks, 0.6, 294.0, 48000.0);
  auto block = [](const std::vector<double>& x, int b) {
    return std::vector<double>(x.begin() + b * kBlock, x.begin() + (b + 1) * kBlock);
  };
  Host bad, twin, fresh;
  Prepare(bad, settings);
  Prepare(twin, settings);
  for (int b = 0; b < kBlocks; ++b) {
    SCOPED_TRACE(testing::Message() << "block " << b);
    std::vector<double> left = block(toneLeft, b), right = block(toneRight, b);
    std::vector<double> twinLeft = left, twinRight = right;
    if (b == kBadBlock) {
      (c.channel == 0 ? left : right)[kBadFrame] = c.value;
      (c.channel == 0 ? twinLeft : twinRight)[kBadFrame] = 0.0;
    }
    std::vector<double> outL, outR, twinL, twinR;
    Play(bad, c.floatPath, left, right, outL, outR);
    Play(twin, c.floatPath, twinLeft, twinRight, twinL, twinR);
    ASSERT_TRUE(Finite(outL) && Finite(outR)) << "the output holds a sample that is not finite";
    if (c.outcome == BadSampleOutcome::kPlaysOn) {
      EXPECT_FALSE(Silent(outL)) << "a loud sample the circuit takes in silenced the block";
    } else if (c.outcome == BadSampleOutcome::kReadAsZero) {
      EXPECT_TRUE(outL == twinL && outR == twinR)
          << "the bad sample was not read as 0: the output differs from the one with 0 there";
    } else if (b == kBadBlock) {
      EXPECT_TRUE(Silent(outL) && Silent(outR)) << "the block that overflowed was not silenced";
      Prepare(fresh, settings);
    } else if (b > kBadBlock) {
      std::vector<double> freshL, freshR;
      Play(fresh, c.floatPath, left, right, freshL, freshR);
      EXPECT_TRUE(outL == freshL && outR == freshR)
          << "after the overflow the instance does not play as a new one";
      EXPECT_FALSE(Silent(outL)) << "the instance stayed silent after the overflow";
    }
  }
}

}  // namespace bad_input

// A loud stereo tone in blocks of 256 at 48 kHz, one bad sample in its second
// block: the instance reads a sample that is not finite as 0, and after an
// overflow inside the chain it silences that block and plays on as a new
// instance would.
template <typename Host>
void ExpectBadSamplesDoNotBreakTheInstance(const std::vector<std::pair<int, double>>& settings,
                                           const std::vector<BadSample>& cases) {
  for (const BadSample& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << (c.floatPath ? ", float path" : ", double path")
                                    << (c.channel == 0 ? ", left" : ", right"));
    bad_input::CheckBadSample<Host>(settings, c);
  }
}

// A rate outside 8 kHz..768 kHz in mid-stream is refused: it keeps the rate and
// triggers no reset, so the output goes on sample for sample as without it.
template <typename Host>
void ExpectRefusedRatesLeaveThePlayUnchanged(const std::vector<std::pair<int, double>>& settings) {
  using namespace bad_input;
  const double refused[] = {std::numeric_limits<float>::min(), 0.0, -48000.0,
                            std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(), 1e12, 7999.0, 768001.0};
  const std::vector<double> left = Tone(kBlock, 0.8, 196.0, 48000.0);
  const std::vector<double> right = Tone(kBlock, 0.6, 294.0, 48000.0);
  for (double rate : refused) {
    SCOPED_TRACE(testing::Message() << "rate " << rate);
    Host given, reference;
    Prepare(given, settings);
    Prepare(reference, settings);
    std::vector<double> outL, outR, refL, refR;
    Play(given, false, left, right, outL, outR);
    Play(reference, false, left, right, refL, refR);
    given.Dispatch(vst2::effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
    for (int b = 0; b < 2; ++b) {
      Play(given, false, left, right, outL, outR);
      Play(reference, false, left, right, refL, refR);
      EXPECT_TRUE(Finite(outL) && Finite(outR)) << "a refused rate broke the output";
      EXPECT_TRUE(outL == refL && outR == refR)
          << "the refused rate changed the sound (a new rate or a reset)";
    }
  }
}

// Every bad sample a host may pass on: NaN and the infinities on both paths and
// both channels, finite samples so large that they leave a state no circuit
// holds, and, for contrast, a sample ten thousand times full scale, which the
// triode stages take in their stride.
inline std::vector<BadSample> EveryBadSample() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double floatMax = std::numeric_limits<float>::max();
  std::vector<BadSample> cases;
  for (bool floatPath : {true, false}) {
    for (int channel : {0, 1}) {
      cases.push_back({"NaN", nan, floatPath, channel, BadSampleOutcome::kReadAsZero});
      cases.push_back({"+inf", inf, floatPath, channel, BadSampleOutcome::kReadAsZero});
      cases.push_back({"-inf", -inf, floatPath, channel, BadSampleOutcome::kReadAsZero});
      cases.push_back({"FLT_MAX", floatMax, floatPath, channel, BadSampleOutcome::kRecovers});
      cases.push_back({"-FLT_MAX", -floatMax, floatPath, channel, BadSampleOutcome::kRecovers});
      cases.push_back({"1e30", 1e30, floatPath, channel, BadSampleOutcome::kRecovers});
      cases.push_back({"-1e20", -1e20, floatPath, channel, BadSampleOutcome::kRecovers});
      cases.push_back({"1e4", 1e4, floatPath, channel, BadSampleOutcome::kPlaysOn});
    }
  }
  for (int channel : {0, 1}) {
    cases.push_back({"1e300", 1e300, false, channel, BadSampleOutcome::kRecovers});
    cases.push_back({"-1e300", -1e300, false, channel, BadSampleOutcome::kRecovers});
  }
  return cases;
}

// ---- Switches and the blocks they take off the path ----------------------------

// A block of the instance whose state tells whether it ran, read through the
// plug-in's probe.
template <typename Probe>
struct IdleBlock {
  const char* name;
  std::vector<unsigned char> (*bytes)(Probe&);
};
// The member m of the left chain as an IdleBlock.
#define IDLE_CHAIN_MEMBER(Probe, m) \
  IdleBlock<Probe> { #m, [](Probe& p) { return BytesOf(p.leftChain().m); } }

// A switch, the "Channel" value it is played on (-1: the switch is "Channel"),
// the blocks each of its positions takes off the path, and whether its
// positions sound different there.
template <typename Probe>
struct SwitchCase {
  const char* name;
  int param;
  int channel;
  std::vector<IdleBlock<Probe>> idleAt0, idleAt1;
  bool changesOutput = true;
};

// For each switch: each position played on a tone; the blocks off the path
// keep the state they had after the reset while the other position plays, and
// the two positions' outputs differ (or, where the switch takes no part, are
// equal sample for sample).
template <typename Host, typename Probe>
void ExpectSwitchesChangeTheOutputAndLeaveTheUnusedPathAlone(
    int channelIndex, const std::vector<SwitchCase<Probe>>& cases) {
  const std::vector<double> x = Tone(1024);
  for (const SwitchCase<Probe>& c : cases) {
    std::vector<double> out[2];
    for (int position = 0; position < 2; ++position) {
      SCOPED_TRACE(testing::Message() << c.name << " at " << position);
      Host host;
      host.Open();
      if (c.channel >= 0) host.SetParam(channelIndex, c.channel);
      host.SetParam(c.param, position);
      // First frames run the reset; take the idle blocks' state after it.
      std::vector<double> warmL, warmR;
      host.Run(std::vector<double>(4, 0.0), std::vector<double>(4, 0.0), warmL, warmR);
      const std::vector<IdleBlock<Probe>>& idle = position == 0 ? c.idleAt0 : c.idleAt1;
      Probe p = host.probe();
      std::vector<std::vector<unsigned char>> before;
      for (const IdleBlock<Probe>& m : idle) before.push_back(m.bytes(p));

      std::vector<double> outR;
      host.Run(x, x, out[position], outR);
      for (size_t i = 0; i < idle.size(); ++i) {
        EXPECT_TRUE(idle[i].bytes(p) == before[i])
            << idle[i].name << " ran while " << c.name << " was at " << position;
      }
    }
    if (c.changesOutput) {
      EXPECT_GT(MaxDifference(out[0], out[1]), 1e-5) << c.name << " did not change the output";
    } else {
      EXPECT_EQ(MaxDifference(out[0], out[1]), 0.0)
          << c.name << " changed the output where it takes no part";
    }
  }
}

// ---- The block engine against the frame-by-frame order -------------------------

// The rows run on an engine instance and on one whose blocks go through its
// probe's ReferenceProcess; outputs and the probe's DspState bytes must match.
template <typename Host>
void ExpectBlockEngineMatchesTheFrameByFrameOrder(const std::vector<frame_reference::Case>& cases) {
  frame_reference::ExpectEngineMatchesReference<Host>(
      cases,
      [](auto& p, double** inputs, double** outputs, int frames) {
        p.ReferenceProcess(inputs, outputs, frames);
      },
      [](auto& p) { return p.DspState(); });
}
