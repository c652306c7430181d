// The Tolvane plug-in: its identity, parameters and the reset, parameter and audio hooks.
#include "Tolvane/tolvane.h"

#include <cmath>
#include <initializer_list>
#include <tuple>

#include "ampdsp/stage_groups.h"
#include "platform/instance_mutex.h"
#include "platform/parameter_table.h"

using namespace tolvane;

namespace {

// "Mono/Stereo" and "Oversampling" default to 1: mono and the lower factor.
constexpr ParameterDefinition kParameters[kParamCount] = {
    {"Input", false, 1.0, 0.0, 2.0},
    {"Channel", true, 0.0, 0.0, 1.0},
    {"Drive", false, 0.5, 0.0, 1.0},
    {"MixSLP", false, 0.5, 0.0, 1.0},
    {"Low", false, 0.5, 0.0, 1.0},
    {"Mid", false, 0.5, 0.0, 1.0},
    {"High", false, 0.5, 0.0, 1.0},
    {"Contour", false, 0.5, 0.0, 1.0},
    {"Master", false, 0.5, 0.0, 1.0},
    {"Output", false, 0.5, 0.0, 1.0},
    {"Mono/Stereo", true, 1.0, 0.0, 1.0},
    {"Oversampling", true, 1.0, 0.0, 1.0},
    {"Boost", true, 0.0, 0.0, 1.0},
};

constexpr int32_t kTolvaneId = vst2::FourCharCode('T', 'L', 'V', 'N');
constexpr int32_t kOstrelMakerId = vst2::FourCharCode('O', 's', 'p', 'l');

// Mono (left input only, the result on both outputs) and stereo.
constexpr ChannelConfiguration kChannelConfigurations[] = {{1, 1}, {2, 2}};

// Tolvane as hosts know it: version 1.0.0, no latency, an effect without MIDI
// that announces no state chunk.
PluginDescriptor TolvaneDescriptor() {
  PluginDescriptor d;
  d.effectName = "Tolvane";
  d.productName = "";
  d.vendor = "Ostrel plugins";
  d.version = 0x10000;
  d.uniqueId = kTolvaneId;
  d.makerId = kOstrelMakerId;
  d.paramCount = kParamCount;
  d.presetCount = 1;
  d.channels = kChannelConfigurations;
  d.channelCount = 2;
  return d;
}

// Host rates from here on run at the lower factors (2 and 4).
constexpr double kHighRateThreshold = 60000.0;

// Switches read by their integer part truncate toward zero, so 0.7 reads 0.
// The platform keeps every value finite and within its range.
int32_t IntegerPart(double v) { return static_cast<int32_t>(v); }

// Cubic taper of "Drive" and "Low", bounded to 0.0001..0.9999.
double Taper(double v) {
  double t = 1.1426 * v * v * v - 0.1662 * v * v + 0.0229 * v;
  if (t < 0.0001) t = 0.0001;
  if (t > 0.9999) t = 0.9999;
  return t;
}

// The factor of 2 at the output stage, applied after "Output".
constexpr double kOutputScale = 2.0;

}  // namespace

Tolvane::Tolvane(vst2::HostCallback host)
    : IPlugVST(host, TolvaneDescriptor()) {
  hostRate = GetSampleRate();
  oversampling = 4;
  if (hostRate > kHighRateThreshold) oversampling = 2;

  // Only the triode stages and drive networks take circuit values here; the
  // filters and tone stacks get their first design from the reset that
  // resetPending forces before the first frame.
  setupRate = oversampling * hostRate;
  SetUpDsp();

  DefineParameters(*this, kParameters);
  BuildEditor();
  StoreDefaultPreset("-", 1);
}

Tolvane::~Tolvane() = default;

void Tolvane::SetUpDsp() {
  leftChain = tolvane::AmpChain{};
  rightChain = tolvane::AmpChain{};
  leftChain.Setup(setupRate);
  rightChain.Setup(setupRate);
  engine.Clear();
}

bool Tolvane::DspStateIsSound() const {
  return leftChain.StateIsSound() && rightChain.StateIsSound() && engine.StateIsSound();
}

void Tolvane::ApplyParamChange(int index) {
  ScopedLock lock(Mutex());
  if (index < 0 || index >= kParamCount) return;
  const double v = GetParam(index)->Value();

  switch (index) {
    case kInput: inputGain = v; break;
    case kChannel: channel = IntegerPart(v); break;
    case kDrive: drive = Taper(v); break;
    case kMixSlp: mix = v; break;
    case kLow: low = Taper(v); break;
    case kMid: mid = v; break;
    case kHigh: high = v; break;
    case kContour: contour = v; break;
    case kMaster: master = v; break;
    case kOutput: outputGain = v; break;
    case kMonoStereo: stereo = v < 0.5 ? 1 : 0; break;
    case kOversampling:
      // Only requested here; ProcessAudio redesigns at the next frame.
      resetPending = 1;
      oversampling = v < 0.5 ? 4 : 2;
      if (GetSampleRate() < kHighRateThreshold) oversampling *= 2;
      break;
    case kBoost: boost = IntegerPart(v); break;
    default: break;
  }
}

void Tolvane::ResetDsp() {
  ScopedLock lock(Mutex());
  ApplyParamChange(kOversampling);
  hostRate = GetSampleRate();
  samplePeriod = 1.0 / (static_cast<double>(oversampling) * hostRate);
  processingRate = 1.0 / samplePeriod;
  leftChain.Reset(processingRate, oversampling * hostRate);
  rightChain.Reset(processingRate, oversampling * hostRate);
  // Last: ApplyParamChange above raised the flag again.
  resetPending = 0;
}

void Tolvane::ProcessAudio(double** inputs, double** outputs, int frames) {
  engine.Process(
      inputs, outputs, frames, samplePeriod, inputGain, stereo, oversampling,
      [&] {
        if (resetPending == 1) ResetDsp();
      },
      [&](double* left, double* right, int count) { RunChains(left, right, count); },
      [&](double y) { return (y * outputGain) * kOutputScale; });
  // A new set-up and a reset at the next frame: the instance then plays as a
  // new one would.
  ampdsp::SilenceAndClearIfBroken(
      outputs, frames, [&] { return DspStateIsSound(); },
      [&] {
        SetUpDsp();
        resetPending = 1;
      });
}

// Channel 1: the input doubled, then the three triode stages, each with the
// blocks after it.
auto Tolvane::HighGainGroups(tolvane::AmpChain& c) {
  using ampdsp::Stage;
  using ampdsp::Tail;
  const double position = 1.0 - drive;
  const int32_t boosted = boost;
  // With "Boost" on the preamp's output also drops by 0.1.
  const double offset = 0.1 * static_cast<double>(boost);
  return std::make_tuple(Tail([](double& x) { x *= 2.0; }),
                         Stage(c.triodeHigh1,
                               [&c, position, boosted](double& x) {
                                 c.driveNetwork.Process(x, position);
                                 if (boosted == 1) x *= 3.0;
                                 c.dividerHigh1.Process(x);
                                 c.lowpassHigh1.Process(x);
                               }),
                         Stage(c.triodeHigh2,
                               [&c](double& x) {
                                 c.dividerHigh2.Process(x);
                                 c.lowpassHigh2.Process(x);
                               }),
                         Stage(c.triodeHigh3, [offset](double& x) { x = 0.52 * x - offset; }));
}

// Channel 0: the normal and the bright stage on the same input, blended, and
// the second stage.
auto Tolvane::TwoVoicingGroups(tolvane::AmpChain& c) {
  // The bright side weighs 2.5 times as much as the normal one.
  const double brightWeight = mix * 2.5;
  const double normalWeight = 1.0 - mix;
  const double gain = drive;
  return std::make_tuple(
      ampdsp::TwinStage(c.triodeNormal, c.triodeBright,
                        [&c, brightWeight, normalWeight, gain](double normal, double bright,
                                                               double& x) {
                          c.dividerBright.Process(bright);
                          x = (brightWeight * bright + normalWeight * normal) * gain;
                          c.lowpassMix.Process(x);
                        }),
      ampdsp::Stage(c.triodeMix, [](double&) {}));
}

// The power section, after either preamp channel, in its four parts: the
// soft limit, the tone stack, the level with the power-amp curve, and the
// output high-pass. RunPowerSection runs the soft limit over a whole block, so
// that its exponentials come one after another, then the other parts in one
// pass; ProcessPowerPair runs them sample by sample.
struct Tolvane::PowerSection {
  tolvane::AmpChain& c;
  double rate, ceiling;
  double bass, middle, treble, slope;
  double level, masterGain;

  // Positive excursions approach the ceiling with slope 1 at 0; zero and
  // negative samples pass unchanged.
  void SoftLimit(double& x) const {
    if (x > 0.0) x = (1.0 - std::exp(-(x * rate))) * ceiling;
  }
  void ToneStack(double& x) const { c.toneStack.Process(bass, middle, treble, slope, x); }
  void Level(double& x) const {
    x = (level * x) * masterGain;
    c.powerCurve.Lookup(x);
  }
  void Highpass(double& x) const { c.outputHighpass.Process(x); }
};

Tolvane::PowerSection Tolvane::PowerOf(tolvane::AmpChain& c) const {
  // The contour level keeps the loudness level over the contour control's
  // range; "Master" keeps a tenth of the level at 0.
  const double level =
      ((contour * 1.0298) - (contour * 0.1077) * contour + 0.5225) * contourLevelScale;
  return {c, softLimitRate, softLimitCeiling, low, mid, high, contour, level, master * 0.9 + 0.1};
}

void Tolvane::RunPowerSection(tolvane::AmpChain& chain, double* x, int count) const {
  const PowerSection power = PowerOf(chain);
  for (int i = 0; i < count; ++i) power.SoftLimit(x[i]);
  // The tone stack, the level with the curve and the high-pass in one pass,
  // the two filters' states in locals: their recursions then overlap, and
  // no state goes through memory from one sample to the next.
  ampdsp::ToneStack& stack = chain.toneStack;
  const ampdsp::Biquad& hp = chain.outputHighpass;
  double s1 = stack.s1, s2 = stack.s2, s3 = stack.s3;
  double x1 = hp.x1, x2 = hp.x2, y1 = hp.y1, y2 = hp.y2;
  // The controls hold still for the whole block: one look at them serves it.
  if (count > 0) stack.UpdateCoefficients(power.bass, power.middle, power.treble, power.slope);
  for (int i = 0; i < count; ++i) {
    double y = stack.Step(x[i], s1, s2, s3);
    power.Level(y);
    x[i] = ampdsp::DirectFormStep(y, hp.b0, hp.b1, hp.b2, hp.a1, hp.a2, hp.invA0, x1, x2, y1, y2);
  }
  stack.s1 = s1;
  stack.s2 = s2;
  stack.s3 = s3;
  chain.outputHighpass.x1 = x1;
  chain.outputHighpass.x2 = x2;
  chain.outputHighpass.y1 = y1;
  chain.outputHighpass.y2 = y2;
}

void Tolvane::RunChains(double* left, double* right, int count) {
  if (channel == 1) {
    engine.RunChains([&](tolvane::AmpChain& c) { return HighGainGroups(c); }, leftChain,
                     rightChain, left, right, count, processingRate);
  } else {
    engine.RunChains([&](tolvane::AmpChain& c) { return TwoVoicingGroups(c); }, leftChain,
                     rightChain, left, right, count, processingRate);
  }
  RunPowerSection(leftChain, left, count);
  if (right != nullptr) RunPowerSection(rightChain, right, count);
}

// The plain order: each sample through every block, the earlier one first.
void Tolvane::ProcessPreampPair(tolvane::AmpChain& chain, double& x0, double& x1) {
  const auto run = [&](auto groups) {
    ampdsp::RunGroups(groups, x0, processingRate);
    ampdsp::RunGroups(groups, x1, processingRate);
  };
  if (channel == 1) {
    run(HighGainGroups(chain));
  } else {
    run(TwoVoicingGroups(chain));
  }
}

void Tolvane::ProcessPowerPair(tolvane::AmpChain& chain, double& x0, double& x1) {
  const PowerSection power = PowerOf(chain);
  for (double* x : {&x0, &x1}) {
    power.SoftLimit(*x);
    power.ToneStack(*x);
    power.Level(*x);
    power.Highpass(*x);
  }
}
