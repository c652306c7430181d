// Old against new in one run: loads the plug-in libraries of an older build
// and of this one, and times each configuration on every variant, interleaved
// so that other load on the machine falls on all of them alike, keeping the
// fastest of the repetitions. Variants: the old libraries; the new ones on
// their SSE2 path (a second copy of each library, loaded with
// OSTREL_FORCE_SSE2=1 set, since the path is chosen once per loaded library);
// and the new ones on the path they choose themselves (AVX2 where the CPU and
// the system allow it). Every variant of a configuration is fed the same
// blocks, so their outputs must agree bit for bit, and the program says so.
//
// usage: old_vs_new_bench OLD_DIR NEW_DIR [--repetitions N] [--seconds S] [--only TEXT]
// (--only keeps the configurations whose name, such as "Varnok 4x mono 256",
// contains TEXT; several texts may be given, separated by commas)
// (each DIR holds Varnok and Tolvane as built: .so natively, .dll on Windows)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/plugin_library.h"
#include "platform/vst2_abi.h"

namespace {

#if defined(_WIN32)
constexpr const char* kSuffix = ".dll";
#else
constexpr const char* kSuffix = ".so";
#endif

intptr_t BenchHost(vst2::Effect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == vst2::audioMasterVersion ? vst2::kVstVersion : 0;
}

void SetForceSse2(bool on) {
#if defined(_WIN32)
  _putenv(on ? "OSTREL_FORCE_SSE2=1" : "OSTREL_FORCE_SSE2=");
#else
  if (on) {
    setenv("OSTREL_FORCE_SSE2", "1", 1);
  } else {
    unsetenv("OSTREL_FORCE_SSE2");
  }
#endif
}

bool CopyFile(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  out << in.rdbuf();
  return in.good() && out.good();
}

struct Plugin {
  const char* name;
  // Setting of the measured sound, by parameter name and normalized value.
  std::vector<std::pair<const char*, float>> setting;
  // "Oversampling" for the lower and the higher factor; "Mono/Stereo" for stereo.
  float lowerFactor, higherFactor, stereo;
};

const Plugin kPlugins[] = {
    {"Varnok", {{"Channel", 1.0f}, {"Rhythm/Lead", 1.0f}, {"Drive B", 0.9f}}, 0.0f, 1.0f, 1.0f},
    {"Tolvane",
     {{"Channel", 1.0f}, {"Drive", 0.9f}, {"Boost", 1.0f}, {"Master", 0.7f}},
     1.0f,
     0.0f,
     0.0f},
};

struct Config {
  const Plugin* plugin;
  int factor;
  bool stereo;
  int block;
  // Factor 2 needs a host rate of 60000 Hz or more.
  double Rate() const { return factor == 2 ? 88200.0 : 44100.0; }
  std::string Name() const {
    return std::string(plugin->name) + " " + std::to_string(factor) + "x " +
           (stereo ? "stereo" : "mono") + " " + std::to_string(block);
  }
};

// One instance of one variant for one configuration, with its input and the
// hash of everything it has output.
class Instance {
 public:
  Instance(vst2::EntryProc entry, const Config& config, double seconds) : config_(config) {
    effect_ = entry(&BenchHost);
    if (effect_ == nullptr) return;
    Dispatch(vst2::effOpen, 0, 0.0f);
    Dispatch(vst2::effSetSampleRate, 0, static_cast<float>(config.Rate()));
    Dispatch(vst2::effSetBlockSize, config.block, 0.0f);
    Dispatch(vst2::effMainsChanged, 1, 0.0f);
    for (const auto& [name, value] : config.plugin->setting) Set(name, value);
    const bool high = config.factor == 8;
    Set("Oversampling", high ? config.plugin->higherFactor : config.plugin->lowerFactor);
    Set("Mono/Stereo", config.stereo ? config.plugin->stereo : 1.0f - config.plugin->stereo);

    // A sustained open string with its octave, a second apart on the two sides.
    const int length = static_cast<int>(config.Rate());
    left_.resize(length);
    right_.resize(length);
    for (int n = 0; n < length; ++n) {
      const double t = n / config.Rate();
      left_[n] = static_cast<float>(0.5 * std::sin(6.283185307179586 * 98.0 * t) +
                                    0.2 * std::sin(6.283185307179586 * 196.0 * t));
      right_[n] = static_cast<float>(0.4 * std::sin(6.283185307179586 * 110.0 * t + 1.0));
    }
    in_[0].resize(config.block);
    in_[1].resize(config.block);
    out_[0].resize(config.block);
    out_[1].resize(config.block);
    blocksPerRun_ = static_cast<int>(seconds * config.Rate()) / config.block + 1;
    Run();  // past the start
  }
  ~Instance() {
    if (effect_ == nullptr) return;
    Dispatch(vst2::effMainsChanged, 0, 0.0f);
    Dispatch(vst2::effClose, 0, 0.0f);
  }
  bool Ok() const { return effect_ != nullptr; }

  // Seconds per host sample of one run.
  double Run() {
    float* inputs[2] = {in_[0].data(), in_[1].data()};
    float* outputs[2] = {out_[0].data(), out_[1].data()};
    double busy = 0.0;
    for (int b = 0; b < blocksPerRun_; ++b) {
      for (int i = 0; i < config_.block; ++i) {
        in_[0][i] = left_[position_];
        in_[1][i] = right_[position_];
        position_ = position_ + 1 == static_cast<int>(left_.size()) ? 0 : position_ + 1;
      }
      const auto start = std::chrono::steady_clock::now();
      effect_->processReplacing(effect_, inputs, outputs, config_.block);
      busy += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      for (const std::vector<float>& out : out_) {
        for (float v : out) {
          uint32_t bits;
          std::memcpy(&bits, &v, sizeof bits);
          hash_ = (hash_ ^ bits) * 1099511628211ull;
        }
      }
    }
    return busy / (static_cast<double>(blocksPerRun_) * config_.block);
  }
  uint64_t Hash() const { return hash_; }

 private:
  void Dispatch(int32_t opcode, intptr_t value, float opt) {
    effect_->dispatcher(effect_, opcode, 0, value, nullptr, opt);
  }
  void Set(const char* name, float value) {
    for (int32_t i = 0; i < effect_->numParams; ++i) {
      char text[256] = {};
      effect_->dispatcher(effect_, vst2::effGetParamName, i, 0, text, 0.0f);
      if (std::strcmp(text, name) == 0) {
        effect_->setParameter(effect_, i, value);
        return;
      }
    }
    std::fprintf(stderr, "old_vs_new: %s has no parameter \"%s\"\n", config_.plugin->name, name);
  }

  Config config_;
  vst2::Effect* effect_ = nullptr;
  std::vector<float> left_, right_;
  std::vector<float> in_[2], out_[2];
  int blocksPerRun_ = 0;
  int position_ = 0;
  uint64_t hash_ = 14695981039346656037ull;
};

struct Variant {
  const char* name;
  std::string dir;
  bool forceSse2;
  PluginLibrary libraries[2];  // Varnok, Tolvane
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: old_vs_new_bench OLD_DIR NEW_DIR [--repetitions N] [--seconds S] "
                 "[--only TEXT]\n");
    return 2;
  }
  int repetitions = 5;
  double seconds = 0.5;
  std::vector<std::string> only;
  for (int i = 3; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--repetitions") == 0) repetitions = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);
    if (std::strcmp(argv[i], "--only") == 0) {
      std::string texts = argv[i + 1];
      for (size_t from = 0; from <= texts.size();) {
        const size_t comma = std::min(texts.find(',', from), texts.size());
        only.push_back(texts.substr(from, comma - from));
        from = comma + 1;
      }
    }
  }
  const auto wanted = [&](const std::string& name) {
    if (only.empty()) return true;
    for (const std::string& text : only) {
      if (name.find(text) != std::string::npos) return true;
    }
    return false;
  };
  const std::string oldDir = argv[1], newDir = argv[2];

  // The SSE2 variant loads copies of the new libraries under other names, so
  // that they are libraries of their own with their own choice of path.
  const std::string sse2Dir = newDir + "/old_vs_new_sse2";
  Variant variants[3] = {{"old", oldDir, false, {}}, {"new SSE2", sse2Dir, true, {}},
                         {"new auto", newDir, false, {}}};
  for (Variant& v : variants) {
    for (int p = 0; p < 2; ++p) {
      std::string path = newDir + "/" + kPlugins[p].name + kSuffix;
      if (v.forceSse2) {
        std::error_code error;
        std::filesystem::create_directories(sse2Dir, error);
        const std::string copy = sse2Dir + "/" + kPlugins[p].name + "Sse2" + kSuffix;
        if (!CopyFile(path, copy)) {
          std::fprintf(stderr, "old_vs_new: cannot copy %s\n", path.c_str());
          return 1;
        }
        path = copy;
      } else if (&v == &variants[0]) {
        path = oldDir + "/" + kPlugins[p].name + kSuffix;
      }
      if (!v.libraries[p].Load(path)) {
        std::fprintf(stderr, "old_vs_new: %s\n", v.libraries[p].Error().c_str());
        return 1;
      }
    }
  }

  std::vector<Config> configs;
  for (const Plugin& plugin : kPlugins) {
    for (int factor : {2, 4, 8}) {
      for (bool stereo : {false, true}) {
        for (int block : {64, 256}) {
          const Config config{&plugin, factor, stereo, block};
          if (wanted(config.Name())) configs.push_back(config);
        }
      }
    }
  }

  // Instances: per configuration one of each variant, created with the
  // variant's environment so that its library makes its choice of path then.
  std::vector<std::unique_ptr<Instance>> instances;
  for (const Config& c : configs) {
    for (Variant& v : variants) {
      SetForceSse2(v.forceSse2);
      const int p = c.plugin == &kPlugins[0] ? 0 : 1;
      instances.push_back(std::make_unique<Instance>(v.libraries[p].FindEntry(), c, seconds));
      if (!instances.back()->Ok()) {
        std::fprintf(stderr, "old_vs_new: no instance of %s\n", c.Name().c_str());
        return 1;
      }
    }
  }
  SetForceSse2(false);

  std::vector<double> best(instances.size(), 1e30);
  for (int r = 0; r < repetitions; ++r) {
    for (size_t i = 0; i < instances.size(); ++i) best[i] = std::fmin(best[i], instances[i]->Run());
  }

#if defined(__GNUC__) && (defined(__x86_64__) || defined(_M_X64))
  std::printf("CPU with AVX2: %s; best of %d runs of %.2f s of audio each\n",
              __builtin_cpu_supports("avx2") ? "yes" : "no", repetitions, seconds);
#endif
  std::printf("%-22s %10s %10s %8s %10s %8s  %s\n", "ns per host sample", "old", "new SSE2",
              "speed-up", "new auto", "speed-up", "outputs");
  bool allSame = true;
  for (size_t c = 0; c < configs.size(); ++c) {
    const double o = best[3 * c] * 1e9, s = best[3 * c + 1] * 1e9, a = best[3 * c + 2] * 1e9;
    const bool same = instances[3 * c]->Hash() == instances[3 * c + 1]->Hash() &&
                      instances[3 * c]->Hash() == instances[3 * c + 2]->Hash();
    allSame = allSame && same;
    std::printf("%-22s %10.1f %10.1f %7.2fx %10.1f %7.2fx  %s\n", configs[c].Name().c_str(), o, s,
                o / s, a, o / a, same ? "identical" : "DIFFER");
  }
  std::printf("%s\n", allSame ? "every variant gave the same output bits in every configuration"
                              : "SOME VARIANT GAVE OTHER OUTPUT BITS");
  instances.clear();
  for (Variant& v : variants) {
    for (PluginLibrary& l : v.libraries) l.Unload();
  }
  return allSame ? 0 : 1;
}
