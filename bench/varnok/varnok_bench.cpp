// Cost of one Varnok instance as a host runs it: the float process callback
// of its effect record, blocks of 256 frames, for every oversampling factor,
// mono and stereo, amp channel A and B, with a loud guitar-like tone that makes
// the grids conduct and with silence. Prints ns per host sample, the real-time
// factor (audio seconds per CPU second) and the cost of silence relative to
// the signal, which must stay within 1.2: no denormal slowdown.
//
// Factor 2 needs a host rate of 60000 Hz or more; it is measured at 88200 Hz,
// the others at 44100 Hz.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Varnok/varnok.h"
#include "platform/plugin_entry.h"

namespace {

constexpr int kBlock = 256;

intptr_t BenchHost(vst2::Effect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == vst2::audioMasterVersion ? vst2::kVstVersion : 0;
}
IPlugVST* MakeVarnok(vst2::HostCallback host) { return new Varnok(host); }

struct Config {
  int factor;
  bool stereo;
  int channel;
  bool silent;

  double Rate() const { return factor == 2 ? 88200.0 : 44100.0; }
  std::string Name() const {
    return "factor" + std::to_string(factor) + (stereo ? "/stereo" : "/mono") +
           (channel == 0 ? "/A" : "/B") + (silent ? "/silence" : "/signal");
  }
  std::string PairName() const {
    return "factor" + std::to_string(factor) + (stereo ? "/stereo" : "/mono") +
           (channel == 0 ? "/A" : "/B");
  }
};

void RunInstance(benchmark::State& state, Config config) {
  vst2::Effect* effect = CreatePluginEffect(&BenchHost, &MakeVarnok);
  if (effect == nullptr) {
    state.SkipWithError("no instance");
    return;
  }
  auto dispatch = [&](int32_t opcode, intptr_t value, float opt) {
    effect->dispatcher(effect, opcode, 0, value, nullptr, opt);
  };
  auto set = [&](int index, float normalized) { effect->setParameter(effect, index, normalized); };
  const double rate = config.Rate();
  dispatch(vst2::effOpen, 0, 0.0f);
  dispatch(vst2::effSetSampleRate, 0, static_cast<float>(rate));
  dispatch(vst2::effSetBlockSize, kBlock, 0.0f);
  dispatch(vst2::effMainsChanged, 1, 0.0f);
  set(kOversampling, config.factor == 8 ? 1.0f : 0.0f);
  set(kMonoStereo, config.stereo ? 1.0f : 0.0f);
  set(kChannel, static_cast<float>(config.channel));
  set(kCleanCrunch, 1.0f);
  set(kRhythmLead, 1.0f);
  set(kDriveA, 1.0f);
  set(kDriveB, 1.0f);

  // One second of a sustained open string with its octave, looped.
  const int length = static_cast<int>(rate);
  std::vector<float> tone(static_cast<size_t>(length), 0.0f);
  if (!config.silent) {
    for (int n = 0; n < length; ++n) {
      const double t = n / rate;
      tone[n] = static_cast<float>(0.5 * std::sin(6.283185307179586 * 98.0 * t) +
                                   0.2 * std::sin(6.283185307179586 * 196.0 * t));
    }
  }
  std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
  float* inputs[2] = {inL.data(), inR.data()};
  float* outputs[2] = {outL.data(), outR.data()};
  int position = 0;
  auto block = [&] {
    for (int i = 0; i < kBlock; ++i) {
      inL[i] = tone[position];
      inR[i] = tone[position];
      position = position + 1 == length ? 0 : position + 1;
    }
    effect->processReplacing(effect, inputs, outputs, kBlock);
  };
  // Five seconds first: past the start, and long enough for silence to let
  // every state decay towards the denormal range.
  for (int n = 0; n < static_cast<int>(5 * rate) / kBlock; ++n) block();
  for (auto _ : state) {
    block();
    benchmark::DoNotOptimize(outL.data());
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_sample"] = 0.0;  // filled in by the report below
  dispatch(vst2::effMainsChanged, 0, 0.0f);
  dispatch(vst2::effClose, 0, 0.0f);
}

// The console report, then a table of ns per host sample, real-time factor
// and the cost of silence relative to the signal.
class CostReport : public benchmark::ConsoleReporter {
 public:
  explicit CostReport(std::map<std::string, Config> configs) : configs_(std::move(configs)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      const double secondsPerBlock = run.cpu_accumulated_time / static_cast<double>(run.iterations);
      secondsPerBlock_[run.benchmark_name()] = secondsPerBlock;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-26s %16s %14s %16s %14s %16s\n", "Varnok, 256-frame blocks", "signal ns/sample",
                "signal RT", "silence ns/sample", "silence RT", "silence/signal");
    bool withinBound = true;
    for (const auto& [name, config] : configs_) {
      if (config.silent) continue;
      const std::string silentName = name.substr(0, name.rfind('/')) + "/silence";
      if (!secondsPerBlock_.count(name) || !secondsPerBlock_.count(silentName)) continue;
      const double signal = secondsPerBlock_[name];
      const double silence = secondsPerBlock_[silentName];
      const double audio = kBlock / config.Rate();
      const double ratio = silence / signal;
      withinBound = withinBound && ratio <= 1.2;
      std::printf("%-26s %16.1f %14.1f %16.1f %14.1f %16.3f%s\n", config.PairName().c_str(),
                  signal * 1e9 / kBlock, audio / signal, silence * 1e9 / kBlock, audio / silence,
                  ratio, ratio <= 1.2 ? "" : "  above 1.2");
    }
    std::printf("%s\n", withinBound ? "silence costs at most 1.2 times the signal everywhere"
                                    : "SILENCE COSTS MORE THAN 1.2 TIMES THE SIGNAL");
  }

 private:
  std::map<std::string, Config> configs_;
  std::map<std::string, double> secondsPerBlock_;
};

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, Config> configs;
  for (int factor : {2, 4, 8}) {
    for (bool stereo : {false, true}) {
      for (int channel : {0, 1}) {
        for (bool silent : {false, true}) {
          const Config config{factor, stereo, channel, silent};
          configs[config.Name()] = config;
          benchmark::RegisterBenchmark(config.Name().c_str(), RunInstance, config)
              ->Unit(benchmark::kMicrosecond);
        }
      }
    }
  }
  benchmark::Initialize(&argc, argv);
  CostReport report(configs);
  benchmark::RunSpecifiedBenchmarks(&report);
  benchmark::Shutdown();
  return 0;
}
