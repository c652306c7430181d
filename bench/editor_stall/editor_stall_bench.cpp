// Whether the editor stalls the host's audio thread. Loads a built plug-in
// library through its exported entry and runs an audio thread that calls
// processReplacing at the pace of real time (44100 Hz, sleeping until each
// block's deadline), while this thread, the host's user-interface thread,
// opens the editor in a window of its own, drags a knob and closes the editor
// again, N times. Then the same number of blocks again without the editor.
// Prints, for blocks of 64 and 256 frames, the longest and the 99.9th
// percentile processReplacing wall time with and without the editor, the
// longest of the calls that overlapped an effEditOpen, an effEditClose or
// neither (which says where a stall comes from), and the longest effEditOpen
// and effEditClose calls.
//
//   editor_stall_bench PLUGIN [--cycles N] [--drag X,Y]
//
// The drag is a vertical one on a knob, at X,Y in editor pixels; Varnok's and
// Tolvane's knobs are known by effect name. Needs a display (DISPLAY set; under
// Wine too).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/editor_stall/stall_host.h"
#include "platform/host/plugin_library.h"
#include "platform/vst2_abi.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kRate = 44100.0;
constexpr double kTwoPi = 6.283185307179586;
constexpr int kBlockSizes[] = {64, 256};
// Blocks processed before the times count: past the first reset and the
// caches' first fill.
constexpr double kWarmUpSeconds = 0.5;
// Room for the times of this many seconds of audio per open/drag/close cycle.
constexpr double kSecondsPerCycleRoom = 2.0;

struct DragSpot {
  const char* effectName;
  int x, y;
};
// A knob of each plug-in's panel that covers no other control.
constexpr DragSpot kDragSpots[] = {{"Varnok", 404, 246}, {"Tolvane", 467, 249}};
constexpr int kDragPixels = 60;
constexpr int kDragSteps = 6;
constexpr int kDragStepMs = 5;
// After opening, long enough for the editor's first redraw ticks.
constexpr int kShownMs = 50;

std::atomic<int> automations{0};

intptr_t HostCallback(vst2::Effect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  if (opcode == vst2::audioMasterAutomate) automations.fetch_add(1, std::memory_order_relaxed);
  return opcode == vst2::audioMasterVersion ? vst2::kVstVersion : 0;
}

double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// A span of time on the run's clock, in milliseconds from its start.
struct Span {
  double start, end;
  double Overlap(const Span& other) const {
    return std::max(0.0, std::min(end, other.end) - std::max(start, other.start));
  }
};

// What one run measured: each processReplacing call's wall time and when it
// ran, and the editor calls of the user-interface thread.
struct RunResult {
  std::vector<Span> calls;
  bool overflowed = false;
  std::vector<Span> opens;
  std::vector<Span> closes;
  int editorFailures = 0;
  int edits = 0;

  static double Length(const Span& span) { return span.end - span.start; }
  static double Longest(const std::vector<Span>& spans) {
    double longest = 0.0;
    for (const Span& span : spans) longest = std::max(longest, Length(span));
    return longest;
  }
  // The time that a fraction p of the calls do not exceed.
  double Percentile(double p) const {
    if (calls.empty()) return 0.0;
    std::vector<double> sorted;
    sorted.reserve(calls.size());
    for (const Span& call : calls) sorted.push_back(Length(call));
    std::sort(sorted.begin(), sorted.end());
    const size_t rank = static_cast<size_t>(std::ceil(p * static_cast<double>(sorted.size())));
    return sorted[std::min(sorted.size(), std::max<size_t>(rank, 1)) - 1];
  }
  // The longest calls that overlapped an effEditOpen, an effEditClose, and
  // neither; a call that overlapped both counts for the one it overlapped more.
  void LongestByEditorCall(double& duringOpen, double& duringClose, double& elsewhere) const {
    duringOpen = duringClose = elsewhere = 0.0;
    size_t open = 0, close = 0;  // both lists are in time order, as the calls are
    for (const Span& call : calls) {
      while (open < opens.size() && opens[open].end <= call.start) ++open;
      while (close < closes.size() && closes[close].end <= call.start) ++close;
      const double withOpen = open < opens.size() ? opens[open].Overlap(call) : 0.0;
      const double withClose = close < closes.size() ? closes[close].Overlap(call) : 0.0;
      double& longest = withOpen == 0.0 && withClose == 0.0 ? elsewhere
                        : withOpen > withClose              ? duringOpen
                                                            : duringClose;
      longest = std::max(longest, Length(call));
    }
  }
};

// One effect instance, opened, at kRate, resumed, for blocks of `block` frames.
class Instance {
 public:
  Instance(vst2::EntryProc entry, int block) : effect_(entry(&HostCallback)) {
    if (!effect_) return;
    Dispatch(vst2::effOpen);
    Dispatch(vst2::effSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
    Dispatch(vst2::effSetBlockSize, 0, block);
    Dispatch(vst2::effMainsChanged, 0, 1);
  }
  ~Instance() {
    if (!effect_) return;
    Dispatch(vst2::effMainsChanged, 0, 0);
    Dispatch(vst2::effClose);
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  vst2::Effect* Effect() const { return effect_; }
  intptr_t Dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                    float opt = 0.0f) {
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
  }

 private:
  vst2::Effect* effect_;
};

// The host's audio thread: a guitar-like tone through processReplacing, one
// block per block period, each call's wall time kept after the warm-up. Ends
// at Stop or after `limit` kept calls (0: no limit).
class AudioThread {
 public:
  AudioThread(vst2::Effect& effect, int block, Clock::time_point origin, size_t capacity,
              size_t limit)
      : effect_(effect), block_(block), origin_(origin), limit_(limit) {
    calls_.reserve(capacity);
    thread_ = std::thread([this] { Run(); });
  }
  ~AudioThread() { Stop(); }

  void WaitUntilWarm() const {
    while (!warm_.load(std::memory_order_acquire))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void Stop() {
    stop_.store(true, std::memory_order_release);
    Join();
  }
  // Waits until the thread has kept its limit of calls.
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  const char* Priority() const { return priority_; }
  // After Stop or Join.
  std::vector<Span>& Calls() { return calls_; }
  bool Overflowed() const { return overflowed_; }

 private:
  void Run() {
    priority_ = RaiseToAudioPriority();
    std::vector<float> inL(static_cast<size_t>(block_)), inR(inL.size());
    std::vector<float> outL(inL.size()), outR(inL.size());
    float* inputs[2] = {inL.data(), inR.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(block_ / kRate));
    const long warmUpBlocks = static_cast<long>(kWarmUpSeconds * kRate / block_);
    long frame = 0;
    long processed = 0;
    auto deadline = Clock::now();
    while (!stop_.load(std::memory_order_acquire)) {
      // A sustained open string with its octave.
      for (size_t i = 0; i < inL.size(); ++i, ++frame) {
        const double phase = kTwoPi * static_cast<double>(frame) / kRate;
        inL[i] = static_cast<float>(0.5 * std::sin(98.0 * phase) + 0.2 * std::sin(196.0 * phase));
        inR[i] = inL[i];
      }
      const auto start = Clock::now();
      effect_.processReplacing(&effect_, inputs, outputs, block_);
      const auto end = Clock::now();
      if (++processed > warmUpBlocks) {
        if (calls_.size() < calls_.capacity())
          calls_.push_back({Milliseconds(start - origin_), Milliseconds(end - origin_)});
        else
          overflowed_ = true;
        if (limit_ && calls_.size() >= limit_) break;
      } else if (processed == warmUpBlocks) {
        warm_.store(true, std::memory_order_release);
      }
      deadline += period;
      const auto now = Clock::now();
      // A host that fell behind by more than a block starts its clock again.
      if (now > deadline + period) deadline = now;
      std::this_thread::sleep_until(deadline);
    }
    warm_.store(true, std::memory_order_release);
  }

  vst2::Effect& effect_;
  const int block_;
  const Clock::time_point origin_;
  const size_t limit_;
  std::vector<Span> calls_;
  bool overflowed_ = false;
  const char* priority_ = "";
  std::atomic<bool> warm_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct Options {
  std::string plugin;
  int cycles = 200;
  int dragX = -1;
  int dragY = -1;
};

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--cycles" && i + 1 < argc) {
      options.cycles = std::atoi(argv[++i]);
    } else if (arg == "--drag" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%d,%d", &options.dragX, &options.dragY) != 2) return false;
    } else if (options.plugin.empty() && arg.rfind("--", 0) != 0) {
      options.plugin = arg;
    } else {
      return false;
    }
  }
  return !options.plugin.empty() && options.cycles > 0;
}

// The editor opened, dragged on and closed `cycles` times while the audio
// thread runs; then, with limit set, only the audio thread for `limit` blocks.
RunResult Measure(vst2::EntryProc entry, int block, const Options& options, bool withEditor,
                  size_t limit, const char*& priority) {
  RunResult result;
  Instance instance(entry, block);
  if (!instance.Effect()) return result;
  const size_t capacity =
      limit ? limit
            : static_cast<size_t>(options.cycles * kSecondsPerCycleRoom * kRate / block) + 1;
  std::unique_ptr<HostWindow> window;
  if (withEditor) {
    vst2::Rect* rect = nullptr;
    instance.Dispatch(vst2::effEditGetRect, 0, 0, &rect);
    const int width = rect ? rect->right - rect->left : 800;
    const int height = rect ? rect->bottom - rect->top : 312;
    window = HostWindow::Create(width + 100, height + 88);
    if (!window) {
      std::fprintf(stderr, "editor_stall_bench: no display to open the editor on\n");
      std::exit(1);
    }
  }
  automations.store(0);
  const Clock::time_point origin = Clock::now();
  auto since = [&](Clock::time_point t) { return Milliseconds(t - origin); };
  AudioThread audio(*instance.Effect(), block, origin, capacity, limit);
  audio.WaitUntilWarm();
  if (window) {
    for (int cycle = 0; cycle < options.cycles; ++cycle) {
      auto start = Clock::now();
      const bool opened = instance.Dispatch(vst2::effEditOpen, 0, 0, window->Parent()) == 1;
      result.opens.push_back({since(start), since(Clock::now())});
      if (!opened || !window->FindEditor()) ++result.editorFailures;
      window->Run(kShownMs);
      // Up and down in turn, so that the knob never rests at an end.
      const int dy = cycle % 2 == 0 ? kDragPixels : -kDragPixels;
      window->Drag(options.dragX, options.dragY, dy, kDragSteps, kDragStepMs);
      window->Run(kDragStepMs);
      start = Clock::now();
      instance.Dispatch(vst2::effEditClose);
      result.closes.push_back({since(start), since(Clock::now())});
      window->Run(0);
    }
    audio.Stop();
  } else {
    audio.Join();
  }
  result.calls.swap(audio.Calls());
  result.overflowed = audio.Overflowed();
  result.edits = automations.load();
  priority = audio.Priority();
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: editor_stall_bench PLUGIN [--cycles N] [--drag X,Y]\n");
    return 2;
  }
  PluginLibrary library;
  if (!library.Load(options.plugin)) {
    std::fprintf(stderr, "editor_stall_bench: %s\n", library.Error().c_str());
    return 1;
  }
  vst2::EntryProc entry = library.FindEntry();
  if (!entry) {
    std::fprintf(stderr, "editor_stall_bench: %s exports no VST2 entry\n", options.plugin.c_str());
    return 1;
  }
  char name[256] = {0};
  {
    Instance probe(entry, 256);
    if (!probe.Effect()) {
      std::fprintf(stderr, "editor_stall_bench: the entry returned no effect\n");
      return 1;
    }
    probe.Dispatch(vst2::effGetEffectName, 0, 0, name);
  }
  if (options.dragX < 0) {
    for (const DragSpot& spot : kDragSpots) {
      if (std::strcmp(spot.effectName, name) == 0) {
        options.dragX = spot.x;
        options.dragY = spot.y;
      }
    }
    if (options.dragX < 0) {
      std::fprintf(stderr, "editor_stall_bench: no knob known for \"%s\"; give --drag X,Y\n", name);
      return 2;
    }
  }

  std::printf("%s (%s), %.0f Hz, %d open/drag/close cycles per block size\n", name,
              options.plugin.c_str(), kRate, options.cycles);
  std::printf(
      "processReplacing wall time, ms: longest and 99.9th percentile of all calls;\n"
      "longest of those that overlapped effEditOpen, effEditClose, or neither.\n"
      "Longest effEditOpen and effEditClose calls, ms; parameter changes the drags made.\n");
  std::printf("%5s %-7s %7s %8s %8s | %8s %8s %8s | %8s %8s %6s\n", "block", "editor", "calls",
              "longest", "99.9%", "in open", "in close", "neither", "open", "close", "edits");
  const char* priority = "";
  for (const int block : kBlockSizes) {
    const RunResult with = Measure(entry, block, options, true, 0, priority);
    const RunResult without =
        Measure(entry, block, options, false, std::max<size_t>(with.calls.size(), 1), priority);
    for (const RunResult* run : {&with, &without}) {
      std::printf("%5d %-7s %7zu %8.3f %8.3f", block, run == &with ? "with" : "without",
                  run->calls.size(), RunResult::Longest(run->calls), run->Percentile(0.999));
      if (run == &with) {
        double duringOpen, duringClose, elsewhere;
        run->LongestByEditorCall(duringOpen, duringClose, elsewhere);
        std::printf(" | %8.3f %8.3f %8.3f | %8.3f %8.3f %6d", duringOpen, duringClose, elsewhere,
                    RunResult::Longest(run->opens), RunResult::Longest(run->closes), run->edits);
      }
      std::printf("\n");
      if (run->editorFailures)
        std::printf("      the editor failed to open %d times\n", run->editorFailures);
      if (run->overflowed) std::printf("      more calls than room: the first ones are shown\n");
    }
    std::fflush(stdout);
  }
  std::printf("audio thread priority: %s\n", priority);
  return 0;
}
