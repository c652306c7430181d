// Cost of one Tolvane instance as a host runs it (bench/support/plugin_cost.h):
// every factor, mono and stereo, channel 0 and 1, signal and silence.
#include "Tolvane/tolvane.h"
#include "bench/support/plugin_cost.h"

using namespace tolvane;

namespace {

IPlugVST* MakeTolvane(vst2::HostCallback host) { return new Tolvane(host); }

// "Oversampling" 0 is the higher factor, "Mono/Stereo" 0 is stereo. Drive
// full with Boost on: the grids conduct on both channels.
void Configure(vst2::Effect& effect, const plugin_cost::Config& config) {
  auto set = [&](int index, float normalized) { effect.setParameter(&effect, index, normalized); };
  set(kOversampling, config.factor == 8 ? 0.0f : 1.0f);
  set(kMonoStereo, config.stereo ? 0.0f : 1.0f);
  set(kChannel, static_cast<float>(config.channel));
  set(kDrive, 1.0f);
  set(kBoost, 1.0f);
  set(kMaster, 0.8f);
}

}  // namespace

int main(int argc, char** argv) {
  return plugin_cost::RunAll(argc, argv, "Tolvane, 256-frame blocks", &MakeTolvane, &Configure,
                             "ch0", "ch1");
}
