// The Varnok plug-in: its identity, parameters and the reset, parameter and audio hooks.
#include "Varnok/varnok.h"

#include <cmath>
#include <tuple>

#include "ampdsp/stage_groups.h"
#include "platform/instance_mutex.h"
#include "platform/parameter_table.h"

using namespace varnok;

namespace {

constexpr ParameterDefinition kParameters[kParamCount] = {
    {"Input", false, 1.0, 0.0, 2.0},
    {"Channel", true, 0.0, 0.0, 1.0},
    {"Clean/Crunch", true, 0.0, 0.0, 1.0},
    {"Rhythm/Lead", true, 0.0, 0.0, 1.0},
    {"Drive A", false, 0.5, 0.0, 1.0},
    {"Low A", false, 0.5, 0.0, 1.0},
    {"Mid A", false, 0.5, 0.0, 1.0},
    {"High A", false, 0.5, 0.0, 1.0},
    {"Contour A", false, 0.5, 0.0, 1.0},
    {"Open/Focus A", true, 0.0, 0.0, 1.0},
    {"Bottom A", true, 0.0, 0.0, 1.0},
    {"Bright A", true, 0.0, 0.0, 1.0},
    {"Drive B", false, 0.5, 0.0, 1.0},
    {"Low B", false, 0.5, 0.0, 1.0},
    {"Mid B", false, 0.5, 0.0, 1.0},
    {"High B", false, 0.5, 0.0, 1.0},
    {"Contour B", false, 0.5, 0.0, 1.0},
    {"Open/Focus B", true, 0.0, 0.0, 1.0},
    {"Bottom B", true, 0.0, 0.0, 1.0},
    {"Bright B", true, 0.0, 0.0, 1.0},
    {"Output", false, 0.5, 0.0, 1.0},
    {"Oversampling", true, 0.0, 0.0, 1.0},
    {"Mono/Stereo", true, 0.0, 0.0, 1.0},
};

// The light slot of each parameter, or -1 for a parameter without a light.
constexpr int kLightOfParam[kParamCount] = {
    -1,                // Input
    kLightChannel,     // Channel
    kLightCleanCrunch, // Clean/Crunch
    kLightRhythmLead,  // Rhythm/Lead
    -1, -1, -1, -1, -1,
    kLightOpenFocusA,  // Open/Focus A
    kLightBottomA,     // Bottom A
    kLightBrightA,     // Bright A
    -1, -1, -1, -1, -1,
    kLightOpenFocusB,  // Open/Focus B
    kLightBottomB,     // Bottom B
    kLightBrightB,     // Bright B
    -1,                // Output
    kLightOversampling,
    kLightMonoStereo,
};

// Hosts recognise a VST2 plug-in by this id, so changing it would cut saved projects off from the
// plug-in.
constexpr int32_t kVarnokId = vst2::FourCharCode('V', 'R', 'N', 'K');
constexpr int32_t kOstrelMakerId = vst2::FourCharCode('O', 's', 'p', 'l');

// Mono (left input only, the result on both outputs) and stereo.
constexpr ChannelConfiguration kChannelConfigurations[] = {{1, 1}, {2, 2}};

// Varnok as hosts know it: version 1.0.0, no latency, an effect without MIDI
// that announces no state chunk.
PluginDescriptor VarnokDescriptor() {
  PluginDescriptor d;
  d.effectName = "Varnok";
  d.productName = "";
  d.vendor = "Ostrel plugins";
  d.version = 0x10000;
  d.uniqueId = kVarnokId;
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

// Cubic taper of the drive knobs, bounded to 0.0001..0.9999.
double DriveTaper(double v) {
  // Over 0..1 the cubic rises steadily from 0.0861 through 0.2952 at v = 0.5 to 0.9965, so the
  // bounds act only on values outside that range.
  double t = 0.770975 * v * v * v - 0.171884 * v * v + 0.311276 * v + 0.086128;
  if (t < 0.0001) t = 0.0001;
  if (t > 0.9999) t = 0.9999;
  return t;
}

// Level factor that keeps the loudness of the tone stack level over the
// contour control's range.
double ContourLevel(double c) { return 1.0298 * c - 0.1077 * c * c + 0.5225; }

// Clean mode halves the input gain, which applies to every input sample
// whichever amp channel runs.
constexpr double kCleanInputScale = 0.5;

}  // namespace

Varnok::Varnok(vst2::HostCallback host)
    : IPlugVST(host, VarnokDescriptor()) {
  hostRate = GetSampleRate();
  oversampling = 4;
  if (hostRate > kHighRateThreshold) oversampling = 2;
  setupRate = oversampling * hostRate;
  SetUpDsp();

  DefineParameters(*this, kParameters);
  BuildEditor();
  StoreDefaultPreset("-", 1);
}

Varnok::~Varnok() = default;

void Varnok::SetUpDsp() {
  leftChain = AmpChain{};
  leftChain.Setup(setupRate);
  rightChain = AmpChain{};
  rightChain.Setup(setupRate);
  engine.Clear();
}

bool Varnok::DspStateIsSound() const {
  return leftChain.StateIsSound() && rightChain.StateIsSound() && engine.StateIsSound();
}

// "Input" halved while "Clean/Crunch" reads clean: derived from the current
// values of both parameters, so it never depends on how often or in which
// order either was changed.
void Varnok::UpdateInputGain() {
  const double input = GetParam(kInput)->Value();
  // Tests the parameter with the same 0.5 threshold that sets cleanCrunch, so the two agree. Input
  // at 1.5 gives 0.75 in clean and 1.5 in crunch.
  inputGain = GetParam(kCleanCrunch)->Value() < 0.5 ? input * kCleanInputScale : input;
}

void Varnok::ApplyParamChange(int index) {
  ScopedLock lock(Mutex());
  if (index < 0 || index >= kParamCount) return;
  const double v = GetParam(index)->Value();

  switch (index) {
    case kInput: UpdateInputGain(); break;
    case kChannel: channel = IntegerPart(v); break;
    case kCleanCrunch:
      cleanCrunch = v >= 0.5 ? 1 : 0;
      UpdateInputGain();
      break;
    case kRhythmLead: rhythmLead = IntegerPart(v); break;
    case kDriveA:
      driveA = DriveTaper(v);
      {
        const double d = driveA;
        gainA = 0.75 * (0.590752 * d * d * d - 0.645902 * d * d + 0.888518 * d);
        invGainA = 1.0 / (gainA + 0.00001);
        sqrtTwoGainA = std::sqrt(2.0 * gainA);
      }
      break;
    case kLowA: lowA = v; break;
    case kMidA: midA = v; break;
    case kHighA: highA = v; break;
    case kContourA:
      contourA = v;
      contourLevelA = ContourLevel(v);
      break;
    case kOpenFocusA: openFocusA = IntegerPart(v); break;
    case kBottomA: bottomA = IntegerPart(v); break;
    case kBrightA: brightA = IntegerPart(v); break;
    case kDriveB: driveB = DriveTaper(v); break;
    case kLowB: lowB = v; break;
    case kMidB: midB = v; break;
    case kHighB: highB = v; break;
    case kContourB:
      contourB = v;
      contourLevelB = ContourLevel(v);
      break;
    case kOpenFocusB: openFocusB = IntegerPart(v); break;
    case kBottomB: bottomB = IntegerPart(v); break;
    case kBrightB: brightB = IntegerPart(v); break;
    case kOutput: outputGain = v; break;
    case kOversampling:
      // Only requested here; ProcessAudio redesigns at the next frame.
      resetPending = 1;
      oversampling = 2 * IntegerPart(v) + 2;
      if (GetSampleRate() < kHighRateThreshold) oversampling *= 2;
      break;
    case kMonoStereo: stereo = IntegerPart(v); break;
    default: break;
  }

  // Without an attached editor the lights are skipped; the fields above are
  // stored all the same.
  const int light = kLightOfParam[index];
  if (light >= 0 && panel != nullptr) PushLight(light, v >= 0.5 ? 1.0 : 0.0);
}

void Varnok::ResetDsp() {
  ScopedLock lock(Mutex());
  // Runs first because a new host rate may cross the threshold and change the factor, which the
  // lines below use.
  ApplyParamChange(kOversampling);
  hostRate = GetSampleRate();
  samplePeriod = 1.0 / (static_cast<double>(oversampling) * hostRate);
  processingRate = 1.0 / samplePeriod;
  // Both arguments mean the same rate, but the first has been through two reciprocals and may
  // differ in its last bits.
  leftChain.SetRate(processingRate, oversampling * hostRate);
  rightChain.SetRate(processingRate, oversampling * hostRate);
  // Last: ApplyParamChange above raised the flag again.
  resetPending = 0;
}

void Varnok::ProcessAudio(double** inputs, double** outputs, int frames) {
  engine.Process(
      inputs, outputs, frames, samplePeriod, inputGain, stereo, oversampling,
      [&] {
        if (resetPending == 1) ResetDsp();
      },
      [&](double* left, double* right, int count) { RunChains(left, right, count); },
      [&](double y) { return y * outputGain; });
  // A new set-up and a reset at the next frame: the instance then plays as a
  // new one would.
  ampdsp::SilenceAndClearIfBroken(
      outputs, frames, [&] { return DspStateIsSound(); },
      [&] {
        SetUpDsp();
        resetPending = 1;
      });
}

// Amp channel A: the three triode stages, each with the blocks after it.
auto Varnok::StageGroupsA(AmpChain& c) {
  using ampdsp::Stage;
  const int32_t bottom = bottomA;
  const int32_t bright = brightA;
  const int32_t crunch = cleanCrunch;
  const double drive = driveA;
  const double gain = gainA;
  const double sqrtTwoGain = sqrtTwoGainA;
  const double level = crunch == 1 ? 1.0 : 3.0 * invGainA;
  ampdsp::ToneStack* stack = openFocusA == 1 ? &c.toneStackFocusA : &c.toneStackOpenA;
  const double low = lowA, mid = midA, high = highA, contour = contourA;
  const double contourLevel = contourLevelA * 1.58;
  const double trimLevel = trim;
  return std::make_tuple(
      Stage(c.triodeA1,
            [&c, bottom, bright, drive, gain, sqrtTwoGain](double& x) {
              if (bottom == 1) {
                c.bottomShelfA.Process(x);
                x *= 0.75;
              } else {
                c.bottomCutA.Process(x);
              }
              x *= drive;
              if (bright == 1) {
                c.brightShelfA.Process(gain, sqrtTwoGain, x);
              } else {
                x *= gain;
              }
            }),
      Stage(c.triodeA2,
            [&c, crunch](double& x) {
              if (crunch == 1) {
                x *= 0.527;
                c.crunchShelfA.Process(x);
              } else {
                x *= 0.018;
                c.cleanShelfA.Process(x);
              }
              c.lowpassA2.Process(x);
            }),
      Stage(c.triodeA3, [&c, stack, level, low, mid, high, contour, contourLevel,
                         trimLevel](double& x) {
        x *= level;
        stack->Process(low, mid, high, contour, x);
        x *= contourLevel;
        x *= trimLevel;
        c.outputHighpass.Process(x);
      }));
}

// Amp channel B: the four triode stages, each with the blocks after it.
auto Varnok::StageGroupsB(AmpChain& c) {
  using ampdsp::Stage;
  const int32_t lead = rhythmLead;
  const int32_t bottom = bottomB;
  const int32_t bright = brightB;
  const double drive = driveB;
  ampdsp::ToneStack* stack = openFocusB == 1 ? &c.toneStackFocusB : &c.toneStackOpenB;
  const double low = lowB, mid = midB, high = highB, contour = contourB;
  const double contourLevel = contourLevelB;
  const double trimLevel = trim;
  return std::make_tuple(
      Stage(c.triodeB1,
            [&c, drive](double& x) {
              x *= 0.75;
              c.onePoleB1.Process(x);
              c.shelfB1.Process(x);
              x *= drive;
              c.lowpassB1.Process(x);
            }),
      Stage(c.triodeB2,
            [&c, lead](double& x) {
              if (lead == 1) {
                c.leadShelfB.Process(x);
                x *= 0.716;
                c.leadOnePoleB.Process(x);
              } else {
                c.rhythmShelfB.Process(x);
                x *= 0.325;
                c.rhythmOnePoleB.Process(x);
              }
              c.lowpassB2a.Process(x);
              c.lowpassB2b.Process(x);
            }),
      Stage(c.triodeB3,
            [&c](double& x) {
              c.onePoleB3.Process(x);
              x *= 0.8;
              c.lowpassB3a.Process(x);
              c.lowpassB3b.Process(x);
            }),
      Stage(c.triodeB4, [&c, bottom, bright, stack, low, mid, high, contour, contourLevel,
                         trimLevel](double& x) {
        if (bottom == 1) c.bottomShelfB.Process(x);
        if (bright == 1) c.brightPeakB.Process(x);
        stack->Process(low, mid, high, contour, x);
        x *= contourLevel;
        x *= trimLevel;
        c.outputHighpass.Process(x);
      }));
}

void Varnok::RunChains(double* left, double* right, int count) {
  if (channel == 0) {
    engine.RunChains([&](AmpChain& c) { return StageGroupsA(c); }, leftChain, rightChain, left,
                     right, count, processingRate);
  } else {
    engine.RunChains([&](AmpChain& c) { return StageGroupsB(c); }, leftChain, rightChain, left,
                     right, count, processingRate);
  }
}

// The plain order: each sample through every block, the earlier one first.
void Varnok::ProcessChainPair(AmpChain& chain, double& x0, double& x1) {
  const auto run = [&](auto groups) {
    ampdsp::RunGroups(groups, x0, processingRate);
    ampdsp::RunGroups(groups, x1, processingRate);
  };
  if (channel == 0) {
    run(StageGroupsA(chain));
  } else {
    run(StageGroupsB(chain));
  }
}
