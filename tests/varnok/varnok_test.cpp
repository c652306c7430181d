// The Varnok class as a host drives it through the effect record of an
// instance built by the platform's creation machinery, with direct looks at
// the derived fields and DSP state where the record cannot show them.
#include "Varnok/varnok.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

#include "platform/plugin_entry.h"
#include "tests/support/frame_reference.h"
#include "tests/support/plugin_checks.h"

using namespace varnok;

// ---- Direct access to the instance's fields ---------------------------------

struct VarnokProbe {
  explicit VarnokProbe(Varnok& plug) : v(plug) {}
  Varnok& v;

#define VARNOK_FIELD(name) \
  auto& name() { return v.name; }
  VARNOK_FIELD(oversampling)
  VARNOK_FIELD(resetPending)
  VARNOK_FIELD(stereo)
  VARNOK_FIELD(samplePeriod)
  VARNOK_FIELD(processingRate)
  VARNOK_FIELD(driveA)
  VARNOK_FIELD(driveB)
  VARNOK_FIELD(sqrtTwoGainA)
  VARNOK_FIELD(inputGain)
  VARNOK_FIELD(gainA)
  VARNOK_FIELD(invGainA)
  VARNOK_FIELD(contourLevelA)
  VARNOK_FIELD(contourLevelB)
  VARNOK_FIELD(outputGain)
  VARNOK_FIELD(hostRate)
  VARNOK_FIELD(channel)
  VARNOK_FIELD(rhythmLead)
  VARNOK_FIELD(cleanCrunch)
  VARNOK_FIELD(openFocusA)
  VARNOK_FIELD(bottomA)
  VARNOK_FIELD(brightA)
  VARNOK_FIELD(openFocusB)
  VARNOK_FIELD(bottomB)
  VARNOK_FIELD(brightB)
  VARNOK_FIELD(trim)
  VARNOK_FIELD(leftChain)
  VARNOK_FIELD(rightChain)
  auto& leftUp2x() { return v.engine.cascades[0].up2x; }
  auto& leftUp4x() { return v.engine.cascades[0].up4x; }
  auto& leftUp8x() { return v.engine.cascades[0].up8x; }
  auto& leftDown2x() { return v.engine.cascades[0].down2x; }
  auto& leftDown4x() { return v.engine.cascades[0].down4x; }
  auto& leftDown8x() { return v.engine.cascades[0].down8x; }
  auto& rightUp2x() { return v.engine.cascades[1].up2x; }
  auto& rightDown2x() { return v.engine.cascades[1].down2x; }
#undef VARNOK_FIELD

  void ProcessChainPair(AmpChain& chain, double& x0, double& x1) {
    v.ProcessChainPair(chain, x0, x1);
  }
  // The inner stages' whole state, as bytes.
  std::vector<unsigned char> InnerStages() {
    std::vector<unsigned char> bytes;
    const ampdsp::ResamplerCascade& left = v.engine.cascades[0];
    Append(bytes, left.up4x);
    Append(bytes, left.up8x);
    Append(bytes, left.down4x);
    Append(bytes, left.down8x);
    return bytes;
  }
  std::vector<unsigned char> AllResamplerStages() {
    std::vector<unsigned char> bytes;
    for (const ampdsp::ResamplerCascade& cascade : v.engine.cascades) Append(bytes, cascade);
    return bytes;
  }
  // One block through the frame-by-frame reference order instead of the engine.
  void ReferenceProcess(double** inputs, double** outputs, int frames) {
    frame_reference::ProcessAudio(
        {v.samplePeriod, v.inputGain, v.stereo, v.oversampling, v.engine.cascades}, inputs,
        outputs, frames,
        [&] {
          if (v.resetPending == 1) v.ResetDsp();
        },
        [&](int side, double& x0, double& x1) {
          v.ProcessChainPair(side == 0 ? v.leftChain : v.rightChain, x0, x1);
        },
        [&](double y) { return y * v.outputGain; }, [&] { return v.DspStateIsSound(); },
        [&] {
          v.SetUpDsp();
          v.resetPending = 1;
        });
  }
  // Both chains and both cascades, as bytes.
  std::vector<unsigned char> DspState() {
    std::vector<unsigned char> bytes = AllResamplerStages();
    Append(bytes, v.leftChain);
    Append(bytes, v.rightChain);
    return bytes;
  }
  template <typename T>
  static void Append(std::vector<unsigned char>& bytes, const T& block) {
    AppendBytes(bytes, block);
  }
};

namespace {

using Host = PluginInstance<Varnok, VarnokProbe>;

// ---- Parameters -------------------------------------------------------------

TEST(VarnokParameters, HostSeesTheTwentyThreeParametersWithTheirDefaults) {
  Host host;
  ASSERT_NE(host.effect, nullptr);
  host.Open();
  ExpectParameterList(host, {
                                {kInput, "Input", 1.0, 0.5, "1.000"},
                                {kChannel, "Channel", 0, 0, "0"},
                                {kCleanCrunch, "Clean/Crunch", 0, 0, "0"},
                                {kRhythmLead, "Rhythm/Lead", 0, 0, "0"},
                                {kDriveA, "Drive A", 0.5, 0.5, "0.500"},
                                {kLowA, "Low A", 0.5, 0.5, "0.500"},
                                {kMidA, "Mid A", 0.5, 0.5, "0.500"},
                                {kHighA, "High A", 0.5, 0.5, "0.500"},
                                {kContourA, "Contour A", 0.5, 0.5, "0.500"},
                                {kOpenFocusA, "Open/Focus A", 0, 0, "0"},
                                {kBottomA, "Bottom A", 0, 0, "0"},
                                {kBrightA, "Bright A", 0, 0, "0"},
                                {kDriveB, "Drive B", 0.5, 0.5, "0.500"},
                                {kLowB, "Low B", 0.5, 0.5, "0.500"},
                                {kMidB, "Mid B", 0.5, 0.5, "0.500"},
                                {kHighB, "High B", 0.5, 0.5, "0.500"},
                                {kContourB, "Contour B", 0.5, 0.5, "0.500"},
                                {kOpenFocusB, "Open/Focus B", 0, 0, "0"},
                                {kBottomB, "Bottom B", 0, 0, "0"},
                                {kBrightB, "Bright B", 0, 0, "0"},
                                {kOutput, "Output", 0.5, 0.5, "0.500"},
                                {kOversampling, "Oversampling", 0, 0, "0"},
                                {kMonoStereo, "Mono/Stereo", 0, 0, "0"},
                            });
}

// The opening pass derives every field from the defaults; the factor follows
// the rate the platform holds at the time of the pass.
TEST(VarnokParameters, OpeningPassDerivesTheFieldsFromTheDefaults) {
  struct Case {
    double rate;
    int factor;
  };
  const Case cases[] = {{44100.0, 4}, {48000.0, 4}, {88200.0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    Host host;
    host.SetRate(c.rate);
    host.Open();
    VarnokProbe p = host.probe();
    EXPECT_NEAR(p.driveA(), 0.295166875, 1e-12);
    EXPECT_NEAR(p.driveB(), 0.295166875, 1e-12);
    EXPECT_NEAR(p.gainA(), 0.1658847056, 1e-10);
    EXPECT_NEAR(p.invGainA(), 6.0279199, 1e-7);
    EXPECT_NEAR(p.sqrtTwoGainA(), 0.57599428, 1e-8);
    EXPECT_NEAR(p.contourLevelA(), 1.010475, 1e-12);
    EXPECT_NEAR(p.contourLevelB(), 1.010475, 1e-12);
    EXPECT_EQ(p.outputGain(), 0.5);
    EXPECT_EQ(p.inputGain(), 0.5) << "clean mode (the default) halves the input gain";
    EXPECT_EQ(p.channel() + p.rhythmLead() + p.cleanCrunch() + p.openFocusA() + p.bottomA() +
                  p.brightA() + p.openFocusB() + p.bottomB() + p.brightB(),
              0);
    EXPECT_EQ(p.stereo(), 0);
    EXPECT_EQ(p.oversampling(), c.factor);
    EXPECT_EQ(p.resetPending(), 1) << "the opening pass must leave a reset pending";
    EXPECT_EQ(p.trim(), 0.005);
  }
}

TEST(VarnokParameters, DriveTaperAndChannelAGains) {
  struct Case {
    double drive;
    double driveA, gainA, invGainA, sqrtTwoGainA;
  };
  const Case cases[] = {
      {0.0, 0.086128, 0.054084291, 18.486239, 0.32888992},
      {1.0, 0.996495, 0.62143768, 1.6091459, 1.1148432},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drive);
    Host host;
    host.Open();
    host.SetParam(kDriveA, c.drive);
    VarnokProbe p = host.probe();
    EXPECT_NEAR(p.driveA(), c.driveA, 1e-12);
    EXPECT_NEAR(p.gainA(), c.gainA, 1e-8);
    EXPECT_NEAR(p.invGainA(), c.invGainA, 1e-6);
    EXPECT_NEAR(p.sqrtTwoGainA(), c.sqrtTwoGainA, 1e-7);

    const double gainA = p.gainA(), invGainA = p.invGainA(), sqrtTwoGainA = p.sqrtTwoGainA();
    host.SetParam(kDriveB, c.drive);
    EXPECT_NEAR(p.driveB(), c.driveA, 1e-12);
    EXPECT_EQ(p.gainA(), gainA) << "a change of Drive B touched channel A's gains";
    EXPECT_EQ(p.invGainA(), invGainA);
    EXPECT_EQ(p.sqrtTwoGainA(), sqrtTwoGainA);
  }
}

TEST(VarnokParameters, ContourLevel) {
  struct Case {
    double contour, level;
  };
  const Case cases[] = {{0.0, 0.5225}, {1.0, 1.4446}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contour);
    Host host;
    host.Open();
    host.SetParam(kContourA, c.contour);
    host.SetParam(kContourB, c.contour);
    EXPECT_NEAR(host.probe().contourLevelA(), c.level, 1e-12);
    EXPECT_NEAR(host.probe().contourLevelB(), c.level, 1e-12);
  }
}

// The factor doubles below 60000 Hz, judged by the rate the platform holds;
// every reset takes the factor and the rate afresh.
TEST(VarnokParameters, OversamplingFactorFollowsTheSwitchAndTheHostRate) {
  struct Case {
    double rate;
    double value;
    int factor;
  };
  const Case cases[] = {
      {44100.0, 0, 4}, {44100.0, 1, 8}, {59999.0, 1, 8}, {59999.0, 0, 4},
      {60000.0, 1, 4}, {60000.0, 0, 2}, {96000.0, 0, 2}, {192000.0, 1, 4},
  };
  std::vector<double> in(1, 0.0), right(1, 0.0), outL(1), outR(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, Oversampling " << c.value);
    Host host;
    host.SetRate(c.rate);
    host.Open();
    host.SetParam(kOversampling, c.value);
    VarnokProbe p = host.probe();
    EXPECT_EQ(p.oversampling(), c.factor);
    EXPECT_EQ(p.resetPending(), 1);
    host.Process(in, right, outL, outR, 1);
    EXPECT_EQ(p.resetPending(), 0);
    EXPECT_EQ(p.hostRate(), c.rate);
    EXPECT_EQ(p.samplePeriod(), 1.0 / (c.factor * c.rate));
    EXPECT_EQ(p.processingRate(), 1.0 / p.samplePeriod());
  }
  // A rate change alone picks up the new factor at its reset.
  Host host;
  host.Open();
  host.SetRate(96000.0);
  EXPECT_EQ(host.probe().oversampling(), 2);
  EXPECT_EQ(host.probe().samplePeriod(), 1.0 / (2 * 96000.0));
  EXPECT_EQ(host.probe().resetPending(), 0);
}

// A switch value between the steps, from host text or a stored state, is
// rounded to the nearest step, so that the display and the sound agree.
TEST(VarnokParameters, SwitchValuesBetweenStepsRoundToTheNearestStep) {
  ExpectSwitchValuesBetweenStepsRoundToTheNearestStep<Host>(
      {kChannel, kCleanCrunch, kRhythmLead, kOpenFocusA, kBottomA, kBrightA,
       kOpenFocusB, kBottomB, kBrightB, kOversampling, kMonoStereo});
}

// Clean mode halves "Input" from the current values of "Input" and
// "Clean/Crunch", never in place, and leaves "Drive A" unscaled: the order and
// number of changes do not matter, and a full pass over the same values gives
// the same fields.
TEST(VarnokParameters, CleanModeDoesNotDependOnTheOrderOfChanges) {
  struct Change {
    int index;
    double value;
  };
  struct Case {
    const char* name;
    std::vector<Change> changes;
    double input, drive, crunch;  // the values the changes end on (normalized)
  };
  const Case cases[] = {
      {"input, drive, clean", {{kInput, 0.4}, {kDriveA, 0.7}, {kCleanCrunch, 0}}, 0.4, 0.7, 0},
      {"clean clicked twice before drive and input",
       {{kCleanCrunch, 0}, {kCleanCrunch, 0}, {kDriveA, 0.7}, {kInput, 0.4}},
       0.4, 0.7, 0},
      {"clean, crunch, clean, clean after the knobs",
       {{kDriveA, 0.7}, {kInput, 0.4}, {kCleanCrunch, 0}, {kCleanCrunch, 1}, {kCleanCrunch, 0},
        {kCleanCrunch, 0}},
       0.4, 0.7, 0},
      {"many clean clicks, then crunch",
       {{kCleanCrunch, 0}, {kCleanCrunch, 0}, {kCleanCrunch, 0}, {kInput, 0.4}, {kDriveA, 0.7},
        {kCleanCrunch, 0}, {kCleanCrunch, 1}},
       0.4, 0.7, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host changed;
    changed.Open();
    for (const Change& change : c.changes) changed.SetParam(change.index, change.value);

    // The same values taken by one full pass (the pass on open).
    Host passed;
    passed.SetParam(kInput, c.input);
    passed.SetParam(kDriveA, c.drive);
    passed.SetParam(kCleanCrunch, c.crunch);
    passed.Open();

    VarnokProbe a = changed.probe(), b = passed.probe();
    const double input = changed.Value(kInput);
    EXPECT_EQ(a.inputGain(), c.crunch < 0.5 ? input * 0.5 : input);
    EXPECT_EQ(a.inputGain(), b.inputGain());
    EXPECT_EQ(a.driveA(), b.driveA()) << "clean mode scaled the drive of channel A";
    EXPECT_EQ(a.gainA(), b.gainA());
    EXPECT_EQ(a.invGainA(), b.invGainA());
    EXPECT_EQ(a.sqrtTwoGainA(), b.sqrtTwoGainA());
  }
}

// ---- Deferred reset ---------------------------------------------------------

TEST(VarnokReset, EveryOversamplingCallRaisesAResetTheNextFrameServes) {
  Host host;
  host.Open();
  VarnokProbe p = host.probe();
  std::vector<double> in(4, 0.1), right(4, 0.1), outL(4), outR(4);
  host.Process(in, right, outL, outR, 4);
  ASSERT_EQ(p.resetPending(), 0);

  host.SetParam(kOversampling, 0.0);  // the value it already has
  EXPECT_EQ(p.resetPending(), 1) << "setting the same factor must still request a reset";
  EXPECT_EQ(p.oversampling(), 4);

  host.Process(in, right, outL, outR, 0);
  EXPECT_EQ(p.resetPending(), 1) << "a block of zero frames served the pending reset";
  {
    ScopedLock lock(host.plug->Mutex());
    double* inputs[2] = {in.data(), right.data()};
    double* outputs[2] = {outL.data(), outR.data()};
    outL[0] = 123.0;
    host.plug->ProcessAudio(inputs, outputs, -5);
    EXPECT_EQ(p.resetPending(), 1) << "a negative frame count served the pending reset";
    EXPECT_EQ(outL[0], 123.0) << "a negative frame count wrote output";
  }
  host.Process(in, right, outL, outR, 1);
  EXPECT_EQ(p.resetPending(), 0);

  host.SetParam(kOversampling, 1.0);
  EXPECT_EQ(p.oversampling(), 8);
  host.SetBlockSize(256);  // a platform reset serves the pending one too
  EXPECT_EQ(p.resetPending(), 0);
  EXPECT_EQ(p.samplePeriod(), 1.0 / (8 * 44100.0));
}

// Until the first reset the processing rate holds no value; a fresh instance
// therefore plays exactly like one the host reset before its first block.
TEST(VarnokReset, FirstFrameOfAFreshInstanceRunsTheReset) {
  Host fresh, reset;
  fresh.Open();
  reset.Open();
  reset.SetRate(44100.0);
  ASSERT_EQ(fresh.probe().resetPending(), 1);
  const std::vector<double> x = Tone(256);
  std::vector<double> freshL, freshR, resetL, resetR;
  fresh.Run(x, x, freshL, freshR);
  reset.Run(x, x, resetL, resetR);
  EXPECT_EQ(fresh.probe().resetPending(), 0);
  EXPECT_EQ(fresh.probe().processingRate(), 4 * 44100.0);
  EXPECT_EQ(MaxDifference(freshL, resetL), 0.0)
      << "the first frame of a fresh instance ran before its reset";
}

// Helpers over every filter and tone stack of a chain.
bool BiquadCleared(const ampdsp::Biquad& s) {
  return s.x1 == 0.0 && s.x2 == 0.0 && s.y1 == 0.0 && s.y2 == 0.0;
}
bool ToneStackCleared(const ampdsp::ToneStack& t) {
  return t.s1 == 0.0 && t.s2 == 0.0 && t.s3 == 0.0 && t.cachedLow == 10.0 &&
         t.cachedMid == 10.0 && t.cachedHigh == 10.0 && t.cachedContour == 10.0;
}
bool FiltersCleared(const AmpChain& c) {
  const ampdsp::Biquad* sections[] = {
      &c.lowpassB1,   &c.lowpassB2a,   &c.lowpassB3a,   &c.lowpassB2b,   &c.lowpassB3b,
      &c.lowpassA2,   &c.shelfB1,      &c.brightShelfA, &c.crunchShelfA, &c.rhythmShelfB,
      &c.leadShelfB,  &c.bottomShelfB, &c.bottomShelfA, &c.cleanShelfA,  &c.brightPeakB,
      &c.outputHighpass};
  for (const ampdsp::Biquad* s : sections) {
    if (!BiquadCleared(*s)) return false;
  }
  const ampdsp::OnePoleLowpass* onePoles[] = {&c.onePoleB1, &c.rhythmOnePoleB, &c.leadOnePoleB,
                                              &c.onePoleB3};
  for (const ampdsp::OnePoleLowpass* f : onePoles) {
    if (f->y1 != 0.0) return false;
  }
  return c.bottomCutA.x1 == 0.0 && c.bottomCutA.y1 == 0.0 && ToneStackCleared(c.toneStackOpenA) &&
         ToneStackCleared(c.toneStackFocusA) && ToneStackCleared(c.toneStackOpenB) &&
         ToneStackCleared(c.toneStackFocusB);
}
std::vector<double> TriodeStates(const AmpChain& c) {
  std::vector<double> states;
  for (const ampdsp::TriodeStage* t : {&c.triodeB1, &c.triodeB2, &c.triodeB3, &c.triodeB4,
                                       &c.triodeA1, &c.triodeA2, &c.triodeA3}) {
    states.insert(states.end(), {t->cathodeVoltage, t->plateVoltage, t->output});
  }
  return states;
}

TEST(VarnokReset, ResetKeepsTriodeAndResamplerStateAndClearsFilters) {
  Host host;
  host.Open();
  host.SetParam(kMonoStereo, 1.0);
  host.SetParam(kOversampling, 1.0);
  const std::vector<double> x = Tone(300);
  std::vector<double> outL, outR;
  host.Run(x, x, outL, outR);
  host.SetParam(kChannel, 1.0);
  host.SetParam(kBottomB, 1.0);
  host.SetParam(kBrightB, 1.0);
  host.Run(x, x, outL, outR);

  VarnokProbe p = host.probe();
  ASSERT_FALSE(FiltersCleared(p.leftChain()));
  const std::vector<double> leftTriodes = TriodeStates(p.leftChain());
  const std::vector<double> rightTriodes = TriodeStates(p.rightChain());
  const std::vector<unsigned char> resamplers = p.AllResamplerStages();

  host.SetBlockSize(128);

  EXPECT_EQ(TriodeStates(p.leftChain()), leftTriodes) << "a reset moved the left triode stages";
  EXPECT_EQ(TriodeStates(p.rightChain()), rightTriodes) << "a reset moved the right triode stages";
  EXPECT_TRUE(p.AllResamplerStages() == resamplers) << "a reset touched the resampler histories";
  EXPECT_TRUE(FiltersCleared(p.leftChain())) << "a reset left filter state in the left chain";
  EXPECT_TRUE(FiltersCleared(p.rightChain())) << "a reset left filter state in the right chain";
}

TEST(VarnokReset, InnerStagesRestAtFactorTwoAndResumeAtFactorEight) {
  Host host;
  host.Open();
  host.SetParam(kOversampling, 1.0);  // 8 at 44100 Hz
  const std::vector<double> x = Tone(200);
  std::vector<double> outL, outR;
  host.Run(x, x, outL, outR);
  VarnokProbe p = host.probe();
  ASSERT_EQ(p.oversampling(), 8);
  const std::vector<unsigned char> inner = p.InnerStages();

  host.SetParam(kOversampling, 0.0);
  host.SetRate(96000.0);
  ASSERT_EQ(p.oversampling(), 2);
  const std::vector<unsigned char> outer = [&] {
    std::vector<unsigned char> b;
    VarnokProbe::Append(b, p.leftUp2x());
    return b;
  }();
  host.Run(x, x, outL, outR);
  EXPECT_TRUE(p.InnerStages() == inner) << "the 4x and 8x stages moved at factor 2";
  std::vector<unsigned char> outerAfter;
  VarnokProbe::Append(outerAfter, p.leftUp2x());
  EXPECT_FALSE(outerAfter == outer) << "the outer stage did not run at factor 2";

  host.SetRate(44100.0);
  host.SetParam(kOversampling, 1.0);
  host.SetBlockSize(256);
  ASSERT_EQ(p.oversampling(), 8);
  EXPECT_TRUE(p.InnerStages() == inner)
      << "back at factor 8 the inner stages did not resume from their old histories";
}

// At a frame of silence (the anti-denormal term is 0 at a block's last frame)
// the chain sees exact zeros, so its state after one frame tells how many
// pairs ran through it: one at factor 2, two at 4, four at 8.
TEST(VarnokReset, ChainRunsOncePerPairOfOversampledSamples) {
  struct Case {
    double rate;
    double value;
    int pairs;
  };
  const Case cases[] = {{96000.0, 0, 1}, {44100.0, 0, 2}, {44100.0, 1, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "factor " << 2 * c.pairs);
    Host host;
    host.SetRate(c.rate);
    host.Open();
    host.SetParam(kOversampling, c.value);
    host.SetBlockSize(64);  // serves the reset before the frame
    VarnokProbe p = host.probe();
    ASSERT_EQ(p.oversampling(), 2 * c.pairs);
    const AmpChain start = p.leftChain();

    std::vector<double> in(1, 0.0), right(1, 0.0), outL(1), outR(1);
    host.Process(in, right, outL, outR, 1);

    for (int pairs = c.pairs - 1; pairs <= c.pairs + 1; ++pairs) {
      AmpChain expected = start;
      for (int n = 0; n < pairs; ++n) {
        double x0 = 0.0, x1 = 0.0;
        p.ProcessChainPair(expected, x0, x1);
      }
      const bool same = TriodeStates(expected) == TriodeStates(p.leftChain());
      EXPECT_EQ(same, pairs == c.pairs) << pairs << " pairs per frame "
                                        << (same ? "matched" : "did not match");
    }
  }
}

// ---- Mono and stereo --------------------------------------------------------

TEST(VarnokAudio, MonoCopiesTheLeftResultAndNeverReadsTheRightInput) {
  Host host;
  host.Open();
  const int frames = 256;
  std::vector<double> left = Tone(frames);
  std::vector<double> poison(frames, std::nan(""));
  std::vector<double> outL(frames), outR(frames);
  const std::vector<unsigned char> rightChainBefore = [&] {
    std::vector<unsigned char> b;
    VarnokProbe::Append(b, host.probe().rightChain());
    return b;
  }();
  host.Process(left, poison, outL, outR, frames);
  for (int i = 0; i < frames; ++i) {
    ASSERT_TRUE(std::isfinite(outL[i])) << "mono read the right input";
    ASSERT_EQ(outR[i], outL[i]) << "mono right output differs from the left at frame " << i;
  }
  std::vector<unsigned char> rightChainAfter;
  VarnokProbe::Append(rightChainAfter, host.probe().rightChain());
  EXPECT_TRUE(rightChainAfter == rightChainBefore) << "the right chain ran in mono";
}

TEST(VarnokAudio, StereoRunsTheRightInputThroughItsOwnChain) {
  Host host;
  host.Open();
  host.SetParam(kMonoStereo, 1.0);
  const std::vector<double> x = Tone(512);
  std::vector<double> outL, outR;
  host.Run(x, x, outL, outR);
  EXPECT_EQ(MaxDifference(outL, outR), 0.0) << "equal inputs gave unequal outputs in stereo";

  std::vector<double> quiet(x.size());
  for (size_t i = 0; i < x.size(); ++i) quiet[i] = 0.1 * x[i];
  host.Run(x, quiet, outL, outR);
  EXPECT_GT(MaxDifference(outL, outR), 1e-4) << "the right output did not follow the right input";
}

// The block engine against the frame-by-frame order, bit for bit: every
// factor, mono and stereo, block lengths around and beyond the engine's
// chunk, parameter changes between blocks and resets in mid-stream.
TEST(VarnokAudio, BlockEngineMatchesTheFrameByFrameOrder) {
  using frame_reference::Announce;
  using frame_reference::Frames;
  using frame_reference::Rate;
  using frame_reference::Set;
  using frame_reference::Suspend;
  const std::vector<frame_reference::Case> cases = {
      {"factor 4, mono, lead, blocks of 1, 7, 333 and 64",
       {Set(kChannel, 1), Set(kRhythmLead, 1), Set(kDriveB, 0.9), Frames(1), Frames(7),
        Frames(333), Frames(64)}},
      {"factor 8, stereo, crunch with bright and bottom, odd blocks",
       {Set(kOversampling, 1), Set(kMonoStereo, 1), Set(kCleanCrunch, 1), Set(kBrightA, 1),
        Set(kBottomA, 1), Set(kDriveA, 0.8), Frames(129), Frames(3), Frames(500)}},
      {"factor 2 at 88200 Hz, stereo clean, blocks longer than announced",
       {Rate(88200.0), Announce(64), Set(kMonoStereo, 1), Frames(1000), Frames(77)}},
      {"factor 4 at 96000 Hz, stereo rhythm with the Focus set, bottom and bright",
       {Rate(96000.0), Set(kOversampling, 1), Set(kMonoStereo, 1), Set(kChannel, 1),
        Set(kOpenFocusB, 1), Set(kBottomB, 1), Set(kBrightB, 1), Frames(257), Frames(31)}},
      {"automation between blocks: drives, tone controls, channel, voicings, bright",
       {Frames(50), Set(kDriveA, 0.9), Frames(50), Set(kLowA, 0.1), Set(kContourA, 0.9),
        Frames(13), Set(kBrightA, 1), Frames(40), Set(kDriveA, 0.2), Frames(40),
        Set(kChannel, 1), Frames(41), Set(kDriveB, 0.7), Set(kHighB, 0.9), Frames(42),
        Set(kRhythmLead, 1), Frames(43), Set(kOpenFocusB, 1), Set(kContourB, 0.1), Frames(44),
        Set(kChannel, 0), Set(kCleanCrunch, 1), Set(kOpenFocusA, 1), Frames(45)}},
      {"oversampling and mono/stereo switched in mid-stream",
       {Frames(100), Set(kOversampling, 1), Frames(100), Set(kMonoStereo, 1), Frames(99),
        Set(kOversampling, 0), Frames(101), Set(kMonoStereo, 0), Frames(50),
        Set(kOversampling, 1), Frames(0), Frames(1), Frames(2)}},
      {"sample rate, block size and suspend in mid-stream",
       {Set(kMonoStereo, 1), Frames(200), Rate(96000.0), Frames(33), Announce(17), Frames(17),
        Suspend(), Frames(300), Rate(44100.0), Frames(5), Frames(4100)}},
  };
  frame_reference::ExpectEngineMatchesReference<Host>(
      cases,
      [](VarnokProbe& p, double** inputs, double** outputs, int frames) {
        p.ReferenceProcess(inputs, outputs, frames);
      },
      [](VarnokProbe& p) { return p.DspState(); });
}

TEST(VarnokAudio, InPlaceBuffersGiveTheSameResultAsSeparateOnes) {
  ExpectInPlaceBuffersMatchSeparateOnes<Host>(kMonoStereo);
}

// The common end's 2 Hz high-pass: a constant input leaves no constant output,
// on either amp channel.
TEST(VarnokAudio, ConstantInputDecaysAtTheOutput) {
  for (int channel : {0, 1}) {
    SCOPED_TRACE(channel == 0 ? "amp channel A" : "amp channel B");
    Host host;
    host.Open();
    host.SetParam(kChannel, channel);
    const int frames = 3 * 44100;
    const std::vector<double> dc(frames, 0.05);
    std::vector<double> outL, outR;
    host.Run(dc, dc, outL, outR);
    double early = 0.0, late = 0.0;
    for (int i = 0; i < 4410; ++i) early = std::fmax(early, std::fabs(outL[i]));
    for (int i = frames - 4410; i < frames; ++i) late = std::fmax(late, std::fabs(outL[i]));
    EXPECT_GT(early, 1e-4);
    EXPECT_LT(late, 0.01 * early) << "a constant input still shows at the output after 3 s";
  }
}

// Subnormal numbers are flushed for the span of a block only: the host's
// thread gets its floating-point mode back unchanged.
TEST(VarnokAudio, ProcessingLeavesTheHostThreadsFloatingPointModeAlone) {
#if defined(__SSE2__) || defined(_M_X64)
  Host host;
  host.Open();
  const unsigned before = _mm_getcsr();
  std::vector<double> in = Tone(64), right(64, 0.0), outL(64), outR(64);
  host.Process(in, right, outL, outR, 64);
  EXPECT_EQ(_mm_getcsr(), before) << "processing left flush-to-zero set on the host's thread";
  const double tiny = 1e-310;
  volatile double keep = tiny;
  EXPECT_NE(keep * 0.5, 0.0) << "subnormal arithmetic is flushed outside processing";
#endif
}

// ---- Switches ---------------------------------------------------------------

using MemberBytes = std::vector<unsigned char> (*)(const AmpChain&);
#define CHAIN_MEMBER(m)                                  \
  {                                                      \
    #m, [](const AmpChain& c) {                          \
      std::vector<unsigned char> b;                      \
      VarnokProbe::Append(b, c.m);                       \
      return b;                                          \
    }                                                    \
  }
struct ChainMember {
  const char* name;
  MemberBytes bytes;
};
const std::vector<ChainMember> kChannelAMembers = {
    CHAIN_MEMBER(triodeA1),     CHAIN_MEMBER(triodeA2),        CHAIN_MEMBER(triodeA3),
    CHAIN_MEMBER(bottomShelfA), CHAIN_MEMBER(bottomCutA),      CHAIN_MEMBER(brightShelfA),
    CHAIN_MEMBER(crunchShelfA), CHAIN_MEMBER(cleanShelfA),     CHAIN_MEMBER(lowpassA2),
    CHAIN_MEMBER(toneStackOpenA), CHAIN_MEMBER(toneStackFocusA)};
const std::vector<ChainMember> kChannelBMembers = {
    CHAIN_MEMBER(triodeB1),     CHAIN_MEMBER(triodeB2),       CHAIN_MEMBER(triodeB3),
    CHAIN_MEMBER(triodeB4),     CHAIN_MEMBER(onePoleB1),      CHAIN_MEMBER(shelfB1),
    CHAIN_MEMBER(lowpassB1),    CHAIN_MEMBER(rhythmShelfB),   CHAIN_MEMBER(rhythmOnePoleB),
    CHAIN_MEMBER(leadShelfB),   CHAIN_MEMBER(leadOnePoleB),   CHAIN_MEMBER(lowpassB2a),
    CHAIN_MEMBER(lowpassB2b),   CHAIN_MEMBER(onePoleB3),      CHAIN_MEMBER(lowpassB3a),
    CHAIN_MEMBER(lowpassB3b),   CHAIN_MEMBER(bottomShelfB),   CHAIN_MEMBER(brightPeakB),
    CHAIN_MEMBER(toneStackOpenB), CHAIN_MEMBER(toneStackFocusB)};

// Each row: a switch and its position, the channel it belongs to, and the
// blocks that position takes off the path. Every switch changes the output,
// and the blocks off the path keep their state untouched while the other
// position plays.
TEST(VarnokAudio, SwitchesChangeTheOutputAndLeaveTheUnusedPathAlone) {
  struct Case {
    const char* name;
    int param;
    int channel;
    std::vector<ChainMember> idleAt0, idleAt1;
  };
  const Case cases[] = {
      {"Channel", kChannel, -1, kChannelBMembers, kChannelAMembers},
      {"Bottom A", kBottomA, 0, {CHAIN_MEMBER(bottomShelfA)}, {CHAIN_MEMBER(bottomCutA)}},
      {"Bright A", kBrightA, 0, {CHAIN_MEMBER(brightShelfA)}, {}},
      {"Clean/Crunch", kCleanCrunch, 0, {CHAIN_MEMBER(crunchShelfA)}, {CHAIN_MEMBER(cleanShelfA)}},
      {"Open/Focus A", kOpenFocusA, 0, {CHAIN_MEMBER(toneStackFocusA)},
       {CHAIN_MEMBER(toneStackOpenA)}},
      {"Rhythm/Lead", kRhythmLead, 1, {CHAIN_MEMBER(leadShelfB), CHAIN_MEMBER(leadOnePoleB)},
       {CHAIN_MEMBER(rhythmShelfB), CHAIN_MEMBER(rhythmOnePoleB)}},
      {"Bottom B", kBottomB, 1, {CHAIN_MEMBER(bottomShelfB)}, {}},
      {"Bright B", kBrightB, 1, {CHAIN_MEMBER(brightPeakB)}, {}},
      {"Open/Focus B", kOpenFocusB, 1, {CHAIN_MEMBER(toneStackFocusB)},
       {CHAIN_MEMBER(toneStackOpenB)}},
  };
  const std::vector<double> x = Tone(1024);
  for (const Case& c : cases) {
    std::vector<double> out[2];
    for (int position = 0; position < 2; ++position) {
      SCOPED_TRACE(testing::Message() << c.name << " at " << position);
      Host host;
      host.Open();
      if (c.channel >= 0) host.SetParam(kChannel, c.channel);
      host.SetParam(c.param, position);
      // First frames run the reset; take the idle blocks' state after it.
      std::vector<double> warmL, warmR;
      host.Run(std::vector<double>(4, 0.0), std::vector<double>(4, 0.0), warmL, warmR);
      const std::vector<ChainMember>& idle = position == 0 ? c.idleAt0 : c.idleAt1;
      std::vector<std::vector<unsigned char>> before;
      for (const ChainMember& m : idle) before.push_back(m.bytes(host.probe().leftChain()));

      std::vector<double> outR;
      host.Run(x, x, out[position], outR);
      for (size_t i = 0; i < idle.size(); ++i) {
        EXPECT_TRUE(idle[i].bytes(host.probe().leftChain()) == before[i])
            << idle[i].name << " ran while " << c.name << " was at " << position;
      }
    }
    EXPECT_GT(MaxDifference(out[0], out[1]), 1e-5) << c.name << " did not change the output";
  }
}

// ---- Creation ---------------------------------------------------------------

// ---- Bad input from the host ----------------------------------------------

TEST(VarnokBadInput, BadSamplesReadAsZeroAndOverflowsRecoverWithinABlock) {
  for (const auto& settings : std::vector<std::vector<std::pair<int, double>>>{
           {{kMonoStereo, 1.0}, {kChannel, 1.0}, {kRhythmLead, 1.0}, {kDriveB, 0.9}}, {{kMonoStereo, 1.0}}}) {
    ExpectBadSamplesDoNotBreakTheInstance<Host>(settings, EveryBadSample());
  }
}

TEST(VarnokBadInput, RatesOutsideTheRealRangeAreRefusedWithoutAReset) {
  ExpectRefusedRatesLeaveThePlayUnchanged<Host>({{kMonoStereo, 1.0}});
}

TEST(VarnokCreation, AllocationFailureReturnsNullAndLeaksNothing) {
  ExpectFailedCreationsLeakNothing<Host>();
}

// ---- A session as a DAW runs it ---------------------------------------------

TEST(VarnokSession, DawSessionPlaysWithoutAllocatingOnTheProcessPath) {
  ExpectDawSessionWithoutAllocation<Host>();
}

}  // namespace
