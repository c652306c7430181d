// Cost of one Varnok instance as a host runs it (bench/support/plugin_cost.h):
// every factor, mono and stereo, amp channel A and B, signal and silence.
#include "Varnok/varnok.h"
#include "bench/support/plugin_cost.h"

using namespace varnok;

namespace {

IPlugVST* MakeVarnok(vst2::HostCallback host) { return new Varnok(host); }

// Crunch and lead modes with both drives full: the grids conduct.
void Configure(vst2::Effect& effect, const plugin_cost::Config& config) {
  auto set = [&](int index, float normalized) { effect.setParameter(&effect, index, normalized); };
  set(kOversampling, config.factor == 8 ? 1.0f : 0.0f);
  set(kMonoStereo, config.stereo ? 1.0f : 0.0f);
  set(kChannel, static_cast<float>(config.channel));
  set(kCleanCrunch, 1.0f);
  set(kRhythmLead, 1.0f);
  set(kDriveA, 1.0f);
  set(kDriveB, 1.0f);
}

}  // namespace

int main(int argc, char** argv) {
  return plugin_cost::RunAll(argc, argv, "Varnok, 256-frame blocks", &MakeVarnok, &Configure,
                             "A", "B");
}
