// Flush-to-zero for the span of one audio block. In silence the first triode
// stage of each amp channel rounds the anti-denormal term away (a change of
// 1e-17 V on a plate near 250 V is below its precision), so the filters after
// it decay into the subnormal range, where every operation costs many times
// a normal one. Flushing subnormal results and operands to zero changes only
// values below 2.2e-308.
#pragma once

#if defined(__SSE2__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

class FlushDenormalsScope {
 public:
  // Audio thread. Sets flush-to-zero and denormals-are-zero for this thread
  // until the scope ends, then restores the previous mode.
#if defined(__SSE2__) || defined(_M_X64)
  FlushDenormalsScope() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | kFlushToZero | kDenormalsAreZero); }
  ~FlushDenormalsScope() { _mm_setcsr(saved_); }
#else
  FlushDenormalsScope() = default;
#endif
  FlushDenormalsScope(const FlushDenormalsScope&) = delete;
  FlushDenormalsScope& operator=(const FlushDenormalsScope&) = delete;

 private:
#if defined(__SSE2__) || defined(_M_X64)
  static constexpr unsigned kFlushToZero = 0x8000;
  static constexpr unsigned kDenormalsAreZero = 0x0040;
  unsigned saved_;
#endif
};
