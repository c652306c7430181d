// A host for the platform tests: loads the test plug-in library, creates
// instances through its entry with a callback of its own, drives the effect
// record and keeps what the plug-in reports about its hooks.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/host/plugin_library.h"
#include "platform/vst2_abi.h"
#include "tests/test_plugin/test_plugin_events.h"

// One call of the plug-in into the host.
struct HostCall {
  vst2::Effect* effect;
  int32_t opcode;
  int32_t index;
  float opt;
  TestPluginEvent event;  // filled for the plug-in's reports
};

class TestHost {
 public:
  // The test plug-in without and with its editor.
  static const char* PluginPath();
  static const char* EditorPluginPath();

  // Loads the library (once per TestHost); a failed load fails the test.
  explicit TestHost(const char* path);
  ~TestHost();  // closes every instance still open

  PluginLibrary& Library() { return library_; }
  // Creates an instance through the entry of this name; null if it failed.
  vst2::Effect* Create(const char* entryName = "VSTPluginMain");
  void Close(vst2::Effect* effect);
  intptr_t Dispatch(vst2::Effect* effect, int32_t opcode, int32_t index = 0, intptr_t value = 0,
                    void* ptr = nullptr, float opt = 0.0f);

  // Strings the host reads through the dispatcher, from a buffer far larger
  // than the plug-in may fill; Overrun() tells whether it wrote past limit.
  std::string Text(vst2::Effect* effect, int32_t opcode, int32_t index, size_t limit);
  std::string ParamName(vst2::Effect* effect, int index);
  std::string ParamDisplay(vst2::Effect* effect, int index);
  std::string ProgramName(vst2::Effect* effect, int index);
  bool SetFromText(vst2::Effect* effect, int index, const char* text);
  std::vector<uint8_t> GetChunk(vst2::Effect* effect, bool bank);
  bool SetChunk(vst2::Effect* effect, bool bank, const std::vector<uint8_t>& chunk);

  // What the plug-in reported for one effect (all kinds when kind is 0), and
  // the host calls of one opcode.
  static std::vector<TestPluginEvent> Events(vst2::Effect* effect, int32_t kind = 0);
  static std::vector<HostCall> Calls(vst2::Effect* effect, int32_t opcode);
  // Reports of one kind from every instance, also those that never came to be.
  static std::vector<TestPluginEvent> AllEvents(int32_t kind);
  static void ClearEvents();
  // Hook reports (parameter change, reset, process, editor push) made
  // without the instance mutex held, over every instance so far.
  static int HooksWithoutMutex();
  // The next construction fails as if memory ran out.
  static void FailNextConstruction();
  // How many constructors ran at the same time at most (each report of
  // construction holds the constructor for a moment).
  static int MostConcurrentConstructions();

  // The host callback every instance gets; it records and answers.
  static intptr_t Callback(vst2::Effect* effect, int32_t opcode, int32_t index, intptr_t value,
                           void* ptr, float opt);

 private:
  PluginLibrary library_;
  std::vector<vst2::Effect*> open_;
};

// Parameter values the way a host sees them.
float GetParameter(vst2::Effect* effect, int index);
void SetParameter(vst2::Effect* effect, int index, float value);

// One instance of the test plug-in for each test; every test ends by
// checking that no hook ran without the instance mutex.
class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Opens the instance and forgets the reports of opening.
  void Open();
  // The indices ApplyParamChange ran for, in order.
  std::vector<int32_t> AppliedIndices() const;

  TestHost host{TestHost::PluginPath()};
  vst2::Effect* effect = nullptr;
  const std::vector<int32_t> everyIndex{0, 1, 2, 3, 4};
};
