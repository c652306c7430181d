// The two-lane register operations of the TriodeLanes kernel
// (triode_lanes_kernel.h), in 128-bit registers. Included only by the kernel
// sources; its unnamed namespace gives each of them a copy of its own, built
// with that source's instruction set: SSE2 in triode_lanes_sse2.cpp, the same
// operations in AVX encodings in triode_lanes_avx2.cpp.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace ampdsp {
namespace {

struct Sse2 {
  using Reg = __m128d;
  static constexpr int kWidth = 2;
  static Reg Load(const double* p) { return _mm_load_pd(p); }
  // One lane's double on its own; the empty statement keeps the compiler from
  // merging neighbouring lanes' loads into one vector load.
  static __m128d LoadOne(const double* p) {
    __m128d v = _mm_load_sd(p);
    __asm__("" : "+x"(v));
    return v;
  }
  static Reg LoadEach(const double* p) { return _mm_unpacklo_pd(LoadOne(p), LoadOne(p + 1)); }
  static Reg LoadMask(const uint64_t* p) {
    return _mm_castsi128_pd(_mm_load_si128(reinterpret_cast<const __m128i*>(p)));
  }
  static void Store(double* p, Reg v) { _mm_store_pd(p, v); }
  static Reg Set(double v) { return _mm_set1_pd(v); }
  static Reg Add(Reg a, Reg b) { return _mm_add_pd(a, b); }
  static Reg Sub(Reg a, Reg b) { return _mm_sub_pd(a, b); }
  static Reg Mul(Reg a, Reg b) { return _mm_mul_pd(a, b); }
  static Reg Div(Reg a, Reg b) { return _mm_div_pd(a, b); }
  static Reg Sqrt(Reg a) { return _mm_sqrt_pd(a); }
  static Reg Greater(Reg a, Reg b) { return _mm_cmpgt_pd(a, b); }
  static Reg Less(Reg a, Reg b) { return _mm_cmplt_pd(a, b); }
  static Reg And(Reg a, Reg b) { return _mm_and_pd(a, b); }
  static Reg Select(Reg mask, Reg a, Reg b) {
    return _mm_or_pd(_mm_and_pd(mask, b), _mm_andnot_pd(mask, a));
  }
  static bool Any(Reg mask) { return _mm_movemask_pd(mask) != 0; }
  static Reg LaneMask(uint32_t bits) {
    return _mm_castsi128_pd(_mm_set_epi64x((bits & 2) ? -1 : 0, (bits & 1) ? -1 : 0));
  }
};

}  // namespace
}  // namespace ampdsp
