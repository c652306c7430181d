#include "Varnok/varnok.h"

#include <cmath>

#include "platform/instance_mutex.h"
#include "platform/parameter_table.h"

namespace {

constexpr ParameterDefinition kParameters[kVarnokParamCount] = {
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
constexpr int kLightOfParam[kVarnokParamCount] = {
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

constexpr int32_t kVarnokId = vst2::FourCharCode('V', 'R', 'N', 'K');
constexpr int32_t kOstrelMakerId = vst2::FourCharCode('O', 's', 'p', 'l');

// Host rates from here on run at the lower factors (2 and 4).
constexpr double kHighRateThreshold = 60000.0;

// Switches read by their integer part truncate toward zero, so 0.7 reads 0.
// The platform keeps every value finite and within its range.
int32_t IntegerPart(double v) { return static_cast<int32_t>(v); }

// Cubic taper of the drive knobs, bounded to 0.0001..0.9999.
double DriveTaper(double v) {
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
    : IPlugVST(host, kVarnokParamCount, "1-1 2-2", 1, "Varnok", "", "Ostrel plugins", 0x10000,
               kVarnokId, kOstrelMakerId, 0, false, false, false) {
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

bool Varnok::DspStateIsFinite() const {
  return leftChain.StateIsFinite() && rightChain.StateIsFinite() && engine.StateIsFinite();
}

// "Input" halved while "Clean/Crunch" reads clean: derived from the current
// values of both parameters, so it never depends on how often or in which
// order either was changed.
void Varnok::UpdateInputGain() {
  const double input = GetParam(kInput)->Value();
  inputGain = GetParam(kCleanCrunch)->Value() < 0.5 ? input * kCleanInputScale : input;
}

void Varnok::ApplyParamChange(int index) {
  ScopedLock lock(Mutex());
  if (index < 0 || index >= kVarnokParamCount) return;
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
  if (light >= 0 && GetEditor() != nullptr) PushLight(light, v >= 0.5 ? 1.0 : 0.0);
}

void Varnok::ResetDsp() {
  ScopedLock lock(Mutex());
  ApplyParamChange(kOversampling);
  hostRate = GetSampleRate();
  samplePeriod = 1.0 / (static_cast<double>(oversampling) * hostRate);
  processingRate = 1.0 / samplePeriod;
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
      [&](double* left, double* right, int count) {
        RunChain(leftChain, left, count);
        if (right != nullptr) RunChain(rightChain, right, count);
      },
      [&](double y) { return y * outputGain; });
  // A new set-up and a reset at the next frame: the instance then plays as a
  // new one would.
  ampdsp::SilenceAndClearIfNotFinite(
      outputs, frames, [&] { return DspStateIsFinite(); },
      [&] {
        SetUpDsp();
        resetPending = 1;
      });
}

void Varnok::RunChain(AmpChain& chain, double* samples, int count) {
  for (int i = 0; i < count; i += 2) ProcessChainPair(chain, samples[i], samples[i + 1]);
}

void Varnok::ProcessChainPair(AmpChain& chain, double& x0, double& x1) {
  using ampdsp::Biquad;
  const auto gain = [&](double g) {
    x0 *= g;
    x1 *= g;
  };
  const auto plain = [&](Biquad& section) {
    section.Process(x0);
    section.Process(x1);
  };
  const auto onePole = [&](auto& filter) {
    filter.Process(x0);
    filter.Process(x1);
  };
  const auto triode = [&](ampdsp::TriodeStage& stage) {
    stage.Process(x0, processingRate);
    stage.Process(x1, processingRate);
  };
  const auto toneStack = [&](ampdsp::ToneStack& stack, const double& low, const double& mid,
                             const double& high, const double& contour) {
    stack.Process(low, mid, high, contour, x0);
    stack.Process(low, mid, high, contour, x1);
  };

  if (channel == 0) {
    const int32_t bottom = bottomA;
    const int32_t bright = brightA;
    const int32_t crunch = cleanCrunch;
    const int32_t focus = openFocusA;

    triode(chain.triodeA1);
    if (bottom == 1) {
      plain(chain.bottomShelfA);
      gain(0.75);
    } else {
      onePole(chain.bottomCutA);
    }
    gain(driveA);
    if (bright == 1) {
      chain.brightShelfA.Process(gainA, sqrtTwoGainA, x0);
      chain.brightShelfA.Process(gainA, sqrtTwoGainA, x1);
    } else {
      gain(gainA);
    }
    triode(chain.triodeA2);
    double level;
    if (crunch == 1) {
      gain(0.527);
      plain(chain.crunchShelfA);
      level = 1.0;
    } else {
      gain(0.018);
      plain(chain.cleanShelfA);
      level = 3.0 * invGainA;
    }
    plain(chain.lowpassA2);
    triode(chain.triodeA3);
    gain(level);
    toneStack(focus == 1 ? chain.toneStackFocusA : chain.toneStackOpenA, lowA, midA, highA,
              contourA);
    gain(contourLevelA * 1.58);
  } else {
    const int32_t lead = rhythmLead;
    const int32_t bottom = bottomB;
    const int32_t bright = brightB;
    const int32_t focus = openFocusB;

    triode(chain.triodeB1);
    gain(0.75);
    onePole(chain.onePoleB1);
    plain(chain.shelfB1);
    gain(driveB);
    plain(chain.lowpassB1);
    triode(chain.triodeB2);
    if (lead == 1) {
      plain(chain.leadShelfB);
      gain(0.716);
      onePole(chain.leadOnePoleB);
    } else {
      plain(chain.rhythmShelfB);
      gain(0.325);
      onePole(chain.rhythmOnePoleB);
    }
    plain(chain.lowpassB2a);
    plain(chain.lowpassB2b);
    triode(chain.triodeB3);
    onePole(chain.onePoleB3);
    gain(0.8);
    plain(chain.lowpassB3a);
    plain(chain.lowpassB3b);
    triode(chain.triodeB4);
    if (bottom == 1) plain(chain.bottomShelfB);
    if (bright == 1) plain(chain.brightPeakB);
    toneStack(focus == 1 ? chain.toneStackFocusB : chain.toneStackOpenB, lowB, midB, highB,
              contourB);
    gain(contourLevelB);
  }

  gain(trim);
  plain(chain.outputHighpass);
}
