// Varnok's amp chain: set-up, rate changes and the designs of its filters.
#include "Varnok/amp_chain.h"

#include "ampdsp/triode_tables.h"

namespace varnok {

namespace {

using ampdsp::Biquad;

// Every argument after the curve is a plain double, so two swapped values would still compile.
// Shared constants and per-stage values alternate here.
void SetupTriode(ampdsp::TriodeStage& stage, const TriodeStageCircuit& circuit, double rate) {
  stage.Setup(ampdsp::VarnokTriodeSettings, ampdsp::TriodeCurveV, kTriodeGridResistor,
              circuit.cathodeResistor, circuit.cathodeCapacitor, kTriodeSupplyVoltage,
              kTriodePlateResistor, circuit.startPlateVoltage, kTriodeSeriesResistor,
              circuit.loadResistor, circuit.couplingCapacitor, rate);
}

void SetupToneStack(ampdsp::ToneStack& stack, const ToneStackComponents& c, double rate) {
  stack.Setup(c.C1, c.C2, c.C3, c.R1, c.R2, c.R3, c.R4, rate);
}

}  // namespace

void AmpChain::Setup(double rate) {
  DesignFilters(rate);
  SetupTriode(triodeB1, kTriodeB1, rate);
  SetupTriode(triodeB2, kTriodeB2, rate);
  SetupTriode(triodeB3, kTriodeB3, rate);
  SetupTriode(triodeB4, kTriodeB4, rate);
  SetupTriode(triodeA1, kTriodeA1, rate);
  SetupTriode(triodeA2, kTriodeA2, rate);
  SetupTriode(triodeA3, kTriodeA3, rate);
}

void AmpChain::SetRate(double rate, double designRate) {
  DesignFilters(designRate);
  // A stage added to Setup needs a line here too, or it keeps running at its old rate.
  triodeB1.SetRate(rate);
  triodeB2.SetRate(rate);
  triodeB3.SetRate(rate);
  triodeB4.SetRate(rate);
  triodeA1.SetRate(rate);
  triodeA2.SetRate(rate);
  triodeA3.SetRate(rate);
}

// Low-pass and high-pass designs take a gain argument they do not use: 1.0.
void AmpChain::DesignFilters(double rate) {
  Biquad::DesignLowpass(lowpassB1, 3000.0, 0.7, 1.0, rate);
  Biquad::DesignLowpass(lowpassB2a, 3000.0, 0.7, 1.0, rate);
  Biquad::DesignLowpass(lowpassB3a, 3000.0, 0.7, 1.0, rate);
  Biquad::DesignLowpass(lowpassB2b, 5000.0, 0.7, 1.0, rate);
  Biquad::DesignLowpass(lowpassB3b, 5000.0, 0.7, 1.0, rate);
  Biquad::DesignLowpass(lowpassA2, 5000.0, 0.7, 1.0, rate);
  // The first argument is the inverse of the corner: 750 Hz gives 0.159155 / 750, a time constant
  // of about 0.21 ms.
  onePoleB1.Setup(1.0 / 750.0, kOnePoleTimeScale, rate);
  rhythmOnePoleB.Setup(1.0 / 3000.0, kOnePoleTimeScale, rate);
  leadOnePoleB.Setup(1.0 / 2700.0, kOnePoleTimeScale, rate);
  onePoleB3.Setup(1.0 / 3250.0, kOnePoleTimeScale, rate);
  bottomCutA.Setup(1.0 / 250.0, kOnePoleTimeScale, rate);
  shelfB1.Setup(5000.0, 0.7, 0.333, rate);
  brightShelfA.Setup(3000.0, 0.7, 0.333, rate);
  crunchShelfA.Setup(500.0, 0.7, 0.45, rate);
  rhythmShelfB.Setup(300.0, 0.7, 0.666, rate);
  leadShelfB.Setup(500.0, 0.7, 0.45, rate);
  Biquad::DesignLowShelf(bottomShelfB, 300.0, 0.7, 1.75, rate);
  Biquad::DesignLowShelf(bottomShelfA, 300.0, 0.7, 1.333, rate);
  cleanShelfA.Setup(2000.0, 0.7, 7.0, rate);
  Biquad::DesignPeaking(brightPeakB, 4000.0, 1.0, 1.333, rate);
  // A and B get the same two component sets but separate stacks, so they share no filter state.
  SetupToneStack(toneStackOpenA, kOpenToneStack, rate);
  SetupToneStack(toneStackFocusA, kFocusToneStack, rate);
  SetupToneStack(toneStackOpenB, kOpenToneStack, rate);
  SetupToneStack(toneStackFocusB, kFocusToneStack, rate);
  // The corner lies below the audible range, so this blocks DC and leaves the bass nearly
  // untouched.
  Biquad::DesignHighpass(outputHighpass, 2.0, 0.7, 1.0, rate);
}

bool AmpChain::StateIsSound() const {
  return ampdsp::StatesSound(lowpassB1, lowpassB2a, lowpassB3a, lowpassB2b, lowpassB3b, lowpassA2,
                              onePoleB1, rhythmOnePoleB, leadOnePoleB, onePoleB3, bottomCutA,
                              shelfB1, brightShelfA, crunchShelfA, rhythmShelfB, leadShelfB,
                              bottomShelfB, bottomShelfA, cleanShelfA, brightPeakB, toneStackOpenA,
                              toneStackFocusA, toneStackOpenB, toneStackFocusB, triodeB1, triodeB2,
                              triodeB3, triodeB4, triodeA1, triodeA2, triodeA3, outputHighpass);
}

}  // namespace varnok
