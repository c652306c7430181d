// State chunks from a host: one instance receives a sequence of bank chunks
// (effSetChunk index 0) and program chunks (index 1), with parameter changes
// between them so that a refused chunk has values of all kinds to keep.
//
// Input: records of one operation byte and its operands, until the input ends:
//   op % 4 == 0: program chunk, a 16-bit length and that many bytes
//   op % 4 == 1: bank chunk, the same
//   op % 4 == 2: setParameter, a parameter byte and a 32-bit float
//   op % 4 == 3: effString2Parameter, a parameter byte, a length byte and the text
//
// After every load: a refused chunk (answer 0) left every value, the program
// name and the stored state as they were; an accepted one left every value
// finite and in range, and the chunk the plug-in then gives back loads, into a
// new instance and into itself, to the same values.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"

namespace {

using fuzz::Fail;
using fuzz::Instance;
using fuzz::SameReadings;

void LoadChunk(Instance& plug, bool bank, const std::vector<uint8_t>& chunk) {
  const char* kind = bank ? "bank chunk" : "program chunk";
  const std::vector<fuzz::ParamReading> before = plug.ReadParams();
  const std::string nameBefore = plug.ProgramName();
  const std::vector<uint8_t> stateBefore = plug.GetChunk(true);

  const intptr_t answer = plug.SetChunk(bank, chunk);
  if (answer == 0) {
    if (!SameReadings(before, plug.ReadParams())) Fail("a refused %s changed parameter values", kind);
    if (plug.ProgramName() != nameBefore) Fail("a refused %s changed the program name", kind);
    if (plug.GetChunk(true) != stateBefore) Fail("a refused %s changed the stored state", kind);
    return;
  }
  if (answer != 1) Fail("effSetChunk answered %ld for a %s", static_cast<long>(answer), kind);
  plug.CheckParams(kind);
  const std::vector<fuzz::ParamReading> loaded = plug.ReadParams();
  const std::string name = plug.ProgramName();
  const std::vector<uint8_t> given = plug.GetChunk(bank);

  {
    Instance fresh;
    if (fresh.SetChunk(bank, given) != 1) Fail("a new instance refused the %s given back", kind);
    if (!SameReadings(loaded, fresh.ReadParams())) {
      Fail("the %s given back loads to other values in a new instance", kind);
    }
    if (bank && fresh.ProgramName() != name) {
      Fail("the bank chunk given back loads to another program name in a new instance");
    }
  }
  if (plug.SetChunk(bank, given) != 1) Fail("the plug-in refused the %s it gave back", kind);
  if (!SameReadings(loaded, plug.ReadParams())) Fail("the %s given back loads to other values", kind);
  if (plug.GetChunk(bank) != given) Fail("the %s given back changes when it is loaded again", kind);
  plug.CheckCleanBlockPlays(64, kind);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputReader input(data, size);
  Instance plug;
  vst2::Effect& effect = plug.Record();
  const int params = effect.numParams;
  while (!input.Empty()) {
    const uint8_t op = input.U8();
    switch (op % 4) {
      case 0:
      case 1: {
        const std::vector<uint8_t> chunk = input.Bytes(input.U16());
        LoadChunk(plug, op % 4 == 1, chunk);
        break;
      }
      case 2: {
        const int index = input.U8() % params;
        effect.setParameter(&effect, index, input.F32());
        plug.CheckParams("setParameter");
        break;
      }
      case 3: {
        const int index = input.U8() % params;
        const std::vector<uint8_t> bytes = input.Bytes(input.U8() % 24);
        const std::string text(bytes.begin(), bytes.end());
        plug.Dispatch(vst2::effString2Parameter, index, 0, const_cast<char*>(text.c_str()));
        plug.CheckParams("effString2Parameter");
        break;
      }
    }
  }
  return 0;
}
