// One audio side's amplifier model: both preamp channels and the power
// section, as plain DSP blocks held by value.
//
// Channel 0 (the two-voicing channel): a normal and a bright triode stage side
// by side, the bright side through a divider section, blended, low-passed at
// 10 kHz and fed to a second stage. Channel 1 (the high-gain channel): three
// triode stages in cascade with the drive network, the boost gain, divider
// sections and 6 kHz low-passes between them. Power section: a soft limit of
// positive excursions, the tone stack, the level, the power-amp transfer
// curve and a 2 Hz high-pass. The plug-in runs the blocks
// (Tolvane::ProcessPreampPair, Tolvane::ProcessPowerPair); the resampler
// stages around the chain are the plug-in's own fields.
#pragma once

#include "Tolvane/dsp/drive_network.h"
#include "Tolvane/dsp/power_amp_curve.h"
#include "Tolvane/dsp/rc_divider.h"
#include "ampdsp/biquad.h"
#include "ampdsp/tone_stack.h"
#include "ampdsp/triode_stage.h"

namespace tolvane {

struct AmpChain {
  ampdsp::Biquad lowpassMix;
  ampdsp::Biquad lowpassHigh1;
  ampdsp::Biquad lowpassHigh2;
  ampdsp::Biquad dividerBright;
  ampdsp::Biquad dividerHigh1;
  ampdsp::Biquad dividerHigh2;
  ampdsp::ToneStack toneStack;
  ampdsp::TriodeStage triodeNormal;
  ampdsp::TriodeStage triodeBright;
  ampdsp::TriodeStage triodeMix;
  ampdsp::TriodeStage triodeHigh1;
  ampdsp::TriodeStage triodeHigh2;
  ampdsp::TriodeStage triodeHigh3;
  PowerAmpCurve powerCurve;
  ampdsp::Biquad outputHighpass;
  DriveNetwork driveNetwork;

  // Construction only. Sets up the drive network and the six triode stages
  // (which solve their operating points here and nowhere else) for the
  // processing rate (Hz), and clears the power-amp curve. The filters, divider
  // sections and tone stack stay undesigned until the first Reset.
  void Setup(double rate);

  // Reset, instance mutex held. The drive network is set up again and every
  // filter, divider section and the tone stack designed for designRate (the
  // factor times the host rate, formed afresh), which clears their states;
  // the triode stages take the processing rate and keep their operating
  // points and running values; the power-amp curve is cleared.
  void Reset(double rate, double designRate);

  // Any thread that may read the chain. True when the running state of every
  // block is sound (finite, of a magnitude the circuit can reach).
  bool StateIsSound() const;

 private:
  void SetupDriveNetwork(double rate);
};

}  // namespace tolvane
