// OSTREL_FORCE_SSE2 from the process environment (POSIX).
#include <cstdlib>
#include <cstring>

#include "ampdsp/triode_lanes.h"

namespace ampdsp {

bool ForceSse2Requested() {
  const char* value = std::getenv("OSTREL_FORCE_SSE2");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace ampdsp
