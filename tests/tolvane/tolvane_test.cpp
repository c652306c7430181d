// The Tolvane class as a host drives it through the effect record of an
// instance built by the platform's creation machinery, with direct looks at
// the derived fields and DSP state where the record cannot show them.
#include "Tolvane/tolvane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/instance_mutex.h"
#include "platform/plugin_entry.h"
#include "tests/support/frame_reference.h"
#include "tests/support/plugin_checks.h"

using namespace tolvane;
using tolvane::AmpChain;

// ---- Direct access to the instance's fields ---------------------------------

struct TolvaneProbe {
  explicit TolvaneProbe(Tolvane& plug) : t(plug) {}
  Tolvane& t;

#define TOLVANE_FIELD(name) \
  auto& name() { return t.name; }
  TOLVANE_FIELD(inputGain)
  TOLVANE_FIELD(drive)
  TOLVANE_FIELD(low)
  TOLVANE_FIELD(mid)
  TOLVANE_FIELD(high)
  TOLVANE_FIELD(contour)
  TOLVANE_FIELD(outputGain)
  TOLVANE_FIELD(master)
  TOLVANE_FIELD(mix)
  TOLVANE_FIELD(softLimitCeiling)
  TOLVANE_FIELD(softLimitRate)
  TOLVANE_FIELD(contourLevelScale)
  TOLVANE_FIELD(channel)
  TOLVANE_FIELD(stereo)
  TOLVANE_FIELD(boost)
  TOLVANE_FIELD(oversampling)
  TOLVANE_FIELD(resetPending)
  TOLVANE_FIELD(samplePeriod)
  TOLVANE_FIELD(processingRate)
  TOLVANE_FIELD(hostRate)
  TOLVANE_FIELD(leftChain)
  TOLVANE_FIELD(rightChain)
  auto& leftUp2x() { return t.engine.cascades[0].up2x; }
  auto& leftUp8x() { return t.engine.cascades[0].up8x; }
  auto& leftDown8x() { return t.engine.cascades[0].down8x; }
#undef TOLVANE_FIELD

  void ProcessPreampPair(AmpChain& chain, double& x0, double& x1) {
    t.ProcessPreampPair(chain, x0, x1);
  }
  void ProcessPowerPair(AmpChain& chain, double& x0, double& x1) {
    t.ProcessPowerPair(chain, x0, x1);
  }
  // The left side's whole road at the current factor, on copies: chain and
  // resampler cascade as they are now, then one host-rate sample through them.
  double LeftSideOnCopies(double x) {
    AmpChain chain = t.leftChain;
    ampdsp::ResamplerCascade cascade = t.engine.cascades[0];
    double a[ampdsp::FrameEngine::kMaxFactor], b[ampdsp::FrameEngine::kMaxFactor], y = 0.0;
    cascade.Up(&x, 1, t.oversampling, a, b);
    for (int i = 0; i < ampdsp::CascadeFactor(t.oversampling); i += 2) {
      t.ProcessPreampPair(chain, a[i], a[i + 1]);
      t.ProcessPowerPair(chain, a[i], a[i + 1]);
    }
    cascade.Down(a, 1, t.oversampling, b, &y);
    return y;
  }
  std::vector<unsigned char> InnerStages() {
    std::vector<unsigned char> bytes;
    const ampdsp::ResamplerCascade& left = t.engine.cascades[0];
    AppendBytes(bytes, left.up4x);
    AppendBytes(bytes, left.up8x);
    AppendBytes(bytes, left.down4x);
    AppendBytes(bytes, left.down8x);
    return bytes;
  }
  std::vector<unsigned char> AllResamplerStages() {
    std::vector<unsigned char> bytes;
    for (const ampdsp::ResamplerCascade& cascade : t.engine.cascades) AppendBytes(bytes, cascade);
    return bytes;
  }
  // One block through the frame-by-frame reference order instead of the engine.
  void ReferenceProcess(double** inputs, double** outputs, int frames) {
    frame_reference::ProcessAudio(
        {t.samplePeriod, t.inputGain, t.stereo, t.oversampling, t.engine.cascades}, inputs,
        outputs, frames,
        [&] {
          if (t.resetPending == 1) t.ResetDsp();
        },
        [&](int side, double& x0, double& x1) {
          AmpChain& chain = side == 0 ? t.leftChain : t.rightChain;
          t.ProcessPreampPair(chain, x0, x1);
          t.ProcessPowerPair(chain, x0, x1);
        },
        [&](double y) { return (y * t.outputGain) * 2.0; }, [&] { return t.DspStateIsSound(); },
        [&] {
          t.SetUpDsp();
          t.resetPending = 1;
        });
  }
  // Both chains and both cascades, as bytes.
  std::vector<unsigned char> DspState() {
    std::vector<unsigned char> bytes = AllResamplerStages();
    AppendBytes(bytes, t.leftChain);
    AppendBytes(bytes, t.rightChain);
    return bytes;
  }
};

namespace {

using Host = PluginInstance<Tolvane, TolvaneProbe>;

std::vector<double> TriodeStates(const AmpChain& c) {
  std::vector<double> states;
  for (const ampdsp::TriodeStage* t : {&c.triodeNormal, &c.triodeBright, &c.triodeMix,
                                       &c.triodeHigh1, &c.triodeHigh2, &c.triodeHigh3}) {
    states.insert(states.end(), {t->cathodeVoltage, t->plateVoltage, t->output});
  }
  return states;
}

// ---- Parameters -------------------------------------------------------------

TEST(TolvaneParameters, HostSeesTheThirteenParametersWithTheirDefaults) {
  Host host;
  ASSERT_NE(host.effect, nullptr);
  host.Open();
  ExpectParameterList(host, {
                                {kInput, "Input", 1.0, 0.5, "1.000"},
                                {kChannel, "Channel", 0, 0, "0"},
                                {kDrive, "Drive", 0.5, 0.5, "0.500"},
                                {kMixSlp, "MixSLP", 0.5, 0.5, "0.500"},
                                {kLow, "Low", 0.5, 0.5, "0.500"},
                                {kMid, "Mid", 0.5, 0.5, "0.500"},
                                {kHigh, "High", 0.5, 0.5, "0.500"},
                                {kContour, "Contour", 0.5, 0.5, "0.500"},
                                {kMaster, "Master", 0.5, 0.5, "0.500"},
                                {kOutput, "Output", 0.5, 0.5, "0.500"},
                                {kMonoStereo, "Mono/Stereo", 1, 1, "1"},
                                {kOversampling, "Oversampling", 1, 1, "1"},
                                {kBoost, "Boost", 0, 0, "0"},
                            });
}

// Before the host opens the instance the fields hold the constructor's
// values, not those derived from the defaults.
TEST(TolvaneParameters, NewInstanceHoldsTheConstructorsValues) {
  Host host;
  TolvaneProbe p = host.probe();
  EXPECT_EQ(p.hostRate(), 44100.0);
  EXPECT_EQ(p.oversampling(), 4);
  EXPECT_EQ(p.resetPending(), 1);
  EXPECT_EQ(p.stereo(), 1) << "a new instance starts in stereo until the opening pass";
  EXPECT_EQ(p.drive(), 0.5);
  EXPECT_EQ(p.low(), 0.5);
  EXPECT_EQ(p.channel(), 0);
  EXPECT_EQ(p.boost(), 0);
  EXPECT_EQ(p.softLimitCeiling(), 40.0);
  EXPECT_EQ(p.softLimitRate(), 0.025);
  EXPECT_EQ(p.contourLevelScale(), 0.04);

  // The triode stages and drive networks are those of a chain set up at four
  // times 44100 Hz; nothing else is designed yet.
  AmpChain expected = {};
  expected.Setup(4 * 44100.0);
  for (const AmpChain* chain : {&p.leftChain(), &p.rightChain()}) {
    EXPECT_EQ(TriodeStates(*chain), TriodeStates(expected))
        << "construction solved the triode stages otherwise than for 176400 Hz";
    EXPECT_EQ(chain->triodeHigh2.cathodeCoeff, expected.triodeHigh2.cathodeCoeff);
    EXPECT_EQ(std::memcmp(&chain->driveNetwork, &expected.driveNetwork, sizeof expected.driveNetwork),
              0)
        << "construction set up the drive network otherwise than for 176400 Hz";
    EXPECT_EQ(chain->powerCurve.lastOutput, 0.0);
    EXPECT_EQ(chain->lowpassMix.invA0, 0.0) << "construction designed a filter";
    EXPECT_EQ(chain->toneStack.cachedLow, 0.0) << "construction set up the tone stack";
  }
}

// The opening pass derives every field from the defaults; the factor follows
// the rate the platform holds at the time of the pass.
TEST(TolvaneParameters, OpeningPassDerivesTheFieldsFromTheDefaults) {
  struct Case {
    double rate;
    int factor;
  };
  const Case cases[] = {{44100.0, 4}, {48000.0, 4}, {60000.0, 2}, {96000.0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    Host host;
    host.SetRate(c.rate);
    host.Open();
    TolvaneProbe p = host.probe();
    EXPECT_EQ(p.inputGain(), 1.0);
    EXPECT_EQ(p.channel(), 0);
    EXPECT_NEAR(p.drive(), 0.112725, 1e-12);
    EXPECT_NEAR(p.low(), 0.112725, 1e-12);
    for (double v : {p.mix(), p.mid(), p.high(), p.contour(), p.master(), p.outputGain()}) {
      EXPECT_EQ(v, 0.5);
    }
    EXPECT_EQ(p.stereo(), 0) << "the default Mono/Stereo of 1 must play mono";
    EXPECT_EQ(p.boost(), 0);
    EXPECT_EQ(p.oversampling(), c.factor);
    EXPECT_EQ(p.resetPending(), 1) << "the opening pass must leave a reset pending";
  }
}

// Values typed as text reach the hook unrounded, so the taper's figures can
// be checked at their exact knob positions.
TEST(TolvaneParameters, TaperOfDriveAndLowAndPlainTone) {
  struct Case {
    const char* text;
    double tapered;
  };
  const Case cases[] = {{"0", 0.0001},           {"0.004", 0.0001}, {"0.005", 0.000110487825},
                        {"0.25", 0.013190625},   {"0.5", 0.112725}, {"1", 0.9993}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Host host;
    host.Open();
    ASSERT_TRUE(host.SetParamText(kDrive, c.text));
    ASSERT_TRUE(host.SetParamText(kLow, c.text));
    EXPECT_NEAR(host.probe().drive(), c.tapered, 1e-15);
    EXPECT_NEAR(host.probe().low(), c.tapered, 1e-15);
  }
  Host host;
  host.Open();
  host.SetParamText(kMid, "0.25");
  host.SetParamText(kHigh, "0.75");
  host.SetParamText(kContour, "0.1");
  EXPECT_EQ(host.probe().mid(), 0.25) << "Mid is tapered";
  EXPECT_EQ(host.probe().high(), 0.75) << "High is tapered";
  EXPECT_EQ(host.probe().contour(), 0.1) << "Contour is tapered";
  EXPECT_NEAR(host.probe().drive(), 0.112725, 1e-12) << "a tone control moved the drive";
}

// The factor is 4 or 2 by the switch (0 the higher), doubled below 60000 Hz
// by the rate the platform holds; the reset takes the factor and the rate
// afresh and designs every block for their product.
TEST(TolvaneParameters, OversamplingFactorFollowsTheSwitchAndTheHostRate) {
  struct Case {
    double rate;
    double value;
    int factor;
  };
  const Case cases[] = {
      {44100.0, 0, 8}, {44100.0, 1, 4}, {48000.0, 1, 4}, {59999.0, 0, 8}, {59999.0, 1, 4},
      {60000.0, 0, 4}, {60000.0, 1, 2}, {96000.0, 1, 2}, {192000.0, 0, 4},
  };
  std::vector<double> in(1, 0.0), right(1, 0.0), outL(1), outR(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, Oversampling " << c.value);
    Host host;
    host.SetRate(c.rate);
    host.Open();
    host.SetParam(kOversampling, c.value);
    TolvaneProbe p = host.probe();
    EXPECT_EQ(p.oversampling(), c.factor);
    EXPECT_EQ(p.resetPending(), 1);
    host.Process(in, right, outL, outR, 1);
    EXPECT_EQ(p.resetPending(), 0);
    EXPECT_EQ(p.hostRate(), c.rate);
    EXPECT_EQ(p.samplePeriod(), 1.0 / (c.factor * c.rate));
    EXPECT_EQ(p.processingRate(), 1.0 / p.samplePeriod());

    const double designRate = c.factor * c.rate;
    ampdsp::Biquad lowpass = {};
    ampdsp::Biquad::DesignLowpass(lowpass, 10000.0, 0.7, 1.0, designRate);
    EXPECT_EQ(p.leftChain().lowpassMix.b0, lowpass.b0) << "a filter was designed for another rate";
    tolvane::DriveNetwork network = {};
    network.Setup(470000.0, 1000000.0, 4.7e-10, 1e-9, designRate);
    EXPECT_EQ(p.rightChain().driveNetwork.constantB0, network.constantB0)
        << "the drive network was set up for another rate";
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
TEST(TolvaneParameters, SwitchValuesBetweenStepsRoundToTheNearestStep) {
  ExpectSwitchValuesBetweenStepsRoundToTheNearestStep<Host>(
      {kChannel, kMonoStereo, kOversampling, kBoost});
}

// ---- Deferred reset ---------------------------------------------------------

TEST(TolvaneReset, EveryOversamplingCallRaisesAResetTheNextFrameServes) {
  Host host;
  host.Open();
  TolvaneProbe p = host.probe();
  std::vector<double> in(4, 0.1), right(4, 0.1), outL(4), outR(4);
  host.Process(in, right, outL, outR, 4);
  ASSERT_EQ(p.resetPending(), 0);

  host.SetParam(kOversampling, 1.0);  // the value it already has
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

  host.SetParam(kOversampling, 0.0);
  EXPECT_EQ(p.oversampling(), 8);
  EXPECT_EQ(p.samplePeriod(), 1.0 / (4 * 44100.0)) << "the factor change redesigned at once";
  host.SetBlockSize(256);  // a platform reset serves the pending one too
  EXPECT_EQ(p.resetPending(), 0);
  EXPECT_EQ(p.samplePeriod(), 1.0 / (8 * 44100.0));
}

// A state load ends with a pass over every parameter, which includes
// "Oversampling": the next frame starts with a reset, and every field is
// derived from the loaded values.
TEST(TolvaneReset, StateLoadLeavesAResetPendingAndDerivesTheFields) {
  Host source;
  source.Open();
  source.SetParamText(kDrive, "0.25");
  source.SetParam(kChannel, 1.0);
  source.SetParam(kMonoStereo, 0.0);
  source.SetParam(kOversampling, 0.0);
  void* data = nullptr;
  const intptr_t size = source.Dispatch(vst2::effGetChunk, 1, 0, &data);
  ASSERT_GT(size, 0);
  const std::vector<unsigned char> chunk(static_cast<unsigned char*>(data),
                                         static_cast<unsigned char*>(data) + size);

  Host host;
  host.Open();
  std::vector<double> in(4, 0.1), right(4, 0.1), outL(4), outR(4);
  host.Process(in, right, outL, outR, 4);
  TolvaneProbe p = host.probe();
  ASSERT_EQ(p.resetPending(), 0);
  ASSERT_EQ(host.Dispatch(vst2::effSetChunk, 1, size, const_cast<unsigned char*>(chunk.data())),
            1);
  EXPECT_EQ(p.resetPending(), 1) << "a state load left no reset pending";
  EXPECT_NEAR(p.drive(), 0.013190625, 1e-15);
  EXPECT_EQ(p.channel(), 1);
  EXPECT_EQ(p.stereo(), 1);
  EXPECT_EQ(p.oversampling(), 8);
  host.Process(in, right, outL, outR, 1);
  EXPECT_EQ(p.resetPending(), 0);
  EXPECT_EQ(p.samplePeriod(), 1.0 / (8 * 44100.0));
}

// The filters and tone stacks are first designed by the reset that the first
// frame of a fresh instance runs; such an instance plays exactly like one the
// host reset before its first block.
TEST(TolvaneReset, FirstFrameOfAFreshInstanceRunsTheReset) {
  Host fresh, reset;
  fresh.Open();
  reset.Open();
  reset.SetRate(44100.0);
  ASSERT_EQ(fresh.probe().resetPending(), 1);
  ASSERT_EQ(fresh.probe().leftChain().lowpassMix.invA0, 0.0);
  ASSERT_NE(reset.probe().leftChain().lowpassMix.invA0, 0.0);
  const std::vector<double> x = Tone(256);
  std::vector<double> freshL, freshR, resetL, resetR;
  fresh.Run(x, x, freshL, freshR);
  reset.Run(x, x, resetL, resetR);
  EXPECT_EQ(fresh.probe().resetPending(), 0);
  EXPECT_EQ(fresh.probe().processingRate(), 4 * 44100.0);
  EXPECT_EQ(MaxDifference(freshL, resetL), 0.0)
      << "the first frame of a fresh instance ran before its reset";
  EXPECT_GT(MaxDifference(freshL, std::vector<double>(x.size(), 0.0)), 1e-3);
}

bool BiquadCleared(const ampdsp::Biquad& s) {
  return s.x1 == 0.0 && s.x2 == 0.0 && s.y1 == 0.0 && s.y2 == 0.0;
}
bool FiltersCleared(const AmpChain& c) {
  for (const ampdsp::Biquad* s : {&c.lowpassMix, &c.lowpassHigh1, &c.lowpassHigh2,
                                  &c.dividerBright, &c.dividerHigh1, &c.dividerHigh2,
                                  &c.outputHighpass}) {
    if (!BiquadCleared(*s)) return false;
  }
  const ampdsp::ToneStack& t = c.toneStack;
  const tolvane::DriveNetwork& d = c.driveNetwork;
  return t.s1 == 0.0 && t.s2 == 0.0 && t.s3 == 0.0 && t.cachedLow == 10.0 && d.x1 == 0.0 &&
         d.x2 == 0.0 && d.y1 == 0.0 && d.y2 == 0.0 && d.cachedPosition == 10.0 &&
         c.powerCurve.lastOutput == 0.0;
}

// A reset keeps the resampler histories, the triode stages' running values
// and the parameter-derived fields, and clears every filter, tone stack,
// drive network and power-amp curve of both chains.
TEST(TolvaneReset, ResetKeepsTriodeAndResamplerStateAndClearsFilters) {
  Host host;
  host.Open();
  host.SetParam(kMonoStereo, 0.0);
  host.SetParam(kOversampling, 0.0);
  const std::vector<double> x = Tone(300);
  std::vector<double> outL, outR;
  host.Run(x, x, outL, outR);
  host.SetParam(kChannel, 1.0);
  host.SetParam(kBoost, 1.0);
  host.SetParam(kDrive, 0.8);
  host.Run(x, x, outL, outR);

  TolvaneProbe p = host.probe();
  ASSERT_FALSE(FiltersCleared(p.leftChain()));
  ASSERT_FALSE(FiltersCleared(p.rightChain()));
  const std::vector<double> leftTriodes = TriodeStates(p.leftChain());
  const std::vector<double> rightTriodes = TriodeStates(p.rightChain());
  const std::vector<unsigned char> resamplers = p.AllResamplerStages();
  const double drive = p.drive();

  host.SetBlockSize(128);

  EXPECT_EQ(TriodeStates(p.leftChain()), leftTriodes) << "a reset moved the left triode stages";
  EXPECT_EQ(TriodeStates(p.rightChain()), rightTriodes) << "a reset moved the right triode stages";
  EXPECT_TRUE(p.AllResamplerStages() == resamplers) << "a reset touched the resampler histories";
  EXPECT_TRUE(FiltersCleared(p.leftChain())) << "a reset left filter state in the left chain";
  EXPECT_TRUE(FiltersCleared(p.rightChain())) << "a reset left filter state in the right chain";
  EXPECT_EQ(p.drive(), drive);
  EXPECT_EQ(p.channel(), 1);
  EXPECT_EQ(p.boost(), 1);
  EXPECT_EQ(p.stereo(), 1);
}

TEST(TolvaneReset, InnerStagesRestAtFactorTwoAndResumeAtFactorEight) {
  Host host;
  host.Open();
  host.SetParam(kOversampling, 0.0);  // 8 at 44100 Hz
  const std::vector<double> x = Tone(200);
  std::vector<double> outL, outR;
  host.Run(x, x, outL, outR);
  TolvaneProbe p = host.probe();
  ASSERT_EQ(p.oversampling(), 8);
  const std::vector<unsigned char> inner = p.InnerStages();

  host.SetParam(kOversampling, 1.0);
  host.SetRate(96000.0);
  ASSERT_EQ(p.oversampling(), 2);
  const std::vector<unsigned char> outer = BytesOf(p.leftUp2x());
  host.Run(x, x, outL, outR);
  EXPECT_TRUE(p.InnerStages() == inner) << "the 4x and 8x stages moved at factor 2";
  EXPECT_FALSE(BytesOf(p.leftUp2x()) == outer) << "the outer stage did not run at factor 2";

  host.SetRate(44100.0);
  host.SetParam(kOversampling, 0.0);
  host.SetBlockSize(256);
  ASSERT_EQ(p.oversampling(), 8);
  EXPECT_TRUE(p.InnerStages() == inner)
      << "back at factor 8 the inner stages did not resume from their old histories";
}

// ---- The chain's steps --------------------------------------------------------

// Each row: a setting, a sample, and the gain the level stage gives.
// Soft limit figures: 10 becomes 8.847969, 40 becomes 25.284822, 1000 becomes
// 39.9999999994; zero and negative samples pass unchanged. The rest of the
// power section is run on copies of the chain's own blocks.
TEST(TolvaneChain, PowerSectionSoftLimitAndLevel) {
  struct Case {
    double contour, master;
    double input, limited;
    double level;
  };
  const Case cases[] = {
      {0.5, 0.5, 10.0, 8.847969, 0.02223045},    {0.5, 0.5, 40.0, 25.284822, 0.02223045},
      {0.5, 0.5, 1000.0, 39.9999999994, 0.02223045}, {0.5, 0.5, 0.0, 0.0, 0.02223045},
      {0.5, 0.5, -3.0, -3.0, 0.02223045},        {0.0, 0.0, 10.0, 8.847969, 0.00209},
      {1.0, 1.0, -0.5, -0.5, 0.057784},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Contour " << c.contour << ", Master " << c.master
                                    << ", sample " << c.input);
    Host host;
    host.Open();
    host.SetParam(kContour, c.contour);
    host.SetParam(kMaster, c.master);
    host.SetBlockSize(64);
    TolvaneProbe p = host.probe();
    AmpChain& chain = p.leftChain();
    AmpChain expected = chain;

    double x0 = c.input, x1 = c.input;
    p.ProcessPowerPair(chain, x0, x1);

    double e0 = c.limited, e1 = c.limited;
    const double low = p.low(), mid = p.mid(), high = p.high(), contour = p.contour();
    for (double* e : {&e0, &e1}) expected.toneStack.Process(low, mid, high, contour, *e);
    for (double* e : {&e0, &e1}) *e *= c.level;
    for (double* e : {&e0, &e1}) expected.powerCurve.Lookup(*e);
    for (double* e : {&e0, &e1}) expected.outputHighpass.Process(*e);
    EXPECT_NEAR(x0, e0, 1e-6 * std::fabs(e0) + 1e-12);
    EXPECT_NEAR(x1, e1, 1e-6 * std::fabs(e1) + 1e-12);
  }
}

// Channel 0: the bright side weighs 2.5 times as much as the normal side, the
// blend is scaled by the drive, low-passed and fed to the mix stage.
TEST(TolvaneChain, TwoVoicingChannelBlendsNormalAndBright) {
  struct Case {
    double mix;
    double normalWeight, brightWeight;
  };
  const Case cases[] = {{0.0, 1.0, 0.0}, {1.0, 0.0, 2.5}, {0.5, 0.5, 1.25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "MixSLP " << c.mix);
    Host host;
    host.Open();
    host.SetParam(kMixSlp, c.mix);
    host.SetBlockSize(64);
    TolvaneProbe p = host.probe();
    AmpChain& chain = p.leftChain();
    AmpChain expected = chain;
    const double rate = p.processingRate(), drive = p.drive();
    for (double input : {0.3, -0.8, 1.5}) {
      double x0 = input, x1 = 0.5 * input;
      p.ProcessPreampPair(chain, x0, x1);

      double n[2] = {input, 0.5 * input}, b[2] = {input, 0.5 * input}, e[2];
      for (double& s : n) expected.triodeNormal.Process(s, rate);
      for (double& s : b) expected.triodeBright.Process(s, rate);
      for (double& s : b) expected.dividerBright.Process(s);
      for (int j = 0; j < 2; ++j) e[j] = (c.brightWeight * b[j] + c.normalWeight * n[j]) * drive;
      for (double& s : e) expected.lowpassMix.Process(s);
      for (double& s : e) expected.triodeMix.Process(s, rate);
      EXPECT_NEAR(x0, e[0], 1e-9 * std::fabs(e[0]) + 1e-15) << "the voicing blend is off";
      EXPECT_NEAR(x1, e[1], 1e-9 * std::fabs(e[1]) + 1e-15) << "the voicing blend is off";
    }
  }
}

// Channel 1: the input doubled through three stages; "Boost" multiplies by 3
// after the drive network and takes 0.1 off every preamp output, which is
// otherwise exactly 0.52 times the third stage's output.
TEST(TolvaneChain, HighGainChannelWithAndWithoutBoost) {
  for (int boost : {0, 1}) {
    SCOPED_TRACE(boost == 1 ? "Boost on" : "Boost off");
    Host host;
    host.Open();
    host.SetParam(kChannel, 1.0);
    host.SetParam(kBoost, boost);
    host.SetParam(kDrive, 0.7);
    host.SetBlockSize(64);
    TolvaneProbe p = host.probe();
    AmpChain& chain = p.leftChain();
    AmpChain expected = chain;
    const double rate = p.processingRate(), position = 1.0 - p.drive();
    for (double input : {0.2, -0.6, 1.1}) {
      double x0 = input, x1 = -input;
      p.ProcessPreampPair(chain, x0, x1);

      double e[2] = {input * 2.0, -input * 2.0};
      for (double& s : e) expected.triodeHigh1.Process(s, rate);
      for (double& s : e) expected.driveNetwork.Process(s, position);
      for (double& s : e) s *= boost == 1 ? 3.0 : 1.0;
      for (double& s : e) expected.dividerHigh1.Process(s);
      for (double& s : e) expected.lowpassHigh1.Process(s);
      for (double& s : e) expected.triodeHigh2.Process(s, rate);
      for (double& s : e) expected.dividerHigh2.Process(s);
      for (double& s : e) expected.lowpassHigh2.Process(s);
      for (double& s : e) expected.triodeHigh3.Process(s, rate);
      for (double& s : e) s = 0.52 * s - (boost == 1 ? 0.1 : 0.0);
      EXPECT_NEAR(x0, e[0], 1e-12 * std::fabs(e[0]) + 1e-15);
      EXPECT_NEAR(x1, e[1], 1e-12 * std::fabs(e[1]) + 1e-15);
    }
  }
}

// At a frame of silence (the anti-denormal term is 0 at a block's last frame)
// the chain's state after one frame tells how many pairs ran through it: one
// at factor 2, two at 4, four at 8.
TEST(TolvaneChain, ChainRunsOncePerPairOfOversampledSamples) {
  struct Case {
    double rate;
    double value;
    int pairs;
  };
  const Case cases[] = {{96000.0, 1, 1}, {44100.0, 1, 2}, {44100.0, 0, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "factor " << 2 * c.pairs);
    Host host;
    host.SetRate(c.rate);
    host.Open();
    host.SetParam(kOversampling, c.value);
    host.SetBlockSize(64);  // serves the reset before the frame
    TolvaneProbe p = host.probe();
    ASSERT_EQ(p.oversampling(), 2 * c.pairs);
    const AmpChain start = p.leftChain();

    std::vector<double> in(1, 0.0), right(1, 0.0), outL(1), outR(1);
    host.Process(in, right, outL, outR, 1);

    for (int pairs = c.pairs - 1; pairs <= c.pairs + 1; ++pairs) {
      AmpChain expected = start;
      for (int n = 0; n < pairs; ++n) {
        double x0 = 0.0, x1 = 0.0;
        p.ProcessPreampPair(expected, x0, x1);
        p.ProcessPowerPair(expected, x0, x1);
      }
      const bool same = TriodeStates(expected) == TriodeStates(p.leftChain());
      EXPECT_EQ(same, pairs == c.pairs) << pairs << " pairs per frame "
                                        << (same ? "matched" : "did not match");
    }
  }
}

// ---- The audio hook -----------------------------------------------------------

// Frame by frame in blocks of one (no anti-denormal term), each output is the
// decimated sample of the side's road times "Output" times 2: at 0.5 the
// decimated sample itself, at 1.0 twice it.
TEST(TolvaneAudio, OutputIsTheDecimatedSampleTimesOutputTimesTwo) {
  struct Case {
    double output;
    double scale;
  };
  const Case cases[] = {{0.5, 1.0}, {1.0, 2.0}, {0.25, 0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Output " << c.output);
    Host host;
    host.Open();
    host.SetParam(kOutput, c.output);
    host.SetParam(kInput, 0.6);
    host.SetBlockSize(64);
    TolvaneProbe p = host.probe();
    const std::vector<double> x = Tone(64);
    for (size_t i = 0; i < x.size(); ++i) {
      const double y = p.LeftSideOnCopies(x[i] * p.inputGain());
      std::vector<double> in(1, x[i]), right(1, 0.0), outL(1), outR(1);
      host.Process(in, right, outL, outR, 1);
      ASSERT_EQ(outL[0], y * c.scale) << "frame " << i << " is not the decimated sample times "
                                      << c.scale;
      ASSERT_EQ(outR[0], outL[0]);
    }
  }
}

TEST(TolvaneAudio, MonoCopiesTheLeftResultAndNeverReadsTheRightInput) {
  Host host;
  host.Open();
  ASSERT_EQ(host.probe().stereo(), 0) << "the default is not mono";
  const int frames = 256;
  std::vector<double> left = Tone(frames);
  std::vector<double> poison(frames, std::nan(""));
  std::vector<double> outL(frames), outR(frames);
  const std::vector<unsigned char> rightChainBefore = BytesOf(host.probe().rightChain());
  host.Process(left, poison, outL, outR, frames);
  for (int i = 0; i < frames; ++i) {
    ASSERT_TRUE(std::isfinite(outL[i])) << "mono read the right input";
    ASSERT_EQ(outR[i], outL[i]) << "mono right output differs from the left at frame " << i;
  }
  // The reset of the first frame designs the right chain too; past that it
  // must not run.
  const std::vector<unsigned char> rightChainAfterReset = BytesOf(host.probe().rightChain());
  EXPECT_FALSE(rightChainAfterReset == rightChainBefore) << "the reset skipped the right chain";
  host.Process(left, poison, outL, outR, frames);
  EXPECT_TRUE(BytesOf(host.probe().rightChain()) == rightChainAfterReset)
      << "the right chain ran in mono";
}

TEST(TolvaneAudio, StereoRunsTheRightInputThroughItsOwnChain) {
  for (int channel : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "Channel " << channel);
    Host host;
    host.Open();
    host.SetParam(kMonoStereo, 0.0);
    host.SetParam(kChannel, channel);
    const std::vector<double> x = Tone(512);
    std::vector<double> outL, outR;
    host.Run(x, x, outL, outR);
    EXPECT_EQ(MaxDifference(outL, outR), 0.0)
        << "the two chains, fed the same input, played differently";

    std::vector<double> quiet(x.size());
    for (size_t i = 0; i < x.size(); ++i) quiet[i] = 0.1 * x[i];
    host.Run(x, quiet, outL, outR);
    EXPECT_GT(MaxDifference(outL, outR), 1e-4)
        << "the right output did not follow the right input";
  }
}

// The block engine against the frame-by-frame order, bit for bit: every
// factor, mono and stereo, block lengths around and beyond the engine's
// chunk, parameter changes between blocks and resets in mid-stream.
// "Oversampling" 1 is the lower factor, "Mono/Stereo" 0 is stereo.
TEST(TolvaneAudio, BlockEngineMatchesTheFrameByFrameOrder) {
  using frame_reference::Announce;
  using frame_reference::Frames;
  using frame_reference::Rate;
  using frame_reference::Set;
  using frame_reference::Suspend;
  const std::vector<frame_reference::Case> cases = {
      {"factor 4, mono, two-voicing channel, blocks of 1, 7, 333 and 64",
       {Set(kMixSlp, 0.3), Set(kDrive, 0.8), Frames(1), Frames(7), Frames(333), Frames(64)}},
      {"factor 8, stereo, high gain with boost, odd blocks",
       {Set(kOversampling, 0), Set(kMonoStereo, 0), Set(kChannel, 1), Set(kBoost, 1),
        Set(kDrive, 0.95), Set(kMaster, 0.9), Frames(129), Frames(3), Frames(500)}},
      {"factor 2 at 88200 Hz, stereo, blocks longer than announced",
       {Rate(88200.0), Announce(64), Set(kMonoStereo, 0), Set(kInput, 0.9), Frames(1000),
        Frames(77)}},
      {"factor 4 at 96000 Hz, stereo high gain without boost",
       {Rate(96000.0), Set(kOversampling, 0), Set(kMonoStereo, 0), Set(kChannel, 1),
        Frames(257), Frames(31)}},
      {"automation between blocks: drive, mix, tone controls, master, channel, boost",
       {Frames(50), Set(kDrive, 0.9), Frames(50), Set(kLow, 0.1), Set(kContour, 0.9),
        Frames(13), Set(kMixSlp, 0.9), Frames(40), Set(kMaster, 0.2), Frames(40),
        Set(kChannel, 1), Frames(41), Set(kDrive, 0.3), Set(kHigh, 0.9), Frames(42),
        Set(kBoost, 1), Frames(43), Set(kMid, 0.1), Frames(44), Set(kChannel, 0), Frames(45)}},
      {"oversampling and mono/stereo switched in mid-stream",
       {Frames(100), Set(kOversampling, 0), Frames(100), Set(kMonoStereo, 0), Frames(99),
        Set(kOversampling, 1), Frames(101), Set(kMonoStereo, 1), Frames(50),
        Set(kOversampling, 0), Frames(0), Frames(1), Frames(2)}},
      {"sample rate, block size and suspend in mid-stream",
       {Set(kMonoStereo, 0), Set(kChannel, 1), Frames(200), Rate(96000.0), Frames(33),
        Announce(17), Frames(17), Suspend(), Frames(300), Rate(44100.0), Frames(5),
        Frames(4100)}},
  };
  frame_reference::ExpectEngineMatchesReference<Host>(
      cases,
      [](TolvaneProbe& p, double** inputs, double** outputs, int frames) {
        p.ReferenceProcess(inputs, outputs, frames);
      },
      [](TolvaneProbe& p) { return p.DspState(); });
}

TEST(TolvaneAudio, InPlaceBuffersGiveTheSameResultAsSeparateOnes) {
  ExpectInPlaceBuffersMatchSeparateOnes<Host>(kMonoStereo);
}

// The power section's 2 Hz high-pass: a constant input leaves no constant
// output, on either preamp channel.
TEST(TolvaneAudio, ConstantInputDecaysAtTheOutput) {
  for (int channel : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "Channel " << channel);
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

// ---- Switches ---------------------------------------------------------------

using MemberBytes = std::vector<unsigned char> (*)(TolvaneProbe&);
#define CHAIN_MEMBER(m) \
  { #m, [](TolvaneProbe& p) { return BytesOf(p.leftChain().m); } }
#define PLUG_MEMBER(m) \
  { #m, [](TolvaneProbe& p) { return BytesOf(p.m()); } }
struct IdleMember {
  const char* name;
  MemberBytes bytes;
};
const std::vector<IdleMember> kTwoVoicingMembers = {
    CHAIN_MEMBER(triodeNormal), CHAIN_MEMBER(triodeBright), CHAIN_MEMBER(dividerBright),
    CHAIN_MEMBER(lowpassMix), CHAIN_MEMBER(triodeMix)};
const std::vector<IdleMember> kHighGainMembers = {
    CHAIN_MEMBER(triodeHigh1),  CHAIN_MEMBER(driveNetwork), CHAIN_MEMBER(dividerHigh1),
    CHAIN_MEMBER(lowpassHigh1), CHAIN_MEMBER(triodeHigh2),  CHAIN_MEMBER(dividerHigh2),
    CHAIN_MEMBER(lowpassHigh2), CHAIN_MEMBER(triodeHigh3)};

// Each row: a switch and its two positions, the channel it plays on, and the
// blocks each position takes off the path. Every switch changes the output,
// and the blocks off the path keep their state untouched while the other
// position plays.
TEST(TolvaneAudio, SwitchesChangeTheOutputAndLeaveTheUnusedPathAlone) {
  struct Case {
    const char* name;
    int param;
    int channel;
    std::vector<IdleMember> idleAt0, idleAt1;
  };
  const Case cases[] = {
      {"Channel", kChannel, -1, kHighGainMembers, kTwoVoicingMembers},
      {"Boost", kBoost, 1, {}, {}},
      {"Boost on channel 0", kBoost, 0, kHighGainMembers, kHighGainMembers},
      {"Oversampling", kOversampling, 0, {}, {PLUG_MEMBER(leftUp8x), PLUG_MEMBER(leftDown8x)}},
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
      const std::vector<IdleMember>& idle = position == 0 ? c.idleAt0 : c.idleAt1;
      TolvaneProbe p = host.probe();
      std::vector<std::vector<unsigned char>> before;
      for (const IdleMember& m : idle) before.push_back(m.bytes(p));

      std::vector<double> outR;
      host.Run(x, x, out[position], outR);
      for (size_t i = 0; i < idle.size(); ++i) {
        EXPECT_TRUE(idle[i].bytes(p) == before[i])
            << idle[i].name << " ran while " << c.name << " was at " << position;
      }
    }
    const bool boostOffChannel = c.param == kBoost && c.channel == 0;
    if (boostOffChannel) {
      EXPECT_EQ(MaxDifference(out[0], out[1]), 0.0) << "Boost changed the two-voicing channel";
    } else {
      EXPECT_GT(MaxDifference(out[0], out[1]), 1e-5) << c.name << " did not change the output";
    }
  }
}

// ---- Creation ---------------------------------------------------------------

// ---- Bad input from the host ----------------------------------------------

TEST(TolvaneBadInput, BadSamplesReadAsZeroAndOverflowsRecoverWithinABlock) {
  for (const auto& settings : std::vector<std::vector<std::pair<int, double>>>{
           {{kMonoStereo, 0.0}, {kChannel, 1.0}, {kBoost, 1.0}, {kDrive, 0.9}}, {{kMonoStereo, 0.0}}}) {
    ExpectBadSamplesDoNotBreakTheInstance<Host>(settings, EveryBadSample());
  }
}

TEST(TolvaneBadInput, RatesOutsideTheRealRangeAreRefusedWithoutAReset) {
  ExpectRefusedRatesLeaveThePlayUnchanged<Host>({{kMonoStereo, 0.0}});
}

TEST(TolvaneCreation, AllocationFailureReturnsNullAndLeaksNothing) {
  ExpectFailedCreationsLeakNothing<Host>();
}

// ---- A session as a DAW runs it ---------------------------------------------

TEST(TolvaneSession, DawSessionPlaysWithoutAllocatingOnTheProcessPath) {
  ExpectDawSessionWithoutAllocation<Host>();
}

}  // namespace
