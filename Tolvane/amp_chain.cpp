// Tolvane's amp chain: the circuit values of its stages, set-up and reset.
#include "Tolvane/amp_chain.h"

#include <initializer_list>

#include "ampdsp/triode_tables.h"

namespace tolvane {

namespace {

using ampdsp::Biquad;

// Circuit values of one triode stage that differ from stage to stage.
struct TriodeStageCircuit {
  const ampdsp::TriodeCurve& curve;
  double cathodeResistor;    // ohms
  double cathodeCapacitor;   // farads
  double supplyVoltage;      // volts
  double startPlateVoltage;  // volts, start of the operating-point solve
  double seriesResistor;     // ohms
  double loadResistor;       // ohms
};

// Circuit values every triode stage of the chain shares.
constexpr double kTriodeGridResistor = 68000.0;
constexpr double kTriodePlateResistor = 100000.0;
constexpr double kTriodeCouplingCapacitor = 2.2e-8;

// The normal and bright stages differ only in the cathode capacitor: its
// corner with the 820 ohm resistor lies at about 0.6 Hz and 285 Hz.
const TriodeStageCircuit kTriodeNormal{ampdsp::TriodeCurveT0, 820.0, 0.00033, 273.79, 200.0,
                                       0.0, 1000000.0};
const TriodeStageCircuit kTriodeBright{ampdsp::TriodeCurveT0, 820.0, 6.8e-7, 273.79, 200.0,
                                       0.0, 1000000.0};
const TriodeStageCircuit kTriodeMix{ampdsp::TriodeCurveT0, 820.0, 6.8e-7, 273.79, 170.0,
                                    0.0, 1000000.0};
const TriodeStageCircuit kTriodeHigh1{ampdsp::TriodeCurveT1, 2700.0, 6.8e-7, 278.0, 213.46,
                                      470000.0, 1000000.0};
const TriodeStageCircuit kTriodeHigh2{ampdsp::TriodeCurveT1, 10000.0, 8e-10, 278.0, 251.8,
                                      470000.0, 470000.0};
const TriodeStageCircuit kTriodeHigh3{ampdsp::TriodeCurveT1, 820.0, 4e-9, 278.0, 162.5,
                                      0.0, 1000000.0};

void SetupTriode(ampdsp::TriodeStage& stage, const TriodeStageCircuit& c, double rate) {
  stage.Setup(ampdsp::TolvaneTriodeSettings, c.curve, kTriodeGridResistor, c.cathodeResistor,
              c.cathodeCapacitor, c.supplyVoltage, kTriodePlateResistor, c.startPlateVoltage,
              c.seriesResistor, c.loadResistor, kTriodeCouplingCapacitor, rate);
}

}  // namespace

void AmpChain::Setup(double rate) {
  SetupDriveNetwork(rate);
  SetupTriode(triodeNormal, kTriodeNormal, rate);
  SetupTriode(triodeBright, kTriodeBright, rate);
  SetupTriode(triodeMix, kTriodeMix, rate);
  SetupTriode(triodeHigh1, kTriodeHigh1, rate);
  SetupTriode(triodeHigh2, kTriodeHigh2, rate);
  SetupTriode(triodeHigh3, kTriodeHigh3, rate);
  powerCurve.Clear();
}

// Low-pass and high-pass designs take a gain argument they do not use: 1.0.
// Divider sections take the resistor to ground, the series resistor and the
// capacitance, in that order.
void AmpChain::Reset(double rate, double designRate) {
  SetupDriveNetwork(designRate);
  for (ampdsp::TriodeStage* stage :
       {&triodeNormal, &triodeBright, &triodeMix, &triodeHigh1, &triodeHigh2, &triodeHigh3}) {
    stage->SetRate(rate);
  }
  toneStack.Setup(4.7e-10, 2.2e-8, 2.2e-8, 250000.0, 1000000.0, 25000.0, 66000.0, designRate);
  Biquad::DesignLowpass(lowpassMix, 10000.0, 0.7, 1.0, designRate);
  Biquad::DesignLowpass(lowpassHigh1, 6000.0, 0.7, 1.0, designRate);
  Biquad::DesignLowpass(lowpassHigh2, 6000.0, 0.7, 1.0, designRate);
  DesignRcDivider(dividerBright, 1000.0, 0.7, 0.3, designRate);
  DesignRcDivider(dividerHigh1, 150.0, 0.7, 0.68, designRate);
  DesignRcDivider(dividerHigh2, 720.0, 0.7, 0.5, designRate);
  Biquad::DesignHighpass(outputHighpass, 2.0, 0.7, 1.0, designRate);
  powerCurve.Clear();
}

void AmpChain::SetupDriveNetwork(double rate) {
  driveNetwork.Setup(470000.0, 1000000.0, 4.7e-10, 1e-9, rate);
}

bool AmpChain::StateIsSound() const {
  return ampdsp::StatesSound(lowpassMix, lowpassHigh1, lowpassHigh2, dividerBright, dividerHigh1,
                              dividerHigh2, toneStack, triodeNormal, triodeBright, triodeMix,
                              triodeHigh1, triodeHigh2, triodeHigh3, powerCurve, outputHighpass,
                              driveNetwork);
}

}  // namespace tolvane
