#include "Tolvane/tolvane.h"

#include <cmath>

#include "platform/instance_mutex.h"
#include "platform/parameter_table.h"

namespace {

// "Mono/Stereo" and "Oversampling" default to 1: mono and the lower factor.
constexpr ParameterDefinition kParameters[kTolvaneParamCount] = {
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
    : IPlugVST(host, kTolvaneParamCount, "1-1 2-2", 1, "Tolvane", "", "Ostrel plugins", 0x10000,
               kTolvaneId, kOstrelMakerId, 0, false, false, false) {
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

bool Tolvane::DspStateIsFinite() const {
  return leftChain.StateIsFinite() && rightChain.StateIsFinite() && engine.StateIsFinite();
}

void Tolvane::ApplyParamChange(int index) {
  ScopedLock lock(Mutex());
  if (index < 0 || index >= kTolvaneParamCount) return;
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
      [&](double* left, double* right, int count) {
        RunChain(leftChain, left, count);
        if (right != nullptr) RunChain(rightChain, right, count);
      },
      [&](double y) { return (y * outputGain) * kOutputScale; });
  // A new set-up and a reset at the next frame: the instance then plays as a
  // new one would.
  ampdsp::SilenceAndClearIfNotFinite(
      outputs, frames, [&] { return DspStateIsFinite(); },
      [&] {
        SetUpDsp();
        resetPending = 1;
      });
}

void Tolvane::RunChain(tolvane::AmpChain& chain, double* samples, int count) {
  for (int i = 0; i < count; i += 2) {
    ProcessPreampPair(chain, samples[i], samples[i + 1]);
    ProcessPowerPair(chain, samples[i], samples[i + 1]);
  }
}

void Tolvane::ProcessPreampPair(tolvane::AmpChain& chain, double& x0, double& x1) {
  const auto gain = [&](double g) {
    x0 *= g;
    x1 *= g;
  };
  const auto section = [](ampdsp::Biquad& s, double& a, double& b) {
    s.Process(a);
    s.Process(b);
  };
  const auto triode = [&](ampdsp::TriodeStage& stage, double& a, double& b) {
    stage.Process(a, processingRate);
    stage.Process(b, processingRate);
  };

  if (channel == 1) {
    gain(2.0);
    const double position = 1.0 - drive;
    triode(chain.triodeHigh1, x0, x1);
    chain.driveNetwork.Process(x0, position);
    chain.driveNetwork.Process(x1, position);
    if (boost == 1) gain(3.0);
    section(chain.dividerHigh1, x0, x1);
    section(chain.lowpassHigh1, x0, x1);
    triode(chain.triodeHigh2, x0, x1);
    section(chain.dividerHigh2, x0, x1);
    section(chain.lowpassHigh2, x0, x1);
    triode(chain.triodeHigh3, x0, x1);
    // With "Boost" on the preamp's output also drops by 0.1.
    const double offset = 0.1 * static_cast<double>(boost);
    x0 = 0.52 * x0 - offset;
    x1 = 0.52 * x1 - offset;
  } else {
    double normal0 = x0, normal1 = x1;
    double bright0 = x0, bright1 = x1;
    triode(chain.triodeNormal, normal0, normal1);
    triode(chain.triodeBright, bright0, bright1);
    section(chain.dividerBright, bright0, bright1);
    // The bright side weighs 2.5 times as much as the normal one.
    const double brightWeight = mix * 2.5;
    const double normalWeight = 1.0 - mix;
    x0 = (brightWeight * bright0 + normalWeight * normal0) * drive;
    x1 = (brightWeight * bright1 + normalWeight * normal1) * drive;
    section(chain.lowpassMix, x0, x1);
    triode(chain.triodeMix, x0, x1);
  }
}

void Tolvane::ProcessPowerPair(tolvane::AmpChain& chain, double& x0, double& x1) {
  // Positive excursions approach the ceiling with slope 1 at 0; zero and
  // negative samples pass unchanged.
  const auto softLimit = [&](double& s) {
    if (s > 0.0) s = (1.0 - std::exp(-(s * softLimitRate))) * softLimitCeiling;
  };
  softLimit(x0);
  softLimit(x1);
  chain.toneStack.Process(low, mid, high, contour, x0);
  chain.toneStack.Process(low, mid, high, contour, x1);
  // The contour level keeps the loudness level over the contour control's
  // range; "Master" keeps a tenth of the level at 0.
  const double level =
      ((contour * 1.0298) - (contour * 0.1077) * contour + 0.5225) * contourLevelScale;
  const double masterGain = master * 0.9 + 0.1;
  x0 = (level * x0) * masterGain;
  x1 = (level * x1) * masterGain;
  chain.powerCurve.Lookup(x0);
  chain.powerCurve.Lookup(x1);
  chain.outputHighpass.Process(x0);
  chain.outputHighpass.Process(x1);
}
