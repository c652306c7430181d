// Both plug-in classes as a host drives them, through the effect record of
// instances built by the platform's creation machinery: one typed suite for
// what holds for every one of our plug-ins, with each plug-in's parameter
// indices and values in its traits. Direct looks inside go through each
// plug-in's probe, where the record cannot show the state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

#include "platform/instance_mutex.h"
#include "tests/support/plugin_checks.h"
#include "tests/support/typed_suite_names.h"
#include "tests/tolvane/tolvane_probe.h"
#include "tests/varnok/varnok_probe.h"

namespace {

using Setting = std::pair<int, double>;

// "Oversampling" at one host rate, and the factor that gives.
struct FactorCase {
  double rate;
  double value;
  int factor;
};

struct VarnokClass {
  using Probe = VarnokProbe;
  using Host = PluginInstance<Varnok, VarnokProbe>;
  static constexpr const char* kName = "Varnok";
  static constexpr int kChannel = varnok::kChannel;
  static constexpr int kMonoStereo = varnok::kMonoStereo;
  static constexpr double kMono = 0.0, kStereo = 1.0;
  static constexpr int kOversampling = varnok::kOversampling;
  // The default, the lower factor (4 at 44100 Hz), and the higher one (8).
  static constexpr double kLowerFactor = 0.0, kHigherFactor = 1.0;

  static std::vector<ListedParameter> Parameters() {
    using namespace varnok;
    return {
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
    };
  }
  static std::vector<int> Switches() {
    using namespace varnok;
    return {kChannel,    kCleanCrunch, kRhythmLead, kOpenFocusA,   kBottomA,   kBrightA,
            kOpenFocusB, kBottomB,     kBrightB,    kOversampling, kMonoStereo};
  }
  // The factor doubles below 60000 Hz, judged by the rate the platform holds.
  static std::vector<FactorCase> Factors() {
    return {{44100.0, 0, 4}, {44100.0, 1, 8}, {59999.0, 1, 8}, {59999.0, 0, 4},
            {60000.0, 1, 4}, {60000.0, 0, 2}, {96000.0, 0, 2}, {192000.0, 1, 4}};
  }
  // Settings that leave state in the other amp channel's filters.
  static std::vector<Setting> OtherChannelBusy() {
    return {{varnok::kChannel, 1.0}, {varnok::kBottomB, 1.0}, {varnok::kBrightB, 1.0}};
  }
  // Stereo, and stereo on the loudest amp channel.
  static std::vector<std::vector<Setting>> BadInputSettings() {
    using namespace varnok;
    return {{{kMonoStereo, 1.0}, {kChannel, 1.0}, {kRhythmLead, 1.0}, {kDriveB, 0.9}},
            {{kMonoStereo, 1.0}}};
  }
  // Blocks that the reset designs for the processing rate, as both chains
  // hold them.
  static void ExpectDesignedFor(Probe& p, double designRate) {
    ampdsp::Biquad lowpass = {};
    ampdsp::Biquad::DesignLowpass(lowpass, 3000.0, 0.7, 1.0, designRate);
    EXPECT_EQ(p.leftChain().lowpassB1.b0, lowpass.b0) << "a filter was designed for another rate";
    ampdsp::Biquad::DesignLowpass(lowpass, 5000.0, 0.7, 1.0, designRate);
    EXPECT_EQ(p.rightChain().lowpassA2.b0, lowpass.b0) << "a filter was designed for another rate";
  }
};

struct TolvaneClass {
  using Probe = TolvaneProbe;
  using Host = PluginInstance<Tolvane, TolvaneProbe>;
  static constexpr const char* kName = "Tolvane";
  static constexpr int kChannel = tolvane::kChannel;
  static constexpr int kMonoStereo = tolvane::kMonoStereo;
  static constexpr double kMono = 1.0, kStereo = 0.0;
  static constexpr int kOversampling = tolvane::kOversampling;
  // "Oversampling" 0 is the higher factor.
  static constexpr double kLowerFactor = 1.0, kHigherFactor = 0.0;

  static std::vector<ListedParameter> Parameters() {
    using namespace tolvane;
    return {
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
    };
  }
  static std::vector<int> Switches() {
    using namespace tolvane;
    return {kChannel, kMonoStereo, kOversampling, kBoost};
  }
  // The factor is 4 or 2 by the switch (0 the higher), doubled below
  // 60000 Hz by the rate the platform holds.
  static std::vector<FactorCase> Factors() {
    return {{44100.0, 0, 8}, {44100.0, 1, 4}, {48000.0, 1, 4}, {59999.0, 0, 8}, {59999.0, 1, 4},
            {60000.0, 0, 4}, {60000.0, 1, 2}, {96000.0, 1, 2}, {192000.0, 0, 4}};
  }
  // Settings that leave state in the other preamp channel's filters and the
  // drive network.
  static std::vector<Setting> OtherChannelBusy() {
    return {{tolvane::kChannel, 1.0}, {tolvane::kBoost, 1.0}, {tolvane::kDrive, 0.8}};
  }
  // Stereo, and stereo on the high-gain channel with "Boost".
  static std::vector<std::vector<Setting>> BadInputSettings() {
    using namespace tolvane;
    return {{{kMonoStereo, 0.0}, {kChannel, 1.0}, {kBoost, 1.0}, {kDrive, 0.9}},
            {{kMonoStereo, 0.0}}};
  }
  static void ExpectDesignedFor(Probe& p, double designRate) {
    ampdsp::Biquad lowpass = {};
    ampdsp::Biquad::DesignLowpass(lowpass, 10000.0, 0.7, 1.0, designRate);
    EXPECT_EQ(p.leftChain().lowpassMix.b0, lowpass.b0) << "a filter was designed for another rate";
    tolvane::DriveNetwork network = {};
    network.Setup(470000.0, 1000000.0, 4.7e-10, 1e-9, designRate);
    EXPECT_EQ(p.rightChain().driveNetwork.constantB0, network.constantB0)
        << "the drive network was set up for another rate";
  }
};

template <typename Traits>
class PluginClass : public ::testing::Test {
 protected:
  using Host = typename Traits::Host;
  using Probe = typename Traits::Probe;

  // Every parameter away from its default: each switch on its other step,
  // each knob at 0.3.
  static std::vector<Setting> EveryParameterChanged() {
    std::vector<Setting> settings;
    const std::vector<int> switches = Traits::Switches();
    for (const ListedParameter& row : Traits::Parameters()) {
      bool isSwitch = false;
      for (int s : switches) isSwitch = isSwitch || s == row.index;
      settings.push_back({row.index, isSwitch ? 1.0 - row.normalized : 0.3});
    }
    return settings;
  }
  static std::vector<unsigned char> ProgramChunk(Host& host) {
    void* data = nullptr;
    const intptr_t size = host.Dispatch(vst2::effGetChunk, 1, 0, &data);
    if (size <= 0) return {};
    return std::vector<unsigned char>(static_cast<unsigned char*>(data),
                                      static_cast<unsigned char*>(data) + size);
  }
};

using Classes = ::testing::Types<VarnokClass, TolvaneClass>;
TYPED_TEST_SUITE(PluginClass, Classes, NamedByKName);

// ---- Parameters -------------------------------------------------------------

TYPED_TEST(PluginClass, HostSeesTheParametersWithTheirDefaults) {
  typename TestFixture::Host host;
  ASSERT_NE(host.effect, nullptr);
  host.Open();
  ExpectParameterList(host, TypeParam::Parameters());
}

// A switch value between the steps, from host text or a stored state, is
// rounded to the nearest step, so that the display and the sound agree.
TYPED_TEST(PluginClass, SwitchValuesBetweenStepsRoundToTheNearestStep) {
  ExpectSwitchValuesBetweenStepsRoundToTheNearestStep<typename TestFixture::Host>(
      TypeParam::Switches());
}

// The reset takes the factor and the rate afresh and designs every block for
// their product; a rate change alone picks up the new factor at its reset.
TYPED_TEST(PluginClass, OversamplingFactorFollowsTheSwitchAndTheHostRate) {
  using Host = typename TestFixture::Host;
  std::vector<double> in(1, 0.0), right(1, 0.0), outL(1), outR(1);
  for (const FactorCase& c : TypeParam::Factors()) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, Oversampling " << c.value);
    Host host;
    host.SetRate(c.rate);
    host.Open();
    host.SetParam(TypeParam::kOversampling, c.value);
    auto p = host.probe();
    EXPECT_EQ(p.oversampling(), c.factor);
    EXPECT_EQ(p.resetPending(), 1);
    host.Process(in, right, outL, outR, 1);
    EXPECT_EQ(p.resetPending(), 0);
    EXPECT_EQ(p.hostRate(), c.rate);
    EXPECT_EQ(p.samplePeriod(), 1.0 / (c.factor * c.rate));
    EXPECT_EQ(p.processingRate(), 1.0 / p.samplePeriod());
    TypeParam::ExpectDesignedFor(p, c.factor * c.rate);
  }
  Host host;
  host.Open();
  host.SetRate(96000.0);
  EXPECT_EQ(host.probe().oversampling(), 2);
  EXPECT_EQ(host.probe().samplePeriod(), 1.0 / (2 * 96000.0));
  EXPECT_EQ(host.probe().resetPending(), 0);
}

// A program chunk carries every parameter: a new instance that loads it lists
// the same values and texts, gives the same chunk back, and plays as the
// instance it came from, sample for sample, on either channel (each channel's
// own controls sound only while it plays).
TYPED_TEST(PluginClass, StateRoundTripRestoresEveryParameterAndTheSound) {
  using Host = typename TestFixture::Host;
  for (double channel : {0.0, 1.0}) {
    SCOPED_TRACE(testing::Message() << "every parameter changed, Channel " << channel);
    Host source, loaded;
    source.Open();
    loaded.Open();
    for (const Setting& s : TestFixture::EveryParameterChanged()) {
      source.SetParam(s.first, s.first == TypeParam::kChannel ? channel : s.second);
    }
    std::vector<unsigned char> chunk = TestFixture::ProgramChunk(source);
    ASSERT_FALSE(chunk.empty()) << "the instance gave no program chunk";
    ASSERT_EQ(loaded.Dispatch(vst2::effSetChunk, 1, static_cast<intptr_t>(chunk.size()),
                              chunk.data()),
              1)
        << "the instance refused its own program chunk";
    for (const ListedParameter& row : TypeParam::Parameters()) {
      SCOPED_TRACE(row.name);
      EXPECT_EQ(loaded.Value(row.index), source.Value(row.index));
      if (row.index != TypeParam::kChannel) {
        EXPECT_NE(loaded.Value(row.index), row.defaultValue) << "the loaded state kept the default";
      }
      char sourceText[64] = {}, loadedText[64] = {};
      source.Dispatch(vst2::effGetParamDisplay, row.index, 0, sourceText);
      loaded.Dispatch(vst2::effGetParamDisplay, row.index, 0, loadedText);
      EXPECT_STREQ(loadedText, sourceText);
    }
    EXPECT_TRUE(TestFixture::ProgramChunk(loaded) == chunk)
        << "the loaded instance gives back another chunk than it was given";
    EXPECT_TRUE(PlayAlike(source, loaded))
        << "the loaded instance does not sound like the one its state came from";
  }
}

// ---- Deferred reset ---------------------------------------------------------

TYPED_TEST(PluginClass, EveryOversamplingCallRaisesAResetTheNextFrameServes) {
  typename TestFixture::Host host;
  host.Open();
  auto p = host.probe();
  std::vector<double> in(4, 0.1), right(4, 0.1), outL(4), outR(4);
  host.Process(in, right, outL, outR, 4);
  ASSERT_EQ(p.resetPending(), 0);

  host.SetParam(TypeParam::kOversampling, TypeParam::kLowerFactor);  // the value it already has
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

  host.SetParam(TypeParam::kOversampling, TypeParam::kHigherFactor);
  EXPECT_EQ(p.oversampling(), 8);
  EXPECT_EQ(p.samplePeriod(), 1.0 / (4 * 44100.0)) << "the factor change redesigned at once";
  host.SetBlockSize(256);  // a platform reset serves the pending one too
  EXPECT_EQ(p.resetPending(), 0);
  EXPECT_EQ(p.samplePeriod(), 1.0 / (8 * 44100.0));
}

// A state load ends with a pass over every parameter, which includes
// "Oversampling": the next frame starts with a reset at the loaded factor.
TYPED_TEST(PluginClass, StateLoadLeavesAResetPending) {
  using Host = typename TestFixture::Host;
  Host source;
  source.Open();
  source.SetParam(TypeParam::kChannel, 1.0);
  source.SetParam(TypeParam::kMonoStereo, TypeParam::kStereo);
  source.SetParam(TypeParam::kOversampling, TypeParam::kHigherFactor);
  std::vector<unsigned char> chunk = TestFixture::ProgramChunk(source);
  ASSERT_FALSE(chunk.empty());

  Host host;
  host.Open();
  std::vector<double> in(4, 0.1), right(4, 0.1), outL(4), outR(4);
  host.Process(in, right, outL, outR, 4);
  auto p = host.probe();
  ASSERT_EQ(p.resetPending(), 0);
  ASSERT_EQ(host.Dispatch(vst2::effSetChunk, 1, static_cast<intptr_t>(chunk.size()), chunk.data()),
            1);
  EXPECT_EQ(p.resetPending(), 1) << "a state load left no reset pending";
  EXPECT_EQ(p.oversampling(), 8);
  host.Process(in, right, outL, outR, 1);
  EXPECT_EQ(p.resetPending(), 0);
  EXPECT_EQ(p.samplePeriod(), 1.0 / (8 * 44100.0));
}

// Until the first reset the processing rate holds no value; a fresh instance
// therefore plays exactly like one the host reset before its first block.
TYPED_TEST(PluginClass, FirstFrameOfAFreshInstanceRunsTheReset) {
  typename TestFixture::Host fresh, reset;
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
  EXPECT_GT(MaxDifference(freshL, std::vector<double>(x.size(), 0.0)), 1e-3)
      << "a fresh instance played silence";
}

// A reset keeps the resampler histories, the triode stages' running values
// and the parameter-derived fields, and clears every filter of both chains.
TYPED_TEST(PluginClass, ResetKeepsTriodeAndResamplerStateAndClearsFilters) {
  using Probe = typename TestFixture::Probe;
  typename TestFixture::Host host;
  host.Open();
  host.SetParam(TypeParam::kMonoStereo, TypeParam::kStereo);
  host.SetParam(TypeParam::kOversampling, TypeParam::kHigherFactor);
  const std::vector<double> x = Tone(300);
  std::vector<double> outL, outR;
  host.Run(x, x, outL, outR);
  for (const Setting& s : TypeParam::OtherChannelBusy()) host.SetParam(s.first, s.second);
  host.Run(x, x, outL, outR);

  Probe p = host.probe();
  ASSERT_FALSE(Probe::FiltersCleared(p.leftChain()));
  ASSERT_FALSE(Probe::FiltersCleared(p.rightChain()));
  const std::vector<double> leftTriodes = Probe::TriodeStates(p.leftChain());
  const std::vector<double> rightTriodes = Probe::TriodeStates(p.rightChain());
  const std::vector<unsigned char> resamplers = p.AllResamplerStages();
  const std::vector<double> derived = p.DerivedFields();

  host.SetBlockSize(128);

  EXPECT_EQ(Probe::TriodeStates(p.leftChain()), leftTriodes)
      << "a reset moved the left triode stages";
  EXPECT_EQ(Probe::TriodeStates(p.rightChain()), rightTriodes)
      << "a reset moved the right triode stages";
  EXPECT_TRUE(p.AllResamplerStages() == resamplers) << "a reset touched the resampler histories";
  EXPECT_TRUE(Probe::FiltersCleared(p.leftChain()))
      << "a reset left filter state in the left chain";
  EXPECT_TRUE(Probe::FiltersCleared(p.rightChain()))
      << "a reset left filter state in the right chain";
  EXPECT_EQ(p.DerivedFields(), derived) << "a reset changed a field derived from the parameters";
}

TYPED_TEST(PluginClass, InnerStagesRestAtFactorTwoAndResumeAtFactorEight) {
  typename TestFixture::Host host;
  host.Open();
  host.SetParam(TypeParam::kOversampling, TypeParam::kHigherFactor);  // 8 at 44100 Hz
  const std::vector<double> x = Tone(200);
  std::vector<double> outL, outR;
  host.Run(x, x, outL, outR);
  auto p = host.probe();
  ASSERT_EQ(p.oversampling(), 8);
  const std::vector<unsigned char> inner = p.InnerStages();

  host.SetParam(TypeParam::kOversampling, TypeParam::kLowerFactor);
  host.SetRate(96000.0);
  ASSERT_EQ(p.oversampling(), 2);
  const std::vector<unsigned char> outer = BytesOf(p.leftUp2x());
  host.Run(x, x, outL, outR);
  EXPECT_TRUE(p.InnerStages() == inner) << "the 4x and 8x stages moved at factor 2";
  EXPECT_FALSE(BytesOf(p.leftUp2x()) == outer) << "the outer stage did not run at factor 2";

  host.SetRate(44100.0);
  host.SetParam(TypeParam::kOversampling, TypeParam::kHigherFactor);
  host.SetBlockSize(256);
  ASSERT_EQ(p.oversampling(), 8);
  EXPECT_TRUE(p.InnerStages() == inner)
      << "back at factor 8 the inner stages did not resume from their old histories";
}

// At a frame of silence (the anti-denormal term is 0 at a block's last frame)
// the chain sees exact zeros, so its state after one frame tells how many
// pairs ran through it: one at factor 2, two at 4, four at 8.
TYPED_TEST(PluginClass, ChainRunsOncePerPairOfOversampledSamples) {
  using Probe = typename TestFixture::Probe;
  struct Case {
    double rate;
    double value;
    int pairs;
  };
  const Case cases[] = {{96000.0, TypeParam::kLowerFactor, 1},
                        {44100.0, TypeParam::kLowerFactor, 2},
                        {44100.0, TypeParam::kHigherFactor, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "factor " << 2 * c.pairs);
    typename TestFixture::Host host;
    host.SetRate(c.rate);
    host.Open();
    host.SetParam(TypeParam::kOversampling, c.value);
    host.SetBlockSize(64);  // serves the reset before the frame
    Probe p = host.probe();
    ASSERT_EQ(p.oversampling(), 2 * c.pairs);
    const auto start = p.leftChain();

    std::vector<double> in(1, 0.0), right(1, 0.0), outL(1), outR(1);
    host.Process(in, right, outL, outR, 1);

    for (int pairs = c.pairs - 1; pairs <= c.pairs + 1; ++pairs) {
      auto expected = start;
      for (int n = 0; n < pairs; ++n) {
        double x0 = 0.0, x1 = 0.0;
        p.ProcessPair(expected, x0, x1);
      }
      const bool same = Probe::TriodeStates(expected) == Probe::TriodeStates(p.leftChain());
      EXPECT_EQ(same, pairs == c.pairs) << pairs << " pairs per frame "
                                        << (same ? "matched" : "did not match");
    }
  }
}

// ---- Mono and stereo --------------------------------------------------------

// Mono, the default: the right output is the left one, the right input is
// never read, and the right chain holds what the reset gave it, as in an
// instance the host reset without playing it.
TYPED_TEST(PluginClass, MonoCopiesTheLeftResultAndNeverReadsTheRightInput) {
  typename TestFixture::Host host, resetOnly;
  host.Open();
  resetOnly.Open();
  resetOnly.SetRate(44100.0);
  ASSERT_EQ(host.Value(TypeParam::kMonoStereo), TypeParam::kMono) << "the default is not mono";
  const int frames = 256;
  std::vector<double> left = Tone(frames);
  std::vector<double> poison(frames, std::nan(""));
  std::vector<double> outL(frames), outR(frames);
  for (int block = 0; block < 2; ++block) {
    SCOPED_TRACE(testing::Message() << "block " << block);
    host.Process(left, poison, outL, outR, frames);
    for (int i = 0; i < frames; ++i) {
      ASSERT_TRUE(std::isfinite(outL[i])) << "mono read the right input";
      ASSERT_EQ(outR[i], outL[i]) << "mono right output differs from the left at frame " << i;
    }
    EXPECT_TRUE(BytesOf(host.probe().rightChain()) == BytesOf(resetOnly.probe().rightChain()))
        << "the right chain ran in mono";
  }
}

TYPED_TEST(PluginClass, StereoRunsTheRightInputThroughItsOwnChain) {
  for (int channel : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "Channel " << channel);
    typename TestFixture::Host host;
    host.Open();
    host.SetParam(TypeParam::kMonoStereo, TypeParam::kStereo);
    host.SetParam(TypeParam::kChannel, channel);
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

TYPED_TEST(PluginClass, InPlaceBuffersGiveTheSameResultAsSeparateOnes) {
  ExpectInPlaceBuffersMatchSeparateOnes<typename TestFixture::Host>(TypeParam::kMonoStereo);
}

// A constant input leaves no constant output, on either channel: the 2 Hz
// high-pass at the end of the chain takes away what the stages before it let
// through (in Tolvane, without it, 0.4 % to 0.7 % of the onset stays for good).
TYPED_TEST(PluginClass, ConstantInputDecaysAtTheOutput) {
  for (int channel : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "Channel " << channel);
    typename TestFixture::Host host;
    host.Open();
    host.SetParam(TypeParam::kChannel, channel);
    const int frames = 3 * 44100;
    const std::vector<double> dc(frames, 0.05);
    std::vector<double> outL, outR;
    host.Run(dc, dc, outL, outR);
    double early = 0.0, late = 0.0;
    for (int i = 0; i < 4410; ++i) early = std::fmax(early, std::fabs(outL[i]));
    for (int i = frames - 4410; i < frames; ++i) late = std::fmax(late, std::fabs(outL[i]));
    EXPECT_GT(early, 1e-4) << "a constant input gave no output at all";
    EXPECT_LT(late, 1e-4 * early) << "a constant input still shows at the output after 3 s";
  }
}

// Subnormal numbers are flushed for the span of a block only: the host's
// thread gets its floating-point mode back unchanged.
TYPED_TEST(PluginClass, ProcessingLeavesTheHostThreadsFloatingPointModeAlone) {
#if defined(__SSE2__) || defined(_M_X64)
  typename TestFixture::Host host;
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

// ---- Bad input from the host ------------------------------------------------

TYPED_TEST(PluginClass, BadSamplesReadAsZeroAndOverflowsRecoverWithinABlock) {
  for (const std::vector<Setting>& settings : TypeParam::BadInputSettings()) {
    ExpectBadSamplesDoNotBreakTheInstance<typename TestFixture::Host>(settings, EveryBadSample());
  }
}

TYPED_TEST(PluginClass, RatesOutsideTheRealRangeAreRefusedWithoutAReset) {
  ExpectRefusedRatesLeaveThePlayUnchanged<typename TestFixture::Host>(
      {{TypeParam::kMonoStereo, TypeParam::kStereo}});
}

// ---- Creation and a session as a DAW runs it ----------------------------------

TYPED_TEST(PluginClass, AllocationFailureReturnsNullAndLeaksNothing) {
  ExpectFailedCreationsLeakNothing<typename TestFixture::Host>();
}

TYPED_TEST(PluginClass, DawSessionPlaysWithoutAllocatingOnTheProcessPath) {
  ExpectDawSessionWithoutAllocation<typename TestFixture::Host>();
}

}  // namespace
