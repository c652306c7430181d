// Passive bass/middle/treble tone network with a contour control that scales
// its slope resistor R4: a third-order filter discretised by the bilinear
// transform (no pre-warping), run in transposed direct form II.
#pragma once

#include "ampdsp/finite_state.h"

namespace ampdsp {

// Analog H(s) = (b1 s + b2 s^2 + b3 s^3) / (1 + a1 s + a2 s^2 + a3 s^3). Each
// coefficient is a sum of component products, each multiplied by a control
// term (l = low, m = mid, t = high, k = contour); set-up precomputes the
// component products, named after the coefficient and the term they multiply.
struct ToneStack {
  double c;  // 2 x processing rate
  double c2;
  double c3;

  double a1One, a1K, a1M, a1L;
  double a2One, a2M, a2MM, a2L, a2K, a2MK, a2LM, a2LK;
  double a3MM, a3M, a3K, a3LM, a3MMK, a3MK, a3LK, a3LMK;
  double b1One, b1L, b1T, b1M;
  double b2One, b2MM, b2M, b2L, b2K, b2TK, b2LK, b2LM;
  double b3MM, b3M, b3LM, b3MMK, b3MK, b3TK, b3LMK, b3TMK, b3LTK;

  // Controls the coefficients were last computed for.
  double cachedLow;
  double cachedMid;
  double cachedHigh;
  double cachedContour;

  // Discrete coefficients divided by A0.
  double B0A0, B1A0, B2A0, B3A0;
  double A1A0, A2A0, A3A0;

  double s1;
  double s2;
  double s3;

  // Capacitances in farads, resistances in ohms, processing rate in Hz. The
  // coefficients follow at the first Process: the cached controls are seeded
  // with 10.0, outside every control's range.
  void Setup(double C1, double C2, double C3, double R1, double R2, double R3, double R4, double rate) {
    c = 2.0 * rate;
    c2 = c * c;
    c3 = c2 * c;

    const double R3sq = R3 * R3;
    const double C123 = C1 * C2 * C3;

    a1One = C1 * R1 + C1 * R3 + C2 * R3;
    a1K = (C2 + C3) * R4;
    a1M = C3 * R3;
    a1L = (C1 + C2) * R2;

    a2One = C1 * C2 * R1 * R3;
    a2M = C1 * C3 * R1 * R3 + (C1 + C2) * C3 * R3sq;
    a2MM = -((C1 + C2) * C3 * R3sq);
    a2L = C1 * C2 * R1 * R2;
    a2K = (C1 * C2 * R1 + C1 * C2 * R3 + C1 * C3 * R1 + C1 * C3 * R3 + C2 * C3 * R3) * R4;
    a2MK = -(C2 * C3 * R3 * R4);
    a2LM = (C1 + C2) * C3 * R2 * R3;
    a2LK = (C1 * C2 + C1 * C3 + C2 * C3) * R2 * R4;

    a3MM = -(C123 * R1 * R3sq);
    a3M = C123 * R1 * R3sq;
    a3K = C123 * R1 * R3 * R4;
    a3LM = C123 * R1 * R2 * R3;
    a3MMK = -(C123 * R3sq * R4);
    a3MK = C123 * (R3sq * R4 - R1 * R3 * R4);
    a3LK = C123 * R1 * R2 * R4;
    a3LMK = C123 * R2 * R3 * R4;

    b1One = (C1 + C2) * R3;
    b1L = (C1 + C2) * R2;
    b1T = C1 * R1;
    b1M = C3 * R3;

    b2One = C1 * C2 * R1 * R3;
    b2MM = -((C1 + C2) * C3 * R3sq);
    b2M = C1 * C3 * R1 * R3 + (C1 + C2) * C3 * R3sq;
    b2L = C1 * C2 * R1 * R2;
    b2K = (C1 * C2 + C1 * C3) * R3 * R4;
    b2TK = (C1 * C2 + C1 * C3) * R1 * R4;
    b2LK = (C1 * C2 + C1 * C3) * R2 * R4;
    b2LM = (C1 + C2) * C3 * R2 * R3;

    b3MM = -(C123 * R1 * R3sq);
    b3M = C123 * R1 * R3sq;
    b3LM = C123 * R1 * R2 * R3;
    b3MMK = -(C123 * R3sq * R4);
    b3MK = C123 * R3sq * R4;
    b3TK = C123 * R1 * R3 * R4;
    b3LMK = C123 * R2 * R3 * R4;
    b3TMK = -(C123 * R1 * R3 * R4);
    b3LTK = C123 * R1 * R2 * R4;

    cachedLow = 10.0;
    cachedMid = 10.0;
    cachedHigh = 10.0;
    cachedContour = 10.0;
    // Defined until the first Process computes them, so that a stack that
    // never ran still has a definite state.
    B0A0 = B1A0 = B2A0 = B3A0 = 0.0;
    A1A0 = A2A0 = A3A0 = 0.0;
    s1 = 0.0;
    s2 = 0.0;
    s3 = 0.0;
  }

  // Controls normally in 0..1, read at every call; a change of any of them (a
  // NaN always counts as one) recomputes the coefficients and keeps the states.
  void Process(const double& low, const double& mid, const double& high, const double& contour,
               double& sample) {
    UpdateCoefficients(low, mid, high, contour);
    sample = Step(sample, s1, s2, s3);
  }

  // A change of any control (a NaN always counts as one) recomputes the
  // coefficients.
  void UpdateCoefficients(const double& low, const double& mid, const double& high,
                          const double& contour) {
    if (low != cachedLow || mid != cachedMid || high != cachedHigh || contour != cachedContour) {
      cachedLow = low;
      cachedMid = mid;
      cachedHigh = high;
      cachedContour = contour;
      ComputeCoefficients(low, mid, high, contour);
    }
  }

  // One sample through the transposed direct form with states r1..r3.
  double Step(double x, double& r1, double& r2, double& r3) const {
    const double y = B0A0 * x + r1;
    r1 = B1A0 * x - A1A0 * y + r2;
    r2 = B2A0 * x - A2A0 * y + r3;
    r3 = B3A0 * x - A3A0 * y;
    return y;
  }

  bool StateIsSound() const { return AllSound(s1, s2, s3); }

  void ComputeCoefficients(double l, double m, double t, double k) {
    const double mm = m * m;
    const double mk = m * k;
    const double lm = l * m;
    const double lk = l * k;
    const double tk = t * k;
    const double mmk = mm * k;
    const double lmk = lm * k;
    const double tmk = t * m * k;
    const double ltk = l * t * k;

    const double a1 = a1One + a1K * k + a1M * m + a1L * l;
    const double a2 = a2One + a2M * m + a2MM * mm + a2L * l + a2K * k + a2MK * mk + a2LM * lm + a2LK * lk;
    const double a3 = a3MM * mm + a3M * m + a3K * k + a3LM * lm + a3MMK * mmk + a3MK * mk + a3LK * lk +
                      a3LMK * lmk;
    const double b1 = b1One + b1L * l + b1T * t + b1M * m;
    const double b2 = b2One + b2MM * mm + b2M * m + b2L * l + b2K * k + b2TK * tk + b2LK * lk + b2LM * lm;
    const double b3 = b3MM * mm + b3M * m + b3LM * lm + b3MMK * mmk + b3MK * mk + b3TK * tk + b3LMK * lmk +
                      b3TMK * tmk + b3LTK * ltk;

    const double a1c = a1 * c;
    const double a2c2 = a2 * c2;
    const double a3c3 = a3 * c3;
    const double b1c = b1 * c;
    const double b2c2 = b2 * c2;
    const double b3c3 = b3 * c3;

    const double A0 = 1.0 + a1c + a2c2 + a3c3;
    const double A1 = 3.0 + a1c - a2c2 - 3.0 * a3c3;
    const double A2 = 3.0 - a1c - a2c2 + 3.0 * a3c3;
    const double A3 = 1.0 - a1c + a2c2 - a3c3;
    const double B0 = b1c + b2c2 + b3c3;
    const double B1 = b1c - b2c2 - 3.0 * b3c3;
    const double B2 = -b1c - b2c2 + 3.0 * b3c3;
    const double B3 = -b1c + b2c2 - b3c3;

    const double invA0 = 1.0 / A0;
    B0A0 = B0 * invA0;
    B1A0 = B1 * invA0;
    B2A0 = B2 * invA0;
    B3A0 = B3 * invA0;
    A1A0 = A1 * invA0;
    A2A0 = A2 * invA0;
    A3A0 = A3 * invA0;
  }
};

}  // namespace ampdsp
