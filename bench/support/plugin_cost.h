// Cost of one plug-in instance as a host runs it: the float process callback
// of its effect record, blocks of 256 frames, for every oversampling factor,
// mono and stereo, both amp channels, with a loud guitar-like tone that makes
// the grids conduct and with silence. Prints ns per host sample, the real-time
// factor (audio seconds per CPU second) and the cost of silence relative to
// the signal, which must stay within 1.2: no denormal slowdown. On a shared
// machine run it with --benchmark_repetitions=3 (or more): the table takes
// the fastest repetition of each.
//
// Factor 2 needs a host rate of 60000 Hz or more; it is measured at 88200 Hz,
// the others at 44100 Hz.
#pragma once

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/plugin_entry.h"

namespace plugin_cost {

constexpr int kBlock = 256;

inline intptr_t BenchHost(vst2::Effect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == vst2::audioMasterVersion ? vst2::kVstVersion : 0;
}

struct Config {
  int factor;
  bool stereo;
  int channel;
  bool silent;
  const char* channelNames[2];

  double Rate() const { return factor == 2 ? 88200.0 : 44100.0; }
  std::string PairName() const {
    return "factor" + std::to_string(factor) + (stereo ? "/stereo" : "/mono") + "/" +
           channelNames[channel];
  }
  std::string Name() const { return PairName() + (silent ? "/silence" : "/signal"); }
};

// Sets the instance's parameters for the configuration: factor, mono or
// stereo, amp channel, and whatever drives the channel hard.
using Configure = void (*)(vst2::Effect& effect, const Config& config);

inline void RunInstance(benchmark::State& state, PluginFactory factory, Configure configure,
                        Config config) {
  vst2::Effect* effect = CreatePluginEffect(&BenchHost, factory);
  if (effect == nullptr) {
    state.SkipWithError("no instance");
    return;
  }
  auto dispatch = [&](int32_t opcode, intptr_t value, float opt) {
    effect->dispatcher(effect, opcode, 0, value, nullptr, opt);
  };
  const double rate = config.Rate();
  dispatch(vst2::effOpen, 0, 0.0f);
  dispatch(vst2::effSetSampleRate, 0, static_cast<float>(rate));
  dispatch(vst2::effSetBlockSize, kBlock, 0.0f);
  dispatch(vst2::effMainsChanged, 1, 0.0f);
  configure(*effect, config);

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
  dispatch(vst2::effMainsChanged, 0, 0.0f);
  dispatch(vst2::effClose, 0, 0.0f);
}

// The console report, then a table of ns per host sample, real-time factor
// and the cost of silence relative to the signal.
class CostReport : public benchmark::ConsoleReporter {
 public:
  CostReport(std::string title, std::map<std::string, Config> configs)
      : title_(std::move(title)), configs_(std::move(configs)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      const double secondsPerBlock = run.cpu_accumulated_time / static_cast<double>(run.iterations);
      // With --benchmark_repetitions the fastest repetition counts: other
      // load on the machine only ever adds time.
      const std::string name = run.run_name.function_name;
      auto found = secondsPerBlock_.find(name);
      if (found == secondsPerBlock_.end() || secondsPerBlock < found->second) {
        secondsPerBlock_[name] = secondsPerBlock;
      }
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-26s %16s %14s %16s %14s %16s\n", title_.c_str(), "signal ns/sample",
                "signal RT", "silence ns/sample", "silence RT", "silence/signal");
    bool withinBound = true;
    for (const auto& [name, config] : configs_) {
      if (config.silent) continue;
      const std::string silentName = config.PairName() + "/silence";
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
  std::string title_;
  std::map<std::string, Config> configs_;
  std::map<std::string, double> secondsPerBlock_;
};

// Registers every configuration, runs them and prints the report.
inline int RunAll(int argc, char** argv, const char* title, PluginFactory factory,
                  Configure configure, const char* channel0, const char* channel1) {
  std::map<std::string, Config> configs;
  for (int factor : {2, 4, 8}) {
    for (bool stereo : {false, true}) {
      for (int channel : {0, 1}) {
        for (bool silent : {false, true}) {
          const Config config{factor, stereo, channel, silent, {channel0, channel1}};
          configs[config.Name()] = config;
          benchmark::RegisterBenchmark(config.Name().c_str(), RunInstance, factory, configure,
                                       config)
              ->Unit(benchmark::kMicrosecond);
        }
      }
    }
  }
  benchmark::Initialize(&argc, argv);
  CostReport report(title, configs);
  benchmark::RunSpecifiedBenchmarks(&report);
  benchmark::Shutdown();
  return 0;
}

}  // namespace plugin_cost
