// The TriodeLanes step in AVX2 registers, four lanes each (or, for four lanes
// in all, two lanes each in the AVX encodings of the 128-bit operations).
// This file alone is built with AVX2 enabled (and fused multiply-adds
// disabled, so every product is rounded before its sum as everywhere else);
// nothing in it is shared with code built for the baseline, and it runs only
// where CpuRunsAvx2() said so.
#include <immintrin.h>

#include "ampdsp/triode_lanes_kernel.h"
#include "ampdsp/triode_lanes_two.h"

namespace ampdsp {
namespace {

struct Avx2 {
  using Reg = __m256d;
  static constexpr int kWidth = 4;
  static Reg Load(const double* p) { return _mm256_load_pd(p); }
  static Reg LoadEach(const double* p) {
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(Sse2::LoadEach(p)), Sse2::LoadEach(p + 2),
                                1);
  }
  static Reg LoadMask(const uint64_t* p) {
    return _mm256_castsi256_pd(_mm256_load_si256(reinterpret_cast<const __m256i*>(p)));
  }
  static void Store(double* p, Reg v) { _mm256_store_pd(p, v); }
  static Reg Set(double v) { return _mm256_set1_pd(v); }
  static Reg Add(Reg a, Reg b) { return _mm256_add_pd(a, b); }
  static Reg Sub(Reg a, Reg b) { return _mm256_sub_pd(a, b); }
  static Reg Mul(Reg a, Reg b) { return _mm256_mul_pd(a, b); }
  static Reg Div(Reg a, Reg b) { return _mm256_div_pd(a, b); }
  static Reg Sqrt(Reg a) { return _mm256_sqrt_pd(a); }
  static Reg Greater(Reg a, Reg b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
  static Reg Less(Reg a, Reg b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
  static Reg And(Reg a, Reg b) { return _mm256_and_pd(a, b); }
  static Reg Select(Reg mask, Reg a, Reg b) { return _mm256_blendv_pd(a, b, mask); }
  static bool Any(Reg mask) { return _mm256_movemask_pd(mask) != 0; }
  static Reg LaneMask(uint32_t bits) {
    return _mm256_castsi256_pd(_mm256_set_epi64x((bits & 8) ? -1 : 0, (bits & 4) ? -1 : 0,
                                                 (bits & 2) ? -1 : 0, (bits & 1) ? -1 : 0));
  }
};

}  // namespace

void StepTriodeLanesAvx2(TriodeLanes& lanes, uint32_t active, double rate) {
  // Four lanes, one side's four stage groups, run as two registers of two:
  // each register's step waits for the slowest of its lanes (a conducting
  // grid adds the square root to its chain), and two halves let one run
  // ahead of the other. Measured on Zen 3, that beats one register of four
  // there, while every other count is faster in full registers.
  if (lanes.count == 4) {
    triode_lanes_kernel::Step<Sse2>(lanes, active, rate);
  } else {
    triode_lanes_kernel::Step<Avx2>(lanes, active, rate);
  }
}

}  // namespace ampdsp
