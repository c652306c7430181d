// Which TriodeLanes step the process runs: a CPU and operating-system check
// for AVX2, and the environment's OSTREL_FORCE_SSE2.
#include <cpuid.h>

#include "ampdsp/triode_lanes.h"

namespace ampdsp {

bool CpuRunsAvx2() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  const bool osSavesRegisters = (c & (1u << 27)) != 0;
  const bool avx = (c & (1u << 28)) != 0;
  if (!osSavesRegisters || !avx) return false;
  // The system must save and restore the SSE and AVX register state (XCR0
  // bits 1 and 2).
  unsigned xcr0 = 0, xcr0High = 0;
  __asm__ volatile("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
  if ((xcr0 & 6u) != 6u) return false;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  return (b & (1u << 5)) != 0;
}

TriodeLanesStep ChooseTriodeLanesStep() {
  static const TriodeLanesStep chosen =
      CpuRunsAvx2() && !ForceSse2Requested() ? &StepTriodeLanesAvx2 : &StepTriodeLanesSse2;
  return chosen;
}

}  // namespace ampdsp
