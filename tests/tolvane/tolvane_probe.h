// Direct access to a Tolvane instance's fields, for the tests of what the
// effect record cannot show: the derived DSP fields, the pending reset, the
// chains' and resampler stages' state. One definition, shared by every test
// program that looks inside a Tolvane.
#pragma once

#include <vector>

#include "Tolvane/tolvane.h"
#include "tests/support/engine_bytes.h"
#include "tests/support/frame_reference.h"
#include "tests/support/plugin_instance.h"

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

  void ProcessPreampPair(tolvane::AmpChain& chain, double& x0, double& x1) {
    t.ProcessPreampPair(chain, x0, x1);
  }
  void ProcessPowerPair(tolvane::AmpChain& chain, double& x0, double& x1) {
    t.ProcessPowerPair(chain, x0, x1);
  }
  // Two samples at the processing rate through one chain's whole road.
  void ProcessPair(tolvane::AmpChain& chain, double& x0, double& x1) {
    t.ProcessPreampPair(chain, x0, x1);
    t.ProcessPowerPair(chain, x0, x1);
  }
  // The left side's whole road at the current factor, on copies: chain and
  // resampler cascade as they are now, then one host-rate sample through them.
  double LeftSideOnCopies(double x) {
    tolvane::AmpChain chain = t.leftChain;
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
  std::vector<unsigned char> InnerStages() { return InnerStageBytes(t.engine); }
  std::vector<unsigned char> AllResamplerStages() { return ResamplerBytes(t.engine); }
  // One block through the frame-by-frame reference order instead of the engine.
  void ReferenceProcess(double** inputs, double** outputs, int frames) {
    frame_reference::ProcessAudio(
        {t.samplePeriod, t.inputGain, t.stereo, t.oversampling, t.engine.cascades}, inputs,
        outputs, frames,
        [&] {
          if (t.resetPending == 1) t.ResetDsp();
        },
        [&](int side, double& x0, double& x1) {
          tolvane::AmpChain& chain = side == 0 ? t.leftChain : t.rightChain;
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
    return DspStateBytes(t.engine, t.leftChain, t.rightChain);
  }

  // The fields derived from the parameter values, in one list.
  std::vector<double> DerivedFields() {
    return {t.inputGain, t.drive,  t.low,  t.mid,        t.high,
            t.contour,   t.master, t.mix,  t.outputGain,
            double(t.channel), double(t.stereo), double(t.boost)};
  }

  // The running values of every triode stage of a chain.
  static std::vector<double> TriodeStates(const tolvane::AmpChain& c) {
    std::vector<double> states;
    for (const ampdsp::TriodeStage* s : {&c.triodeNormal, &c.triodeBright, &c.triodeMix,
                                         &c.triodeHigh1, &c.triodeHigh2, &c.triodeHigh3}) {
      states.insert(states.end(), {s->cathodeVoltage, s->plateVoltage, s->output});
    }
    return states;
  }
  // True when every filter, the tone stack, the drive network and the power
  // curve of a chain hold a reset's state.
  static bool FiltersCleared(const tolvane::AmpChain& c) {
    for (const ampdsp::Biquad* s : {&c.lowpassMix, &c.lowpassHigh1, &c.lowpassHigh2,
                                    &c.dividerBright, &c.dividerHigh1, &c.dividerHigh2,
                                    &c.outputHighpass}) {
      if (!(s->x1 == 0.0 && s->x2 == 0.0 && s->y1 == 0.0 && s->y2 == 0.0)) return false;
    }
    const ampdsp::ToneStack& s = c.toneStack;
    const tolvane::DriveNetwork& d = c.driveNetwork;
    return s.s1 == 0.0 && s.s2 == 0.0 && s.s3 == 0.0 && s.cachedLow == 10.0 && d.x1 == 0.0 &&
           d.x2 == 0.0 && d.y1 == 0.0 && d.y2 == 0.0 && d.cachedPosition == 10.0 &&
           c.powerCurve.lastOutput == 0.0;
  }
};
