// Second-order recursive sections in direct form I, the shelves built on the
// same record, and first-order low- and high-pass sections.
#pragma once

#include <cmath>

#include "ampdsp/finite_state.h"

namespace ampdsp {

// Frequency warping shared by every biquad-type design: tan(pi f / rate),
// with 6.283185308 standing for 2 pi and the product formed in this order.
inline double WarpedFrequency(double f, double rate) {
  return std::tan(f * 6.283185308 / rate * 0.5);
}

// One direct-form-I step of a second-order section: the output for input x
// from the two previous inputs and outputs, with a0 applied as its reciprocal;
// the states move on by one sample. Shared by every second-order section,
// whatever record holds its coefficients.
inline double DirectFormStep(double x, double b0, double b1, double b2, double a1, double a2,
                             double invA0, double& x1, double& x2, double& y1, double& y2) {
  const double y = (b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) * invA0;
  x2 = x1;
  x1 = x;
  y2 = y1;
  y1 = y;
  return y;
}

// H(z) = (b0 + b1 z^-1 + b2 z^-2) / (a0 + a1 z^-1 + a2 z^-2), with a0 kept
// only as its reciprocal so that the per-sample step has no division.
struct Biquad {
  double invA0;
  double a1;
  double a2;
  double b0;
  double b1;
  double b2;
  double x1;
  double x2;
  double y1;
  double y2;

  // Every design takes the section first, then frequency (Hz), Q, linear gain
  // and the processing rate (Hz), and clears the four states.
  // The low-pass and high-pass accept a gain and ignore it.
  static void DesignLowpass(Biquad& section, double f, double Q, double g, double rate);
  static void DesignHighpass(Biquad& section, double f, double Q, double g, double rate);
  static void DesignLowShelf(Biquad& section, double f, double Q, double g, double rate);
  static void DesignPeaking(Biquad& section, double f, double Q, double g, double rate);

  void Process(double& sample) {
    sample = DirectFormStep(sample, b0, b1, b2, a1, a2, invA0, x1, x2, y1, y2);
  }

  // The denominator shared by all designs of this family, with K = tan(pi f / rate).
  void SetDenominator(double K, double Q) {
    const double K2 = K * K;
    invA0 = 1.0 / (1.0 + K / Q + K2);
    a1 = 2.0 * (K2 - 1.0);
    a2 = 1.0 - K / Q + K2;
  }

  // Low-shelf numerator of gain g at 0 Hz; sqrtTwoG is sqrt(2 g), taken by the caller.
  void SetLowShelfNumerator(double K, double K2, double g, double sqrtTwoG) {
    b0 = 1.0 + sqrtTwoG * K + g * K2;
    b1 = 2.0 * (g * K2 - 1.0);
    b2 = 1.0 - sqrtTwoG * K + g * K2;
  }

  bool StateIsSound() const { return AllSound(x1, x2, y1, y2); }

  void ClearState() {
    x1 = 0.0;
    x2 = 0.0;
    y1 = 0.0;
    y2 = 0.0;
  }
};

inline void Biquad::DesignLowpass(Biquad& section, double f, double Q, double /*g*/, double rate) {
  const double K = WarpedFrequency(f, rate);
  const double K2 = K * K;
  section.SetDenominator(K, Q);
  section.b0 = K2;
  section.b1 = 2.0 * K2;
  section.b2 = K2;
  section.ClearState();
}

inline void Biquad::DesignHighpass(Biquad& section, double f, double Q, double /*g*/,
                                   double rate) {
  const double K = WarpedFrequency(f, rate);
  section.SetDenominator(K, Q);
  section.b0 = 1.0;
  section.b1 = -2.0;
  section.b2 = 1.0;
  section.ClearState();
}

inline void Biquad::DesignLowShelf(Biquad& section, double f, double Q, double g, double rate) {
  const double K = WarpedFrequency(f, rate);
  const double K2 = K * K;
  section.SetDenominator(K, Q);
  section.SetLowShelfNumerator(K, K2, g, std::sqrt(2.0 * g));
  section.ClearState();
}

inline void Biquad::DesignPeaking(Biquad& section, double f, double Q, double g, double rate) {
  const double K = WarpedFrequency(f, rate);
  const double K2 = K * K;
  section.SetDenominator(K, Q);
  section.b0 = 1.0 + g * K / Q + K2;
  section.b1 = 2.0 * (K2 - 1.0);
  section.b2 = 1.0 - g * K / Q + K2;
  section.ClearState();
}

// A low shelf whose gain at 0 Hz may change from one sample to the next. A gain
// change recomputes only the numerator and keeps the states, so the section
// never restarts. Biquad::Process runs it as a fixed shelf.
struct VariableLowShelf : Biquad {
  double K;
  double K2;
  double cachedGain;

  // Process(sample) runs the section as a fixed shelf at its current numerator.
  using Biquad::Process;

  // Same coefficients as Biquad::DesignLowShelf; caches the gain g.
  void Setup(double f, double Q, double g, double rate) {
    K = WarpedFrequency(f, rate);
    K2 = K * K;
    SetDenominator(K, Q);
    SetLowShelfNumerator(K, K2, g, std::sqrt(2.0 * g));
    cachedGain = g;
    ClearState();
  }

  // gain is the shelf gain for this sample and sqrtTwoGain = sqrt(2 gain),
  // kept by the caller. Only a change of gain (a NaN always counts as one)
  // recomputes the numerator.
  void Process(const double& gain, const double& sqrtTwoGain, double& sample) {
    if (gain != cachedGain) {
      cachedGain = gain;
      SetLowShelfNumerator(K, K2, gain, sqrtTwoGain);
    }
    Biquad::Process(sample);
  }
};

// High shelf: gain 1 at 0 Hz and g at half the rate.
struct HighShelf : Biquad {
  void Setup(double f, double Q, double g, double rate) {
    const double K = WarpedFrequency(f, rate);
    const double K2 = K * K;
    const double sqrtTwoG = std::sqrt(2.0 * g);
    SetDenominator(K, Q);
    b0 = K2 + sqrtTwoG * K + g;
    b1 = 2.0 * (K2 - g);
    b2 = K2 - sqrtTwoG * K + g;
    ClearState();
  }
};

// First-order low-pass with time constant a s seconds (callers pass
// a = 1 / corner frequency and s = 0.159155).
struct OnePoleLowpass {
  double oneMinusAlpha;
  double alpha;
  double y1;

  void Setup(double a, double s, double rate) {
    const double T = 1.0 / rate;
    alpha = T / (a * s + T);
    oneMinusAlpha = 1.0 - alpha;
    y1 = 0.0;
  }

  void Process(double& sample) {
    const double y = alpha * sample + oneMinusAlpha * y1;
    y1 = y;
    sample = y;
  }

  bool StateIsSound() const { return AllSound(y1); }
};

// First-order high-pass with time constant a s seconds, set up like
// OnePoleLowpass.
struct OnePoleHighpass {
  double alpha;
  double y1;
  double x1;

  void Setup(double a, double s, double rate) {
    const double T = 1.0 / rate;
    alpha = a * s / (T + a * s);
    y1 = 0.0;
    x1 = 0.0;
  }

  void Process(double& sample) {
    const double x = sample;
    const double y = alpha * (x - x1) + alpha * y1;
    y1 = y;
    x1 = x;
    sample = y;
  }

  bool StateIsSound() const { return AllSound(y1, x1); }
};

}  // namespace ampdsp
