// Direct access to a Varnok instance's fields, for the tests of what the
// effect record cannot show: the derived DSP fields, the pending reset, the
// chains' and resampler stages' state. One definition, shared by every test
// program that looks inside a Varnok.
#pragma once

#include <vector>

#include "Varnok/varnok.h"
#include "tests/support/engine_bytes.h"
#include "tests/support/frame_reference.h"
#include "tests/support/plugin_instance.h"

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
#undef VARNOK_FIELD

  // Two samples at the processing rate through one chain's whole road.
  void ProcessPair(varnok::AmpChain& chain, double& x0, double& x1) {
    v.ProcessChainPair(chain, x0, x1);
  }
  // The inner stages' whole state, as bytes.
  std::vector<unsigned char> InnerStages() { return InnerStageBytes(v.engine); }
  std::vector<unsigned char> AllResamplerStages() { return ResamplerBytes(v.engine); }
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
    return DspStateBytes(v.engine, v.leftChain, v.rightChain);
  }

  // The fields derived from the parameter values, in one list.
  std::vector<double> DerivedFields() {
    return {v.inputGain,    v.driveA,   v.driveB,   v.gainA,    v.invGainA,
            v.sqrtTwoGainA, v.lowA,     v.midA,     v.highA,    v.contourA,
            v.contourLevelA, v.lowB,    v.midB,     v.highB,    v.contourB,
            v.contourLevelB, v.outputGain,
            double(v.channel),    double(v.cleanCrunch), double(v.rhythmLead),
            double(v.openFocusA), double(v.bottomA),     double(v.brightA),
            double(v.openFocusB), double(v.bottomB),     double(v.brightB),
            double(v.stereo)};
  }

  // The running values of every triode stage of a chain.
  static std::vector<double> TriodeStates(const varnok::AmpChain& c) {
    std::vector<double> states;
    for (const ampdsp::TriodeStage* t : {&c.triodeB1, &c.triodeB2, &c.triodeB3, &c.triodeB4,
                                         &c.triodeA1, &c.triodeA2, &c.triodeA3}) {
      states.insert(states.end(), {t->cathodeVoltage, t->plateVoltage, t->output});
    }
    return states;
  }
  // True when every filter and tone stack of a chain holds a reset's state.
  static bool FiltersCleared(const varnok::AmpChain& c) {
    const ampdsp::Biquad* sections[] = {
        &c.lowpassB1,   &c.lowpassB2a,   &c.lowpassB3a,   &c.lowpassB2b,   &c.lowpassB3b,
        &c.lowpassA2,   &c.shelfB1,      &c.brightShelfA, &c.crunchShelfA, &c.rhythmShelfB,
        &c.leadShelfB,  &c.bottomShelfB, &c.bottomShelfA, &c.cleanShelfA,  &c.brightPeakB,
        &c.outputHighpass};
    for (const ampdsp::Biquad* s : sections) {
      if (!(s->x1 == 0.0 && s->x2 == 0.0 && s->y1 == 0.0 && s->y2 == 0.0)) return false;
    }
    const ampdsp::OnePoleLowpass* onePoles[] = {&c.onePoleB1, &c.rhythmOnePoleB,
                                                &c.leadOnePoleB, &c.onePoleB3};
    for (const ampdsp::OnePoleLowpass* f : onePoles) {
      if (f->y1 != 0.0) return false;
    }
    for (const ampdsp::ToneStack* t : {&c.toneStackOpenA, &c.toneStackFocusA,
                                       &c.toneStackOpenB, &c.toneStackFocusB}) {
      if (!(t->s1 == 0.0 && t->s2 == 0.0 && t->s3 == 0.0 && t->cachedLow == 10.0 &&
            t->cachedMid == 10.0 && t->cachedHigh == 10.0 && t->cachedContour == 10.0)) {
        return false;
      }
    }
    return c.bottomCutA.x1 == 0.0 && c.bottomCutA.y1 == 0.0;
  }
};
