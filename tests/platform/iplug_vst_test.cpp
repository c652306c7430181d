// The VST2 wrapper as a host drives it: identity, the dispatcher's answers,
// the hooks it runs (always under the instance mutex), programs, the process
// callbacks and the editor seam.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "tests/platform/test_host.h"

namespace {

// Adds a reset counter to PluginTest, which supplies effect, host, everyIndex, Open() and
// AppliedIndices(). Nothing is opened here, so each test decides for itself whether effOpen comes
// first.
class IPlugVstTest : public PluginTest {
 protected:
  // Counts the reset events recorded for this effect so far. It clears nothing, so a test that
  // wants the resets of one step has to call TestHost::ClearEvents() before that step.
  size_t Resets() { return TestHost::Events(effect, kEventReset).size(); }
};

TEST_F(IPlugVstTest, TheRecordCarriesThePluginsIdentity) {
  EXPECT_EQ(effect->magic, vst2::kEffectMagic);
  EXPECT_EQ(effect->uniqueID, kTestPluginId);
  EXPECT_EQ(effect->version, 10203) << "the version is not in the decimal form";
  EXPECT_EQ(effect->numParams, kTestParamCount);
  EXPECT_EQ(effect->numPrograms, kTestPluginPresets);
  EXPECT_EQ(effect->numInputs, 2);
  EXPECT_EQ(effect->numOutputs, 2);
  EXPECT_EQ(effect->initialDelay, 0);
  // The whole flag word is compared rather than masked, so an extra bit such as kFlagHasEditor or
  // kFlagProgramChunks fails here as surely as a missing one.
  EXPECT_EQ(effect->flags, vst2::kFlagCanReplacing | vst2::kFlagCanDoubleReplacing |
                               vst2::kFlagCanMono)
      << "\"1-1 2-2\" should give replacing, double replacing and mono-capable, nothing else";
  EXPECT_NE(effect->process, nullptr);
  EXPECT_NE(effect->processReplacing, nullptr);
  EXPECT_NE(effect->processDoubleReplacing, nullptr);
  // The count has to be exactly one: a plug-in that never asks fails, and so does one that asks
  // again for a later query.
  EXPECT_EQ(TestHost::Calls(effect, vst2::audioMasterVersion).size(), 1u)
      << "the platform did not ask the host's version once";
}

TEST_F(IPlugVstTest, TheDispatcherAnswersTheIdentityQueries) {
  EXPECT_EQ(host.Text(effect, vst2::effGetEffectName, 0, 32), "Test Gain");
  EXPECT_EQ(host.Text(effect, vst2::effGetVendorString, 0, 64), "Ostrel plugins");
  EXPECT_EQ(host.Text(effect, vst2::effGetProductString, 0, 64), "Platform test");
  struct Case {
    const char* what;
    int32_t opcode;
    const char* text;
    intptr_t answer;
  };
  // For effCanDo the sign matters: -1 is a definite no, 0 means the plug-in does not know the
  // string. The three MIDI strings must give the first and "bypass" the second, so merging the two
  // answers breaks this table.
  const Case cases[] = {
      {"vendor version in decimal form", vst2::effGetVendorVersion, nullptr, 10203},
      {"VST version 2.4", vst2::effGetVstVersion, nullptr, 2400},
      {"an effect, not an instrument", vst2::effGetPlugCategory, nullptr, vst2::kPlugCategEffect},
      {"no tail beyond the host's default", vst2::effGetTailSize, nullptr, 0},
      {"no MIDI in", vst2::effCanDo, "receiveVstMidiEvent", -1},
      {"no MIDI events in", vst2::effCanDo, "receiveVstEvents", -1},
      {"no MIDI out", vst2::effCanDo, "sendVstMidiEvent", -1},
      {"nothing known of other can-dos", vst2::effCanDo, "bypass", 0},
      {"double precision accepted", vst2::effSetProcessPrecision, nullptr, 1},
      {"an unknown opcode", 200, nullptr, 0},
      {"a bypass request, not supported", vst2::effSetBypass, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Just one opcode in the table needs a value argument. The others are sent 0, so a new row
    // whose opcode reads the value needs its own case here.
    const intptr_t value = c.opcode == vst2::effSetProcessPrecision ? vst2::kProcessPrecision64 : 0;
    // The dispatcher takes a mutable pointer, hence the const_cast on the literals. Rows without a
    // text pass null, so their opcodes must answer without touching the pointer.
    EXPECT_EQ(host.Dispatch(effect, c.opcode, 0, value, const_cast<char*>(c.text)), c.answer);
  }
  vst2::PinProperties pin{};
  // Pin indices count from zero while the labels count from one: index 1 gives "Input 2" and
  // output index 0 gives "Output 1". With two inputs, index 2 is the first one out of range and
  // answers 0.
  ASSERT_EQ(host.Dispatch(effect, vst2::effGetInputProperties, 1, 0, &pin), 1);
  EXPECT_STREQ(pin.label, "Input 2");
  EXPECT_TRUE(pin.flags & vst2::kPinIsActive);
  ASSERT_EQ(host.Dispatch(effect, vst2::effGetOutputProperties, 0, 0, &pin), 1);
  EXPECT_STREQ(pin.label, "Output 1");
  EXPECT_EQ(host.Dispatch(effect, vst2::effGetInputProperties, 2, 0, &pin), 0);
}

TEST_F(IPlugVstTest, OpenRunsTheParameterHookForEveryIndexInOrderAndNoReset) {
  // effOpen is dispatched directly because the pass it causes is what is measured. After the
  // Open() helper the events of that pass are gone, as the next test shows by finding no applied
  // indices.
  host.Dispatch(effect, vst2::effOpen);
  EXPECT_EQ(AppliedIndices(), everyIndex);
  EXPECT_EQ(Resets(), 0u) << "opening reset the DSP";
}

TEST_F(IPlugVstTest, RateBlockSizeAndSuspendResetTheDspAfterStoringTheNewValue) {
  Open();
  host.Dispatch(effect, vst2::effSetSampleRate, 0, 0, nullptr, 48000.0f);
  host.Dispatch(effect, vst2::effSetBlockSize, 0, 256);
  host.Dispatch(effect, vst2::effMainsChanged, 0, 1);
  host.Dispatch(effect, vst2::effMainsChanged, 0, 0);
  // The events come back in the order they were recorded, so index 0 belongs to the rate, 1 to the
  // block size and 2 to the suspend. Switching on adds none, which is why three and not four are
  // expected.
  const std::vector<TestPluginEvent> resets = TestHost::Events(effect, kEventReset);
  ASSERT_EQ(resets.size(), 3u) << "expected one reset each for rate, block size and suspend, "
                                  "and none for switching on";
  // Each event carries the rate and block size the plug-in saw inside its reset hook. A wrapper
  // that called the hook first and stored afterwards would still give three resets, but with the
  // old numbers in them.
  EXPECT_EQ(resets[0].value, 48000.0) << "the reset ran before the new rate was stored";
  EXPECT_EQ(resets[1].blockSize, 256) << "the reset ran before the new block size was stored";
  EXPECT_TRUE(AppliedIndices().empty()) << "a reset from the host ran the parameter hook";
}

TEST_F(IPlugVstTest, TheRateReads44100UntilSetAndRatesOutsideTheRealRangeAreIgnored) {
  Open();
  // A suspend forces a reset without changing any setting, so its event reveals the rate in force.
  // This first one shows the rate before the host has sent any.
  host.Dispatch(effect, vst2::effMainsChanged, 0, 0);
  struct Case {
    const char* what;
    float rate;
  };
  // The last rows sit next to or far beyond the limits, and the tiny ones are positive, so a plain
  // test for greater than zero would let them through. NaN fails every comparison, so a check
  // written as "refuse if below or above" would miss it.
  const Case refused[] = {
      {"zero", 0.0f},
      {"a negative rate", -48000.0f},
      {"NaN", std::numeric_limits<float>::quiet_NaN()},
      {"infinity", std::numeric_limits<float>::infinity()},
      {"the smallest normal float", std::numeric_limits<float>::min()},
      {"a subnormal float", std::numeric_limits<float>::denorm_min()},
      {"just below 8 kHz", 7999.0f},
      {"just above 768 kHz", 768001.0f},
      {"1e12", 1e12f},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    host.Dispatch(effect, vst2::effSetSampleRate, 0, 0, nullptr, c.rate);
  }
  host.Dispatch(effect, vst2::effSetBlockSize, 0, 0);
  host.Dispatch(effect, vst2::effSetBlockSize, 0, -64);
  // The second suspend reads the settings back after the nine refused rates and two refused block
  // sizes. Exactly two resets in total means that none of those eleven calls ran the hook.
  host.Dispatch(effect, vst2::effMainsChanged, 0, 0);
  const std::vector<TestPluginEvent> resets = TestHost::Events(effect, kEventReset);
  ASSERT_EQ(resets.size(), 2u) << "an invalid rate or block size reset the DSP";
  EXPECT_EQ(resets[0].value, 44100.0) << "the rate before any announcement is not 44100 Hz";
  EXPECT_EQ(resets[1].value, 44100.0) << "an invalid rate replaced the old one";
  // No valid block size has been sent in this test, so the value is still 0. Had -64 been stored,
  // it would show here.
  EXPECT_EQ(resets[1].blockSize, 0) << "an invalid block size was stored";

  // Every rate an interface runs at is taken, the ends of the range included.
  for (float rate : {8000.0f, 11025.0f, 22050.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f,
                     176400.0f, 192000.0f, 352800.0f, 384000.0f, 705600.0f, 768000.0f}) {
    SCOPED_TRACE(rate);
    // Clearing inside the loop leaves just the event of this rate, so the count of one applies to
    // a single call.
    TestHost::ClearEvents();
    host.Dispatch(effect, vst2::effSetSampleRate, 0, 0, nullptr, rate);
    const std::vector<TestPluginEvent> taken = TestHost::Events(effect, kEventReset);
    ASSERT_EQ(taken.size(), 1u) << "a real rate was refused";
    // Exact equality is possible because these rates are whole numbers that a float holds without
    // rounding.
    EXPECT_EQ(taken[0].value, static_cast<double>(rate));
  }
}

TEST_F(IPlugVstTest, AProgramChangeLoadsTheProgramRunsTheFullPassAndKeepsEditsOfTheOldOne) {
  Open();
  // This edits the current program, number 0, and is never saved explicitly. Leaving the program
  // has to store it, or the return to program 0 further down would not find 0.4.
  SetParameter(effect, kParamGain, 0.4f);
  TestHost::ClearEvents();
  EXPECT_EQ(host.Dispatch(effect, vst2::effSetProgram, 0, 1), 1);
  EXPECT_EQ(host.Dispatch(effect, vst2::effGetProgram), 1);
  EXPECT_EQ(AppliedIndices(), everyIndex);
  EXPECT_EQ(Resets(), 0u) << "a program change reset the DSP";
  // The program "Half" holds a real Gain of 0.5; on the range 0..2 that reads back as 0.5 / 2 =
  // 0.25.
  EXPECT_FLOAT_EQ(GetParameter(effect, kParamGain), 0.25f) << "program \"Half\" did not load";

  host.Dispatch(effect, vst2::effSetProgram, 0, 0);
  EXPECT_FLOAT_EQ(GetParameter(effect, kParamGain), 0.4f)
      << "the edit made in the first program was lost by switching away and back";

  // Hosts that restore a project through the parameter calls may select the
  // current program afterwards; the restored values must survive that.
  SetParameter(effect, kParamTrim, 0.75f);
  host.Dispatch(effect, vst2::effSetProgram, 0, 0);
  EXPECT_FLOAT_EQ(GetParameter(effect, kParamTrim), 0.75f)
      << "selecting the current program threw away the values the host had restored";

  TestHost::ClearEvents();
  // The middle value is the first index past the last program, the case an off-by-one in the range
  // check would let through.
  for (intptr_t program : {intptr_t{-1}, intptr_t{kTestPluginPresets}, intptr_t{1000}}) {
    EXPECT_EQ(host.Dispatch(effect, vst2::effSetProgram, 0, program), 0);
  }
  EXPECT_EQ(host.Dispatch(effect, vst2::effGetProgram), 0);
  EXPECT_TRUE(AppliedIndices().empty()) << "a program outside the range was loaded";
}

TEST_F(IPlugVstTest, ProgramNamesAreReadAndWrittenWithinTheirLimit) {
  EXPECT_EQ(host.Text(effect, vst2::effGetProgramName, 0, 24), "Unity");
  EXPECT_EQ(host.Dispatch(effect, vst2::effSetProgramName, 0, 0,
                          const_cast<char*>("A program name far longer than the limit")),
            1);
  // The limit is 24 bytes with the terminator, so 23 characters remain: "A program name far long"
  // is exactly that many.
  EXPECT_EQ(host.Text(effect, vst2::effGetProgramName, 0, 24), "A program name far long");
  EXPECT_EQ(host.ProgramName(effect, 0), "A program name far long");
  // Renaming acts on the current program, so its neighbours have to keep their names.
  EXPECT_EQ(host.ProgramName(effect, 2), "Empty");
  char buffer[64] = "untouched";
  // Index 3 is one past the last of the three programs. The null name on the next line is refused
  // with the same answer of 0.
  EXPECT_EQ(host.Dispatch(effect, vst2::effGetProgramNameIndexed, 3, 0, buffer), 0);
  EXPECT_EQ(host.Dispatch(effect, vst2::effSetProgramName, 0, 0, nullptr), 0);
}

// Process callbacks: gain 0.5 is exact in float and double, so every path
// gives the same samples.
class ProcessTest : public IPlugVstTest {
 protected:
  static constexpr int kFrames = 300;
  void SetUp() override {
    IPlugVstTest::SetUp();
    host.Dispatch(effect, vst2::effOpen);
    host.Dispatch(effect, vst2::effSetSampleRate, 0, 0, nullptr, 48000.0f);
    host.Dispatch(effect, vst2::effSetBlockSize, 0, kFrames);
    host.Dispatch(effect, vst2::effMainsChanged, 0, 1);
    // The normalized 0.25 is a real gain of 0.5 on the range 0..2, which is the factor Expected()
    // uses. Change one and the other has to follow.
    SetParameter(effect, kParamGain, 0.25f);
    for (int c = 0; c < 2; ++c) {
      floatIn[c].resize(kFrames);
      doubleIn[c].resize(kFrames);
      for (int i = 0; i < kFrames; ++i) {
        // The channels differ in phase and in level, so swapped or duplicated channels cannot pass
        // for correct output.
        doubleIn[c][i] = std::sin(0.05 * i + c) * (c ? 0.5 : 1.0);
        floatIn[c][i] = static_cast<float>(doubleIn[c][i]);
      }
    }
  }
  // Halving a binary floating-point number of this size lowers its exponent and leaves the digits
  // alone. That is why the tests can compare with == instead of a tolerance.
  static double Expected(double input) { return input * 0.5; }
  std::vector<float> floatIn[2];
  std::vector<double> doubleIn[2];
};

TEST_F(ProcessTest, FloatDoubleAndAccumulatingProcessGiveTheSameSamples) {
  std::vector<float> replaced[2], accumulated[2];
  std::vector<double> doubled[2];
  for (int c = 0; c < 2; ++c) {
    // The buffers to be replaced start at 99, a value the input cannot produce, so a frame left
    // unwritten or added to is noticed. The accumulating buffer starts at 1, so a replaced frame
    // lacks that 1.
    replaced[c].assign(kFrames, 99.0f);
    accumulated[c].assign(kFrames, 1.0f);
    doubled[c].assign(kFrames, 99.0);
  }
  float* in[2] = {floatIn[0].data(), floatIn[1].data()};
  float* out[2] = {replaced[0].data(), replaced[1].data()};
  float* sum[2] = {accumulated[0].data(), accumulated[1].data()};
  double* din[2] = {doubleIn[0].data(), doubleIn[1].data()};
  double* dout[2] = {doubled[0].data(), doubled[1].data()};
  effect->processReplacing(effect, in, out, kFrames);
  effect->process(effect, in, sum, kFrames);
  effect->processDoubleReplacing(effect, din, dout, kFrames);
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < kFrames; ++i) {
      ASSERT_EQ(replaced[c][i], static_cast<float>(Expected(floatIn[c][i])))
          << "float replacing differs at channel " << c << " frame " << i;
      ASSERT_EQ(accumulated[c][i], 1.0f + static_cast<float>(Expected(floatIn[c][i])))
          << "the accumulating process did not add to the outputs at channel " << c << " frame "
          << i;
      ASSERT_EQ(doubled[c][i], Expected(doubleIn[c][i]))
          << "double replacing differs at channel " << c << " frame " << i;
      // Rounding to float and halving can be done in either order with the same result, so the
      // double path rounded to float must match the float path exactly.
      ASSERT_EQ(static_cast<float>(doubled[c][i]), replaced[c][i]);
    }
  }
}

TEST_F(ProcessTest, InPlaceBuffersGiveTheSameSamplesAsSeparateOnes) {
  std::vector<float> floatBuffers[2] = {floatIn[0], floatIn[1]};
  std::vector<double> doubleBuffers[2] = {doubleIn[0], doubleIn[1]};
  float* f[2] = {floatBuffers[0].data(), floatBuffers[1].data()};
  double* d[2] = {doubleBuffers[0].data(), doubleBuffers[1].data()};
  // The same pointer array is passed as input and output. The buffers are copies, so floatIn and
  // doubleIn keep the original samples to compare with after processing has overwritten its own
  // input.
  effect->processReplacing(effect, f, f, kFrames);
  effect->processDoubleReplacing(effect, d, d, kFrames);
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < kFrames; ++i) {
      ASSERT_EQ(floatBuffers[c][i], static_cast<float>(Expected(floatIn[c][i])))
          << "in-place float processing differs at channel " << c << " frame " << i;
      ASSERT_EQ(doubleBuffers[c][i], Expected(doubleIn[c][i]))
          << "in-place double processing differs at channel " << c << " frame " << i;
    }
  }
}

TEST_F(ProcessTest, ABlockLongerThanAnnouncedIsProcessedInPiecesWithoutAllocating) {
  // 10000 frames: two full pieces of 4096 and a remainder of 1808, so both the cut and the short
  // last piece are exercised.
  constexpr int kLong = 4096 * 2 + 1808;
  host.Dispatch(effect, vst2::effSetBlockSize, 0, 4096);
  std::vector<float> in(kLong), out(kLong, 99.0f);
  std::vector<double> din(kLong), dout(kLong, 99.0);
  // The ramp repeats every 200 frames, which does not divide 4096. Frame 4096 is step 96 of the
  // ramp, or -0.04, while frame 0 is -1, so a second piece that started reading at the beginning
  // again would give wrong samples.
  for (int i = 0; i < kLong; ++i) din[i] = in[i] = static_cast<float>((i % 200) / 100.0 - 1.0);
  float* fin[2] = {in.data(), in.data()};
  float* fout[2] = {out.data(), nullptr};
  double* dins[2] = {din.data(), nullptr};
  double* douts[2] = {dout.data(), nullptr};
  TestHost::ClearEvents();
  effect->processReplacing(effect, fin, fout, kLong);
  effect->processDoubleReplacing(effect, dins, douts, kLong);
  // The float path runs again after the double one, so a switch of precision and back is covered
  // by the allocation check below.
  effect->processReplacing(effect, fin, fout, kLong);
  for (int i = 0; i < kLong; ++i) {
    ASSERT_EQ(out[i], static_cast<float>(Expected(in[i]))) << "frame " << i << " of a long block";
    ASSERT_EQ(dout[i], Expected(din[i])) << "frame " << i << " of a long double block";
  }
  const std::vector<TestPluginEvent> blocks = TestHost::Events(effect, kEventProcess);
  std::vector<int32_t> pieces;
  // For process events the index field holds the number of frames in the piece. Three calls of
  // three pieces give nine entries.
  for (const TestPluginEvent& block : blocks) pieces.push_back(block.index);
  const std::vector<int32_t> expected{4096, 4096, 1808, 4096, 4096, 1808, 4096, 4096, 1808};
  EXPECT_EQ(pieces, expected) << "the long blocks were not cut into pieces of the buffers' size";
  for (const TestPluginEvent& block : blocks) {
    // The allocation count recorded with the first piece has to stand unchanged in the eight that
    // follow, across the calls and the change of sample type.
    EXPECT_EQ(block.allocations, blocks.front().allocations)
        << "memory was allocated on the process path";
  }
}

TEST_F(ProcessTest, NullChannelsFromTheHostReadAsSilenceAndAreSkippedOnOutput) {
  std::vector<float> right(kFrames, 99.0f);
  std::vector<double> dright(kFrames, 99.0);
  float* in[2] = {floatIn[0].data(), nullptr};
  float* out[2] = {nullptr, right.data()};
  double* din[2] = {nullptr, doubleIn[1].data()};
  double* dout[2] = {nullptr, dright.data()};
  effect->processReplacing(effect, in, out, kFrames);
  effect->processDoubleReplacing(effect, din, dout, kFrames);
  for (int i = 0; i < kFrames; ++i) {
    // The buffer was filled with 99, so a 0 proves that silence was written and that the channel
    // was not just left alone.
    ASSERT_EQ(right[i], 0.0f) << "a missing right input did not read as silence";
    // Here the left input is the missing one; the right channel must still get its own signal and
    // not the silence of its neighbour.
    ASSERT_EQ(dright[i], Expected(doubleIn[1][i]));
  }
  // Null channel arrays, not just null entries in them. There is no output to inspect, so getting
  // through these three calls without a crash is the test.
  effect->processReplacing(effect, nullptr, nullptr, kFrames);
  effect->process(effect, nullptr, nullptr, kFrames);
  effect->processDoubleReplacing(effect, nullptr, nullptr, kFrames);
  TestHost::ClearEvents();
  for (int32_t frames : {0, -1, -100000}) {
    effect->processReplacing(effect, in, out, frames);
    effect->processDoubleReplacing(effect, din, dout, frames);
  }
  EXPECT_TRUE(TestHost::Events(effect, kEventProcess).empty())
      << "a block of no frames reached the audio hook";
}

// Each thread touches its own effect and its own element of correct, and the results are read
// after both joins, so the test adds no data race of its own.
TEST(IPlugVstThreads, TwoInstancesOnTwoThreadsProcessIndependently) {
  TestHost host(TestHost::PluginPath());
  vst2::Effect* effects[2] = {host.Create(), host.Create()};
  ASSERT_NE(effects[0], nullptr);
  ASSERT_NE(effects[1], nullptr);
  bool correct[2] = {false, false};
  auto run = [&](int which) {
    vst2::Effect* effect = effects[which];
    effect->dispatcher(effect, vst2::effOpen, 0, 0, nullptr, 0);
    effect->dispatcher(effect, vst2::effSetBlockSize, 0, 64, nullptr, 0);
    const float gain = which == 0 ? 0.25f : 0.75f;  // 0.5 and 1.5
    std::vector<float> in(64, 0.5f), out(64);
    float* ins[2] = {in.data(), in.data()};
    // Both output channels share one buffer. That does no harm because both inputs are the same
    // too, so either channel writes the same samples.
    float* outs[2] = {out.data(), out.data()};
    correct[which] = true;
    for (int block = 0; block < 2000; ++block) {
      effect->setParameter(effect, kParamGain, gain);
      effect->processReplacing(effect, ins, outs, 64);
      // The real gain is 2 * gain, so the first thread expects 0.5 * 0.5 = 0.25 and the second 0.5
      // * 1.5 = 0.75. These values are exact in float, and the last frame shows the block was
      // processed to its end.
      correct[which] = correct[which] && out[63] == 0.5f * 2.0f * gain;
    }
  };
  std::thread first(run, 0), second(run, 1);
  first.join();
  second.join();
  EXPECT_TRUE(correct[0]) << "the first instance's output carried the other's gain";
  EXPECT_TRUE(correct[1]) << "the second instance's output carried the other's gain";
  EXPECT_EQ(TestHost::HooksWithoutMutex(), 0);
}

TEST(IPlugVstThreads, AHostThreadAndTheAudioThreadNeverOverlapInTheHooks) {
  TestHost host(TestHost::PluginPath());
  vst2::Effect* effect = host.Create();
  ASSERT_NE(effect, nullptr);
  effect->dispatcher(effect, vst2::effOpen, 0, 0, nullptr, 0);
  std::atomic<bool> stop{false};
  // Keeps processing until stop is set. The lambda captures by reference, so the thread must be
  // joined before effect and stop leave scope.
  std::thread audio([&] {
    std::vector<double> in(32, 1.0), out(32);
    double* ins[2] = {in.data(), in.data()};
    double* outs[2] = {out.data(), out.data()};
    while (!stop) effect->processDoubleReplacing(effect, ins, outs, 32);
  });
  // Each round reaches the instance by three routes: a parameter change, a suspend that resets,
  // and a program selection. The program alternates between 0 and 1, so from the second round on
  // it is a real change with a full parameter pass.
  for (int i = 0; i < 500; ++i) {
    effect->setParameter(effect, kParamTrim, (i % 10) / 10.0f);
    effect->dispatcher(effect, vst2::effMainsChanged, 0, 0, nullptr, 0);
    effect->dispatcher(effect, vst2::effSetProgram, 0, i % 2, nullptr, 0);
  }
  stop = true;
  audio.join();
  EXPECT_EQ(TestHost::HooksWithoutMutex(), 0)
      << "a hook ran on one thread while the other could enter the instance";
}

// The editor seam, with the test plug-in's window-less editor.
class EditorSeamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    effect = host.Create();
    ASSERT_NE(effect, nullptr);
  }
  TestHost host{TestHost::EditorPluginPath()};
  vst2::Effect* effect = nullptr;
};

TEST_F(IPlugVstTest, WithoutAnEditorTheEditorOpcodesAnswerNothing) {
  EXPECT_FALSE(effect->flags & vst2::kFlagHasEditor);
  vst2::Rect* rect = nullptr;
  int window = 0;
  EXPECT_EQ(host.Dispatch(effect, vst2::effEditGetRect, 0, 0, &rect), 0);
  // The pointer started as null, so this shows that the refused call did not write a rectangle
  // either.
  EXPECT_EQ(rect, nullptr);
  EXPECT_EQ(host.Dispatch(effect, vst2::effEditOpen, 0, 0, &window), 0);
  EXPECT_EQ(host.Dispatch(effect, vst2::effEditIdle), 0);
  EXPECT_EQ(host.Dispatch(effect, vst2::effEditClose), 0);
}

TEST_F(EditorSeamTest, AnAttachedEditorIsAnnouncedSizedAndGivenTheParameterValues) {
  EXPECT_TRUE(effect->flags & vst2::kFlagHasEditor) << "the record does not show the editor";
  const std::vector<TestPluginEvent> attached = TestHost::Events(effect, kEventEditorPush);
  ASSERT_EQ(attached.size(), static_cast<size_t>(kTestParamCount))
      << "attaching did not give every parameter's value to the controls";
  // The vector is indexed by parameter, which relies on one push per parameter in index order. The
  // values are normalized: 0.5 of Gain's 0..2 is a real 1, and 0.5 of Steps' 0..4 is 2.
  EXPECT_DOUBLE_EQ(attached[kParamGain].value, 0.5);
  EXPECT_DOUBLE_EQ(attached[kParamSteps].value, 0.5);

  vst2::Rect* rect = nullptr;
  ASSERT_EQ(host.Dispatch(effect, vst2::effEditGetRect, 0, 0, &rect), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->right - rect->left, 320);
  EXPECT_EQ(rect->bottom - rect->top, 200);
  // The address of this integer serves as a non-null parent handle. The null parent that follows
  // must be refused with 0.
  int window = 0;
  EXPECT_EQ(host.Dispatch(effect, vst2::effEditOpen, 0, 0, &window), 1);
  EXPECT_EQ(host.Dispatch(effect, vst2::effEditOpen, 0, 0, nullptr), 0);
  EXPECT_EQ(host.Dispatch(effect, vst2::effEditClose), 1);
}

TEST_F(EditorSeamTest, HostChangesProgramsAndLoadsReachTheControls) {
  host.Dispatch(effect, vst2::effOpen);
  TestHost::ClearEvents();
  SetParameter(effect, kParamSteps, 0.6f);
  std::vector<TestPluginEvent> pushed = TestHost::Events(effect, kEventEditorPush);
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_EQ(pushed[0].index, kParamSteps);
  // 0.6 * 4 = 2.4 rounds to step 2, and 2 / 4 = 0.5 goes to the controls, so they show what the
  // DSP uses.
  EXPECT_DOUBLE_EQ(pushed[0].value, 0.5) << "the controls got the host's value, not the rounded one";

  TestHost::ClearEvents();
  host.Dispatch(effect, vst2::effSetProgram, 0, 1);
  EXPECT_EQ(TestHost::Events(effect, kEventEditorPush).size(), static_cast<size_t>(kTestParamCount));
  EXPECT_EQ(TestHost::HooksWithoutMutex(), 0);
}

TEST_F(EditorSeamTest, AnEditorChangeSetsTheParameterRunsTheHookAndTellsTheHost) {
  host.Dispatch(effect, vst2::effOpen);
  // Drops the full pass caused by effOpen, so that the single parameter event counted below can
  // come from the editor's change alone.
  TestHost::ClearEvents();
  host.Dispatch(effect, vst2::effEditIdle);  // the test editor drags Gain to 0.75 here
  EXPECT_FLOAT_EQ(GetParameter(effect, kParamGain), 0.75f);
  const std::vector<TestPluginEvent> applied = TestHost::Events(effect, kEventParamChange);
  ASSERT_EQ(applied.size(), 1u);
  // The hook sees the real value, 0.75 * 2 = 1.5, while the host is told the normalized 0.75.
  EXPECT_DOUBLE_EQ(applied[0].value, 1.5);
  const std::vector<HostCall> automate = TestHost::Calls(effect, vst2::audioMasterAutomate);
  ASSERT_EQ(automate.size(), 1u) << "the host was not told of the change";
  EXPECT_EQ(automate[0].index, kParamGain);
  EXPECT_FLOAT_EQ(automate[0].opt, 0.75f);
  EXPECT_EQ(TestHost::Calls(effect, vst2::audioMasterBeginEdit).size(), 1u);
  EXPECT_EQ(TestHost::Calls(effect, vst2::audioMasterEndEdit).size(), 1u);
  EXPECT_EQ(TestHost::HooksWithoutMutex(), 0);
}

}  // namespace
