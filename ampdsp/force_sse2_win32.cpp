// OSTREL_FORCE_SSE2 from the process environment (Windows). Read from the
// process's environment block, not a C runtime's copy: a library linked with
// its own runtime would not see what the host program put there.
#include <windows.h>

#include "ampdsp/triode_lanes.h"

namespace ampdsp {

bool ForceSse2Requested() {
  char value[8] = {};
  const DWORD length = GetEnvironmentVariableA("OSTREL_FORCE_SSE2", value, sizeof value);
  return length == 1 && value[0] == '1';
}

}  // namespace ampdsp
