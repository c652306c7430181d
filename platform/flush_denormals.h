// Flush-to-zero for the span of one audio block. Recursive filters fed with
// silence decay into the subnormal range, where every operation costs many
// times a normal one; the plug-ins' anti-denormal term does not reach every
// block (a triode stage whose plate sits near 250 V rounds a 1e-17 V change
// away). Flushing subnormal results and operands to zero changes only values
// below 2.2e-308. The caller's mode comes back when the scope ends, because
// another plug-in in the same host thread may rely on it.
#pragma once

#if defined(__SSE2__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

class FlushDenormalsScope {
 public:
  // Audio thread, instance mutex held. Sets flush-to-zero and denormals-are-zero for this thread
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
