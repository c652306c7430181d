// What the real-window tests of the editors share: a host callback that
// records what the plug-in tells it from any thread, and the pixels a part of
// a panel must show, made from the image files themselves.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/editor/editor_window.h"
#include "platform/graphics/png_decoder.h"
#include "platform/graphics/rgba_image.h"
#include "platform/host/plugin_library.h"
#include "platform/iplug_base.h"
#include "platform/vst2_abi.h"

// The editor calls the host from its own thread on X11: every access locks.
class HostRecorder {
 public:
  struct Event {
    int32_t opcode;
    int32_t index;
    float value;
  };

  static HostRecorder& Instance() {
    static HostRecorder recorder;
    return recorder;
  }
  static intptr_t Callback(vst2::Effect*, int32_t opcode, int32_t index, intptr_t, void*, float opt) {
    if (opcode == vst2::audioMasterAutomate || opcode == vst2::audioMasterBeginEdit ||
        opcode == vst2::audioMasterEndEdit) {
      std::function<void()> hook;
      {
        std::lock_guard<std::mutex> guard(Instance().lock_);
        Instance().events_.push_back({opcode, index, opt});
        if (opcode == vst2::audioMasterBeginEdit) hook = Instance().beginEditHook_;
      }
      if (hook) hook();
    }
    return opcode == vst2::audioMasterVersion ? vst2::kVstVersion : 0;
  }

  void Clear() {
    std::lock_guard<std::mutex> guard(lock_);
    events_.clear();
    beginEditHook_ = nullptr;
  }
  // Runs inside the host callback, on the plug-in's thread, at every begin edit.
  void OnBeginEdit(std::function<void()> hook) {
    std::lock_guard<std::mutex> guard(lock_);
    beginEditHook_ = std::move(hook);
  }
  std::vector<Event> Events() {
    std::lock_guard<std::mutex> guard(lock_);
    return events_;
  }
  int Count(int32_t opcode, int32_t index) {
    int n = 0;
    for (const Event& e : Events()) n += e.opcode == opcode && e.index == index ? 1 : 0;
    return n;
  }
  bool SawAutomation(int32_t index, float value) {
    for (const Event& e : Events())
      if (e.opcode == vst2::audioMasterAutomate && e.index == index && e.value == value) return true;
    return false;
  }

 private:
  std::mutex lock_;
  std::vector<Event> events_;
  std::function<void()> beginEditHook_;
};

// The editor rectangle the host asks for.
struct EditorRect {
  int16_t top, left, bottom, right;
};

// The editor rectangle the host is given for the effect is width x height.
inline void ExpectEditorRect(vst2::Effect* effect, int width, int height) {
  EditorRect* rect = nullptr;
  ASSERT_EQ(effect->dispatcher(effect, vst2::effEditGetRect, 0, 0, &rect, 0.0f), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->right - rect->left, width);
  EXPECT_EQ(rect->bottom - rect->top, height);
}

// Runs step (for instance a message pump) until done holds, at most timeoutMs.
inline bool WaitUntil(const std::function<bool()>& done, const std::function<void()>& step,
                      int timeoutMs = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (step) step();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The host saw one complete edit of the parameter, to value: the end of the
// edit within the wait, after exactly one begin.
inline void ExpectOneEditAtHost(int param, float value, const std::function<void()>& step) {
  HostRecorder& host = HostRecorder::Instance();
  EXPECT_TRUE(WaitUntil([&] { return host.Count(vst2::audioMasterEndEdit, param) == 1; }, step))
      << "the click's edit of parameter " << param << " never ended at the host";
  EXPECT_EQ(host.Count(vst2::audioMasterBeginEdit, param), 1);
  EXPECT_TRUE(host.SawAutomation(param, value)) << "the host was not told parameter " << param << " is now "
                                                << value;
}

inline RgbaImage ReadPng(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  RgbaImage image;
  DecodePng(bytes.data(), bytes.size(), image);
  return image;
}

// Frame `frame` of the strip at left, top over the panel's background, as
// 0x00RRGGBB words row by row; empty if an image is missing.
inline std::vector<uint32_t> ExpectedOverBackground(const RgbaImage& background, const RgbaImage& strip,
                                                    int frames, int frame, int left, int top) {
  std::vector<uint32_t> out;
  if (background.pixels.empty() || strip.pixels.empty() || frames < 1) return out;
  const int height = strip.height / frames;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < strip.width; ++x) {
      const uint8_t* s = &strip.pixels[(static_cast<size_t>(frame * height + y) * strip.width + x) * 4];
      const uint8_t* d =
          &background.pixels[(static_cast<size_t>(top + y) * background.width + left + x) * 4];
      const double a = s[3] / 255.0;
      uint32_t word = 0;
      for (int c = 0; c < 3; ++c)
        word = (word << 8) | static_cast<uint32_t>(std::lround(s[c] * a + d[c] * (1.0 - a)));
      out.push_back(word);
    }
  }
  return out;
}

// A part of a panel the window tests look at: the image file shown there,
// its frame count, and the part's place and size in editor pixels.
struct PanelSpot {
  const char* image;
  int frames;
  int left, top, width, height;
};

// What the spot shows at frame, from the image files in dir.
inline std::vector<uint32_t> ExpectedSpot(const std::string& dir, const PanelSpot& spot, int frame) {
  return ExpectedOverBackground(ReadPng(dir + "/background.png"), ReadPng(dir + "/" + spot.image),
                                spot.frames, frame, spot.left, spot.top);
}

// The parts of Varnok's panel the window tests click and look at.
constexpr PanelSpot kBrightBButton = {"switch.png", 2, 611, 188, 15, 18};
constexpr PanelSpot kBrightBLight = {"redled.png", 2, 611, 168, 16, 16};
constexpr int kBrightBParam = 19;
constexpr int kMidAParam = 6;
// Inside "Mid A" and no other control.
constexpr int kMidAX = 404;
constexpr int kMidAY = 246;

// What the real-window fixtures hold: the built plug-in's library and the
// folder of its image files. Skips the test when no display is set.
class WindowTestFixture : public ::testing::Test {
 protected:
  WindowTestFixture(const char* libraryPath, const char* imageDir)
      : libraryPath_(libraryPath), imageDir_(imageDir) {}

  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display (DISPLAY is not set)";
  }

  // What the spot shows at frame.
  std::vector<uint32_t> Expected(const PanelSpot& spot, int frame) const {
    return ExpectedSpot(imageDir_, spot, frame);
  }

  const char* libraryPath_;
  std::string imageDir_;
  PluginLibrary library_;
};

inline PluginDescriptor BareDescriptor() {
  PluginDescriptor d;
  d.effectName = "Bare";
  d.paramCount = 1;
  return d;
}

// A plug-in of one parameter whose editor finds none of its images: the
// background and a knob that load nothing. The editor must still open.
class PlugWithoutImages : public IPlugBase {
 public:
  PlugWithoutImages()
      : IPlugBase(BareDescriptor()) {
    GetParam(0)->DefineDouble("Level", 0.5, 0.0, 1.0, 0.001, "");
    auto* editor = new EditorWindow(this, 200, 100, 0);
    editor->AttachBackgroundBitmap(100, "resources/img/background.png");
    const BitmapStrip knob = editor->LoadBitmapStrip(101, "resources/img/knob.png", 151);
    editor->AddControl(new IKnobMultiControl(this, StripRect(10, 10, knob), 0,
                                             BlendSpec(BlendSpec::kAlpha, 1.0), knob));
    AttachEditor(editor);
  }
  EditorWindow& Editor() { return *static_cast<EditorWindow*>(GetEditor()); }

  // The editor opened and closed as the wrapper does for the editor opcodes:
  // what waits for the window system outside the instance mutex, the rest in it.
  bool OpenEditor(void* parent) {
    Editor().PrepareOpen(parent);
    bool opened;
    {
      ScopedLock lock(Mutex());
      opened = Editor().Open(parent);
    }
    Editor().FinishClose();
    return opened;
  }
  void CloseEditor() {
    {
      ScopedLock lock(Mutex());
      Editor().Close();
    }
    Editor().FinishClose();
  }
};
// What the editor shows where no image covers the panel.
constexpr uint32_t kUncoveredColour = 0x202020;
