// One audio side's amplifier model: both amp channels of the two-channel
// preamp and their common end, as plain DSP blocks held by value.
//
// Amp channel A (selected by "Channel" 0): three triode stages, bottom and
// bright switches, clean and crunch voicings, a tone stack with two
// component sets. Amp channel B ("Channel" 1): four triode stages with fixed
// interstage filters, rhythm and lead voicings, bottom and bright switches, a
// tone stack with two component sets. Common end: a trim level and a 2 Hz
// high-pass. The plug-in runs the blocks (Varnok::ProcessChainPair); the
// resampler stages around the chain are the plug-in's own fields.
#pragma once

#include "ampdsp/biquad.h"
#include "ampdsp/tone_stack.h"
#include "ampdsp/triode_stage.h"

// Circuit values of one triode stage that differ from stage to stage.
namespace varnok {

struct TriodeStageCircuit {
  double cathodeResistor;    // ohms
  double cathodeCapacitor;   // farads
  double startPlateVoltage;  // volts, start of the operating-point solve
  double loadResistor;       // ohms
  double couplingCapacitor;  // farads
};

// Circuit values every triode stage of the chain shares.
inline constexpr double kTriodeGridResistor = 68000.0;
inline constexpr double kTriodeSupplyVoltage = 449.8;
inline constexpr double kTriodePlateResistor = 100000.0;
inline constexpr double kTriodeSeriesResistor = 0.0;

inline constexpr TriodeStageCircuit kTriodeB1{820.0, 9.7e-7, 238.7, 2200000.0, 4.7e-8};
inline constexpr TriodeStageCircuit kTriodeB2{1500.0, 3e-7, 238.7, 2200000.0, 4.7e-8};
inline constexpr TriodeStageCircuit kTriodeB3{3300.0, 2.4e-7, 322.0, 470000.0, 4.7e-8};
inline constexpr TriodeStageCircuit kTriodeB4{1500.0, 3e-7, 238.7, 2200000.0, 1e-7};
inline constexpr TriodeStageCircuit kTriodeA1{1000.0, 1.6e-5, 250.0, 2200000.0, 4.7e-8};
inline constexpr TriodeStageCircuit kTriodeA2{1500.0, 1.1e-5, 276.0, 2200000.0, 4.7e-8};
inline constexpr TriodeStageCircuit kTriodeA3{1500.0, 1.1e-5, 276.0, 2200000.0, 1e-7};

// Component values of a tone stack, in the argument order of ToneStack::Setup.
struct ToneStackComponents {
  double C1, C2, C3;      // farads
  double R1, R2, R3, R4;  // ohms
};

// "Open/Focus" 0 selects the Open set, 1 the Focus set.
inline constexpr ToneStackComponents kOpenToneStack{2.2e-10, 4.4e-8, 3.2e-8,
                                                    250000.0, 1000000.0, 25000.0, 94000.0};
inline constexpr ToneStackComponents kFocusToneStack{2.2e-10, 4.4e-8, 2.8e-8,
                                                     250000.0, 1000000.0, 10000.0, 136000.0};

// The one-pole set-ups take the time constant as (1 / corner frequency) times
// this rounded 1 / (2 pi), not the exact value.
inline constexpr double kOnePoleTimeScale = 0.159155;

struct AmpChain {
  ampdsp::Biquad lowpassB1;
  ampdsp::Biquad lowpassB2a;
  ampdsp::Biquad lowpassB3a;
  ampdsp::Biquad lowpassB2b;
  ampdsp::Biquad lowpassB3b;
  ampdsp::Biquad lowpassA2;
  ampdsp::OnePoleLowpass onePoleB1;
  ampdsp::OnePoleLowpass rhythmOnePoleB;
  ampdsp::OnePoleLowpass leadOnePoleB;
  ampdsp::OnePoleLowpass onePoleB3;
  ampdsp::OnePoleHighpass bottomCutA;
  ampdsp::VariableLowShelf shelfB1;
  ampdsp::VariableLowShelf brightShelfA;
  ampdsp::VariableLowShelf crunchShelfA;
  ampdsp::VariableLowShelf rhythmShelfB;
  ampdsp::VariableLowShelf leadShelfB;
  ampdsp::Biquad bottomShelfB;
  ampdsp::Biquad bottomShelfA;
  ampdsp::HighShelf cleanShelfA;
  ampdsp::Biquad brightPeakB;
  ampdsp::ToneStack toneStackOpenA;
  ampdsp::ToneStack toneStackFocusA;
  ampdsp::ToneStack toneStackOpenB;
  ampdsp::ToneStack toneStackFocusB;
  ampdsp::TriodeStage triodeB1;
  ampdsp::TriodeStage triodeB2;
  ampdsp::TriodeStage triodeB3;
  ampdsp::TriodeStage triodeB4;
  ampdsp::TriodeStage triodeA1;
  ampdsp::TriodeStage triodeA2;
  ampdsp::TriodeStage triodeA3;
  ampdsp::Biquad outputHighpass;

  // Construction only. Sets up every block for the processing rate (Hz): the
  // triode stages solve their operating points, every filter and tone stack
  // starts from cleared state.
  void Setup(double rate);

  // Reset, instance mutex held. The triode stages take the new processing
  // rate and keep their operating point and running voltages; every filter
  // and tone stack is designed again for designRate (the factor times the
  // host rate, formed afresh; the same double as the processing rate for
  // every usual host rate), which clears its state.
  void SetRate(double rate, double designRate);

  // Any thread that may read the chain. True when the running state of every
  // block is sound (finite, of a magnitude the circuit can reach).
  bool StateIsSound() const;

 private:
  void DesignFilters(double rate);
};

}  // namespace varnok
