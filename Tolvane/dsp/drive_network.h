// The passive network around the high-gain channel's drive potentiometer.
#pragma once

#include "ampdsp/biquad.h"

namespace tolvane {

// Input through R1 (bridged by C1) into the top of a potentiometer Rp whose
// bottom is grounded; the wiper is the output, and C2 bridges the section
// between the top and the wiper. The position x (0..1) is the fraction of Rp
// above the wiper. Discretised by the bilinear transform (s = K (1 - z^-1) /
// (1 + z^-1), K = 2 rate, no pre-warping), each coefficient of the section is
// a quadratic polynomial in x: the polynomials are worked out by Setup, and
// Process evaluates them again only when the position changes.
struct DriveNetwork {
  double invA0;
  double a0;
  double a1;
  double a2;
  double b0;
  double b1;
  double b2;
  double constantA0;
  double constantA1;
  double constantA2;
  double constantB0;
  double constantB1;
  double constantB2;
  double linearA0;
  double linearA1;
  double linearA2;
  double linearB0;
  double linearB1;
  double linearB2;
  double quadraticA0;
  double quadraticA1;
  double quadraticA2;
  double quadraticB0;
  double quadraticB1;
  double quadraticB2;
  double x1;
  double x2;
  double y1;
  double y2;
  double cachedPosition;

  // Works out the polynomial terms for the components (ohms, farads) and the
  // processing rate (Hz), clears the states and seeds the position cache with
  // 10.0, outside every position, so that the first Process computes the
  // coefficients.
  void Setup(double R1, double Rp, double C1, double C2, double rate);

  bool StateIsSound() const { return ampdsp::AllSound(x1, x2, y1, y2); }

  // Replaces the sample by the network's output for the given position.
  // A position that differs from the cached one (a NaN always does) brings new
  // coefficients; the states carry over.
  void Process(double& sample, const double& position) {
    if (!(position == cachedPosition)) {
      cachedPosition = position;
      a0 = (position * quadraticA0) * position + position * linearA0 + constantA0;
      a1 = (position * quadraticA1) * position + position * linearA1 + constantA1;
      a2 = (position * quadraticA2) * position + position * linearA2 + constantA2;
      b0 = (position * quadraticB0) * position + position * linearB0 + constantB0;
      b1 = (position * quadraticB1) * position + position * linearB1 + constantB1;
      b2 = (position * quadraticB2) * position + position * linearB2 + constantB2;
      invA0 = 1.0 / a0;
    }
    sample = ampdsp::DirectFormStep(sample, b0, b1, b2, a1, a2, invA0, x1, x2, y1, y2);
  }
};

}  // namespace tolvane
