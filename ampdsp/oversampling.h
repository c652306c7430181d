// One side's resampler cascade around an amplifier model running at 2, 4 or
// 8 times the host rate: the outer 12-coefficient stages and the inner
// 4-coefficient stages, run in the same order by both plug-ins.
#pragma once

#include "ampdsp/half_band.h"
#include "ampdsp/half_band_coefficients.h"

namespace ampdsp {

// Construction: the 12-coefficient set into the outer (2x) stages, the
// 4-coefficient set into the inner (4x, 8x) ones.
inline void LoadResamplerCoefficients(Upsampler2x<12>& up2x, Upsampler2x<4>& up4x,
                                      Upsampler2x<4>& up8x, Downsampler2x<12>& down2x,
                                      Downsampler2x<4>& down4x, Downsampler2x<4>& down8x) {
  up2x.LoadCoefficients(HalfBandCoefficients12);
  down2x.LoadCoefficients(HalfBandCoefficients12);
  up4x.LoadCoefficients(HalfBandCoefficients4);
  down4x.LoadCoefficients(HalfBandCoefficients4);
  up8x.LoadCoefficients(HalfBandCoefficients4);
  down8x.LoadCoefficients(HalfBandCoefficients4);
}

// One host-rate sample up by the factor (below 4: 2; 4; otherwise 8), through
// pairStep(earlier, later) on every pair of consecutive oversampled samples in
// time order, and back down. The stages a factor does not use are not run and
// keep their histories.
template <typename PairStep>
double ProcessOversampled(double x, int factor, Upsampler2x<12>& up2x, Upsampler2x<4>& up4x,
                          Upsampler2x<4>& up8x, Downsampler2x<12>& down2x,
                          Downsampler2x<4>& down4x, Downsampler2x<4>& down8x,
                          PairStep&& pairStep) {
  double s[2];
  up2x.Process(x, s[0], s[1]);
  if (factor < 4) {
    pairStep(s[0], s[1]);
  } else {
    for (double& sj : s) {
      double t[2];
      up4x.Process(sj, t[0], t[1]);
      if (factor == 4) {
        pairStep(t[0], t[1]);
      } else {
        for (double& tm : t) {
          double p[2];
          up8x.Process(tm, p[0], p[1]);
          pairStep(p[0], p[1]);
          tm = down8x.Process(p[0], p[1]);
        }
      }
      sj = down4x.Process(t[0], t[1]);
    }
  }
  return down2x.Process(s[0], s[1]);
}

}  // namespace ampdsp
