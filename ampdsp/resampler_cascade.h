// One side's resampler cascade around an amplifier model running at 2, 4 or
// 8 times the host rate: the outer 12-coefficient pair and the inner
// 4-coefficient pairs, run block by block.
#pragma once

#include "ampdsp/finite_state.h"
#include "ampdsp/half_band.h"
#include "ampdsp/half_band_coefficients.h"

namespace ampdsp {

// The factor a cascade runs at for an oversampling value: below 4 the outer
// pair alone (2), 4 the outer and the 4x pair, anything above both inner
// pairs (8).
inline int CascadeFactor(int oversampling) {
  return oversampling < 4 ? 2 : oversampling == 4 ? 4 : 8;
}

struct ResamplerCascade {
  Upsampler2x<12> up2x;
  Upsampler2x<4> up4x;
  Upsampler2x<4> up8x;
  Downsampler2x<4> down8x;
  Downsampler2x<4> down4x;
  Downsampler2x<12> down2x;

  ResamplerCascade() { Load(); }

  // The state of a new cascade: the 12-coefficient set in the outer stages,
  // the 4-coefficient set in the inner ones, every history cleared.
  void Load() {
    *this = ResamplerCascade(Unloaded{});
    up2x.LoadCoefficients(HalfBandCoefficients12);
    down2x.LoadCoefficients(HalfBandCoefficients12);
    up4x.LoadCoefficients(HalfBandCoefficients4);
    down4x.LoadCoefficients(HalfBandCoefficients4);
    up8x.LoadCoefficients(HalfBandCoefficients4);
    down8x.LoadCoefficients(HalfBandCoefficients4);
  }

  bool StateIsSound() const { return StatesSound(up2x, up4x, up8x, down8x, down4x, down2x); }

  // n host-rate samples of in up by CascadeFactor(oversampling). a and b are
  // scratch of 8 n samples each; the result, factor x n samples in time
  // order, is always left in a. Each stage runs over the whole block before
  // the next one starts; every stage sees its samples in time order, so the
  // result and the histories are those of running the samples one by one.
  // The stages the factor does not use are not run and keep their histories.
  void Up(const double* in, int n, int oversampling, double* a, double* b) {
    switch (CascadeFactor(oversampling)) {
      case 2:
        up2x.ProcessBlock(in, n, a);
        break;
      case 4:
        up2x.ProcessBlock(in, n, b);
        up4x.ProcessBlock(b, 2 * n, a);
        break;
      default:
        up2x.ProcessBlock(in, n, a);
        up4x.ProcessBlock(a, 2 * n, b);
        up8x.ProcessBlock(b, 4 * n, a);
        break;
    }
  }

  // The factor x n samples in a, as Up left them after the chain, down to n
  // host-rate samples in out; a is overwritten, b is scratch of 4 n samples.
  void Down(double* a, int n, int oversampling, double* b, double* out) {
    switch (CascadeFactor(oversampling)) {
      case 2:
        down2x.ProcessBlock(a, n, out);
        break;
      case 4:
        down4x.ProcessBlock(a, 2 * n, b);
        down2x.ProcessBlock(b, n, out);
        break;
      default:
        down8x.ProcessBlock(a, 4 * n, b);
        down4x.ProcessBlock(b, 2 * n, a);
        down2x.ProcessBlock(a, n, out);
        break;
    }
  }

 private:
  struct Unloaded {};
  explicit ResamplerCascade(Unloaded) {}
};

}  // namespace ampdsp
