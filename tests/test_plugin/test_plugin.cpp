// A small gain plug-in on the platform, built as a real VST2 library. Its
// hooks check that the platform holds the instance mutex and report every
// call to the host (see test_plugin_events.h), which is how the platform
// tests watch it; other hosts can use it as a plain gain.
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "platform/editor_interface.h"
#include "platform/plugin_entry.h"
#include "tests/test_plugin/test_plugin_events.h"

// Every allocation of the library's own code goes through these, so the
// reports can show whether anything was allocated between two calls.
namespace {
std::atomic<int64_t> allocationCount{0};
std::atomic<int64_t> liveAllocationCount{0};
}  // namespace

void* operator new(std::size_t size) {
  void* memory = std::malloc(size ? size : 1);
  if (!memory) throw std::bad_alloc();
  allocationCount.fetch_add(1, std::memory_order_relaxed);
  liveAllocationCount.fetch_add(1, std::memory_order_relaxed);
  return memory;
}

void operator delete(void* memory) noexcept {
  if (!memory) return;
  liveAllocationCount.fetch_sub(1, std::memory_order_relaxed);
  std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept { operator delete(memory); }

// The C++ runtime linked into this library (see CMakeLists.txt) allocates its
// emergency exception pool when the library loads and never frees it: without
// this, every unload of the library would lose the pool. The runtime's own
// release function hands it back.
namespace __gnu_cxx {
void __freeres();
}
__attribute__((destructor)) static void ReleaseRuntimePool() { __gnu_cxx::__freeres(); }

constexpr ChannelConfiguration kChannelConfigurations[] = {{1, 1}, {2, 2}};

PluginDescriptor TestPluginDescriptor() {
  PluginDescriptor d;
  d.effectName = "Test Gain";
  d.productName = "Platform test";
  d.vendor = "Ostrel plugins";
  d.version = kTestPluginVersion;
  d.uniqueId = kTestPluginId;
  d.makerId = vst2::FourCharCode('O', 's', 'p', 'l');
  d.paramCount = kTestParamCount;
  d.presetCount = kTestPluginPresets;
  d.channels = kChannelConfigurations;
  d.channelCount = 2;
  return d;
}

class TestPlugin : public IPlugVST {
 public:
  explicit TestPlugin(vst2::HostCallback host) : IPlugVST(host, TestPluginDescriptor()) {
    GetParam(kParamGain)->DefineDouble("Gain", 1.0, 0.0, 2.0, 0.001, "");
    GetParam(kParamMute)->DefineInteger("Mute", 0, 0, 1, "");
    GetParam(kParamSteps)->DefineInteger("Steps", 2, 0, 4, "");
    GetParam(kParamTrim)->DefineDouble("Trim", 0.0, -12.0, 12.0, 0.1, "dB");
    GetParam(kParamLongName)->DefineDouble("Very Long Parameter Name", 0.25, 0.0, 1.0, 0.01, "");
    if (Report(kEventConstructing, 0, 0.0, false) != 0) throw std::bad_alloc();
#ifdef OSTREL_TEST_PLUGIN_EDITOR
    AttachEditor(new TestEditor(this));
#endif
    // Presets: "Unity" at the defaults, "Half" with the gain at 0.5; the
    // third slot is left for the entry to name "Empty".
    StoreDefaultPreset("Unity", 1);
    GetParam(kParamGain)->SetValue(0.5);
    StoreDefaultPreset("Half", 1);
    GetParam(kParamGain)->SetValue(GetParam(kParamGain)->DefaultValue());
  }

  ~TestPlugin() override { Report(kEventDestroyed, 0, 0.0, Mutex().HeldByThisThread()); }

  // Both hooks see first whether the platform holds the mutex, then take it
  // again as the amp plug-ins do.
  void ResetDsp() override {
    const bool held = Mutex().HeldByThisThread();
    ScopedLock lock(Mutex());
    Report(kEventReset, 0, GetSampleRate(), held);
  }

  void ApplyParamChange(int index) override {
    const bool held = Mutex().HeldByThisThread();
    ScopedLock lock(Mutex());
    const double value = GetParam(index)->Value();
    switch (index) {
      case kParamGain:
        gain = value;
        break;
      case kParamMute:
        muted = value >= 0.5;
        break;
      case kParamTrim:
        trimFactor = std::pow(10.0, value / 20.0);
        break;
      default:
        break;
    }
    Report(kEventParamChange, index, value, held);
  }

  void ProcessAudio(double** inputs, double** outputs, int frames) override {
    Report(kEventProcess, frames, 0.0, Mutex().HeldByThisThread());
    const double factor = muted ? 0.0 : gain * trimFactor;
    for (int channel = 0; channel < 2; ++channel) {
      for (int i = 0; i < frames; ++i) outputs[channel][i] = inputs[channel][i] * factor;
    }
  }

  // Any thread: one report to the host; held tells whether the platform
  // held the instance mutex when it called.
  intptr_t Report(int32_t kind, int32_t index, double value, bool held) {
    TestPluginEvent event{};
    event.kind = kind;
    event.index = index;
    event.mutexHeld = held ? 1 : 0;
    event.blockSize = GetBlockSize();
    event.value = value;
    event.allocations = allocationCount.load(std::memory_order_relaxed);
    event.liveAllocations = liveAllocationCount.load(std::memory_order_relaxed);
    event.moduleHandle = PluginModuleHandle();
    return CallHost(vst2::audioMasterVendorSpecific, kTestPluginTag, kind, &event, 0.0f);
  }

 private:
#ifdef OSTREL_TEST_PLUGIN_EDITOR
  // An editor without a window: it reports what the platform gives its
  // controls, "opens" whenever the host passes a parent window, and on each
  // idle call acts as a user dragging the Gain knob to 0.75.
  class TestEditor : public IEditor {
   public:
    explicit TestEditor(TestPlugin* owner) : plug_(owner) {}
    int Width() const override { return 320; }
    int Height() const override { return 200; }
    void PushParamToControls(int paramIndex, double normalized) override {
      plug_->Report(kEventEditorPush, paramIndex, normalized, plug_->Mutex().HeldByThisThread());
    }
    bool Open(void* parentWindow) override { return parentWindow != nullptr; }
    void Close() override {}
    void Idle() override {
      plug_->BeginParameterGesture(kParamGain);
      plug_->SetParameterFromEditor(kParamGain, 0.75);
      plug_->EndParameterGesture(kParamGain);
    }

   private:
    TestPlugin* plug_;
  };
#endif

  double gain = 1.0;
  double trimFactor = 1.0;
  bool muted = false;
};

OSTREL_VST2_ENTRY(TestPlugin)
