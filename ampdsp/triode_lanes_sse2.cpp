// The TriodeLanes step in SSE2 registers, two lanes each: the baseline of
// every x86-64 CPU.
#include "ampdsp/triode_lanes_kernel.h"
#include "ampdsp/triode_lanes_two.h"

namespace ampdsp {

void StepTriodeLanesSse2(TriodeLanes& lanes, uint32_t active, double rate) {
  triode_lanes_kernel::Step<Sse2>(lanes, active, rate);
}

}  // namespace ampdsp
