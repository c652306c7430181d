// Polyphase IIR half-band interpolator and decimator by two, each two branches
// of first-order allpass sections (c + z^-1) / (1 + c z^-1).
//
// The block forms run both branches side by side in the two lanes of an SSE2
// register (the baseline of every x86-64 CPU), so this header is for code
// built at the baseline instruction set.
#pragma once

#include <emmintrin.h>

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

  // n steps of both branches at once: branch 0 in lane 0, branch 1 in lane 1,
  // lanes(i) giving step i's inputs and done(i, outputs) taking the results.
  // Sections 2k and 2k + 1 lie side by side in the arrays, so each pair loads
  // as one register; lane for lane the arithmetic is RunBranch's. The
  // histories stay in registers for the whole block.
  template <typename Lanes, typename Done>
  void RunBranchesSideBySide(int n, Lanes&& lanes, Done&& done) {
    constexpr int kPairs = N / 2;
    __m128d c[kPairs], xh[kPairs], yh[kPairs];
    for (int k = 0; k < kPairs; ++k) {
      c[k] = _mm_loadu_pd(coefficients + 2 * k);
      xh[k] = _mm_loadu_pd(xHistory + 2 * k);
      yh[k] = _mm_loadu_pd(yHistory + 2 * k);
    }
    for (int i = 0; i < n; ++i) {
      __m128d u = lanes(i);
      for (int k = 0; k < kPairs; ++k) {
        const __m128d y = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(u, yh[k]), c[k]), xh[k]);
        xh[k] = u;
        yh[k] = y;
        u = y;
      }
      done(i, u);
    }
    for (int k = 0; k < kPairs; ++k) {
      _mm_storeu_pd(xHistory + 2 * k, xh[k]);
      _mm_storeu_pd(yHistory + 2 * k, yh[k]);
    }
  }
};

template <int N>
struct Upsampler2x : HalfBandBranches<N> {
  // x at the lower rate gives two samples at twice the rate, first the earlier.
  void Process(double x, double& first, double& second) {
    first = this->RunBranch(0, x);
    second = this->RunBranch(1, x);
  }

  // Process over n samples of in, the 2 n results into out (not overlapping
  // in): the same results and histories.
  void ProcessBlock(const double* in, int n, double* out) {
    this->RunBranchesSideBySide(
        n, [&](int i) { return _mm_set1_pd(in[i]); },
        [&](int i, __m128d y) { _mm_storeu_pd(out + 2 * i, y); });
  }
};

template <int N>
struct Downsampler2x : HalfBandBranches<N> {
  // Two consecutive samples, first the earlier, give one at half the rate.
  double Process(double first, double second) {
    return (this->RunBranch(1, first) + this->RunBranch(0, second)) * 0.5;
  }

  // Process over the n pairs of in, the n results into out (not overlapping
  // in): the same results and histories. Branch 0 takes the later sample of
  // each pair, branch 1 the earlier.
  void ProcessBlock(const double* in, int n, double* out) {
    this->RunBranchesSideBySide(
        n,
        [&](int i) {
          const __m128d pair = _mm_loadu_pd(in + 2 * i);
          return _mm_shuffle_pd(pair, pair, 1);
        },
        [&](int i, __m128d y) {
          out[i] = (_mm_cvtsd_f64(_mm_unpackhi_pd(y, y)) + _mm_cvtsd_f64(y)) * 0.5;
        });
  }
};

}  // namespace ampdsp
