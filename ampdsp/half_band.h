// Polyphase IIR half-band interpolator and decimator by two, each two branches
// of first-order allpass sections (c + z^-1) / (1 + c z^-1).
#pragma once

#include "ampdsp/finite_state.h"

namespace ampdsp {

// Shared record: section i owns coefficients[i] and the previous input and
// output of that section. Branch 0 chains the even sections in order, branch 1
// the odd ones.
template <int N>
struct HalfBandBranches {
  static_assert(N > 0 && N % 2 == 0, "two branches of equal length");

  double coefficients[N] = {};
  double xHistory[N] = {};
  double yHistory[N] = {};

  void LoadCoefficients(const double (&set)[N]) {
    for (int i = 0; i < N; ++i) {
      coefficients[i] = set[i];
    }
  }

  bool StateIsSound() const { return AllSound(xHistory) && AllSound(yHistory); }

  // branch 0 or 1 applied to u.
  double RunBranch(int branch, double u) {
    for (int i = branch; i < N; i += 2) {
      const double y = (u - yHistory[i]) * coefficients[i] + xHistory[i];
      xHistory[i] = u;
      yHistory[i] = y;
      u = y;
    }
    return u;
  }
};

template <int N>
struct Upsampler2x : HalfBandBranches<N> {
  // x at the lower rate gives two samples at twice the rate, first the earlier.
  void Process(double x, double& first, double& second) {
    first = this->RunBranch(0, x);
    second = this->RunBranch(1, x);
  }
};

template <int N>
struct Downsampler2x : HalfBandBranches<N> {
  // Two consecutive samples, first the earlier, give one at half the rate.
  double Process(double first, double second) {
    return (this->RunBranch(1, first) + this->RunBranch(0, second)) * 0.5;
  }
};

}  // namespace ampdsp
