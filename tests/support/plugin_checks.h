// Checks that hold alike for every plug-in class, run on instances of a
// PluginInstance<Plug, Probe> type. The test program links
// counting_allocator.cpp.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/counting_allocator.h"
#include "tests/support/daw_session.h"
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
