// The Tolvane class's own behaviours, as a host drives it through the effect
// record of an instance built by the platform's creation machinery: its
// construction and opening pass, its tapers, the steps of its chain, its
// output scaling, the block engine against the frame-by-frame order, and what
// each of its switches takes off the path. What it shares with Varnok is one
// typed suite in tests/plugins/plugin_classes_test.cpp.
#include "Tolvane/tolvane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/support/frame_reference.h"
#include "tests/support/plugin_checks.h"
#include "tests/tolvane/tolvane_probe.h"

using namespace tolvane;
using tolvane::AmpChain;

namespace {

using Host = PluginInstance<Tolvane, TolvaneProbe>;

// ---- Parameters -------------------------------------------------------------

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
    EXPECT_EQ(TolvaneProbe::TriodeStates(*chain), TolvaneProbe::TriodeStates(expected))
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

// ---- Deferred reset ---------------------------------------------------------

// The filters and tone stacks are first designed by the reset that the first
// frame of a fresh instance runs, in both chains even in mono; an instance the
// host reset before its first block has them designed already.
TEST(TolvaneReset, FiltersAreFirstDesignedByTheResetOfTheFirstFrame) {
  Host fresh, reset;
  fresh.Open();
  reset.Open();
  reset.SetRate(44100.0);
  TolvaneProbe f = fresh.probe(), r = reset.probe();
  ASSERT_EQ(f.resetPending(), 1);
  EXPECT_EQ(f.leftChain().lowpassMix.invA0, 0.0) << "the opening pass designed a filter";
  EXPECT_NE(r.leftChain().lowpassMix.invA0, 0.0) << "the host's reset designed no filter";
  const std::vector<unsigned char> rightChainBefore = BytesOf(f.rightChain());
  const std::vector<double> x = Tone(256);
  std::vector<double> outL, outR;
  fresh.Run(x, x, outL, outR);
  EXPECT_NE(f.leftChain().lowpassMix.invA0, 0.0) << "the first frame's reset designed no filter";
  EXPECT_NE(f.rightChain().lowpassMix.invA0, 0.0) << "the reset skipped the right chain in mono";
  EXPECT_FALSE(BytesOf(f.rightChain()) == rightChainBefore)
      << "the reset skipped the right chain in mono";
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
  ExpectBlockEngineMatchesTheFrameByFrameOrder<Host>(cases);
}

// ---- Switches ---------------------------------------------------------------

#define MEMBER(m) IDLE_CHAIN_MEMBER(TolvaneProbe, m)
#define PLUG_MEMBER(m) \
  IdleBlock<TolvaneProbe> { #m, [](TolvaneProbe& p) { return BytesOf(p.m()); } }
using IdleBlocks = std::vector<IdleBlock<TolvaneProbe>>;
const IdleBlocks kTwoVoicingMembers = {MEMBER(triodeNormal), MEMBER(triodeBright),
                                       MEMBER(dividerBright), MEMBER(lowpassMix),
                                       MEMBER(triodeMix)};
const IdleBlocks kHighGainMembers = {
    MEMBER(triodeHigh1),  MEMBER(driveNetwork), MEMBER(dividerHigh1), MEMBER(lowpassHigh1),
    MEMBER(triodeHigh2),  MEMBER(dividerHigh2), MEMBER(lowpassHigh2), MEMBER(triodeHigh3)};

// Each row: a switch, the channel it plays on, and the blocks each position
// takes off the path. Every switch changes the output but "Boost" on the
// two-voicing channel, which it takes no part in; the blocks off the path
// keep their state untouched while the other position plays.
TEST(TolvaneAudio, SwitchesChangeTheOutputAndLeaveTheUnusedPathAlone) {
  ExpectSwitchesChangeTheOutputAndLeaveTheUnusedPathAlone<Host, TolvaneProbe>(
      kChannel, {
                    {"Channel", kChannel, -1, kHighGainMembers, kTwoVoicingMembers},
                    {"Boost", kBoost, 1, {}, {}},
                    {"Boost on channel 0", kBoost, 0, kHighGainMembers, kHighGainMembers, false},
                    {"Oversampling", kOversampling, 0, {},
                     {PLUG_MEMBER(leftUp8x), PLUG_MEMBER(leftDown8x)}},
                });
}
#undef PLUG_MEMBER
#undef MEMBER

}  // namespace
