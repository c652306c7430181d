// A built plug-in library as a host meets it in the library-level tests:
// loaded by path, instances created through its exported entries.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/host/plugin_library.h"
#include "platform/vst2_abi.h"
#include "tests/support/daw_session.h"
#include "tests/support/plugin_instance.h"
#include "tools/vsthost/hosted_effect.h"

// The build's path of a library as the test program sees it: Windows builds
// run under Wine, which sees the build tree on drive Z:.
inline std::string HostPath(const std::string& path) {
#if defined(_WIN32)
  if (!path.empty() && path[0] == '/') return "Z:" + path;
#endif
  return path;
}

// One instance of the library at path, loaded and opened as a host does.
inline std::unique_ptr<HostedEffect> LoadBuiltPlugin(const std::string& path) {
  LoadFailure failure = LoadFailure::None;
  std::string error;
  std::unique_ptr<HostedEffect> effect = HostedEffect::Load(HostPath(path), failure, error);
  EXPECT_NE(effect, nullptr) << error;
  return effect;
}

// Hosts scan and create from several threads: through each exported entry,
// twenty times two creations racing each other. Each must succeed with a
// record and an object of its own; check looks at each record before it is
// closed.
inline void CreateOnTwoThreadsAtOnce(const std::string& path,
                                     const std::function<void(const vst2::Effect&)>& check) {
  PluginLibrary library;
  ASSERT_TRUE(library.Load(HostPath(path))) << library.Error();
  for (const char* name : {"VSTPluginMain", "main"}) {
    SCOPED_TRACE(name);
    const vst2::EntryProc entry = library.FindEntry(name);
    ASSERT_NE(entry, nullptr) << name << " is not exported";
    for (int round = 0; round < 20; ++round) {
      std::atomic<int> ready{0};
      vst2::Effect* effects[2] = {nullptr, nullptr};
      auto create = [&](int i) {
        ready.fetch_add(1);
        while (ready.load() < 2) {
        }
        effects[i] = entry(&SilentTestHost);
      };
      std::thread a(create, 0), b(create, 1);
      a.join();
      b.join();
      ASSERT_NE(effects[0], nullptr);
      ASSERT_NE(effects[1], nullptr);
      EXPECT_NE(effects[0], effects[1]);
      EXPECT_NE(effects[0]->object, effects[1]->object);
      for (vst2::Effect* e : effects) {
        check(*e);
        e->dispatcher(e, vst2::effClose, 0, 0, nullptr, 0.0f);
      }
    }
  }
}

// The identity every one of our plug-ins reports through its effect record,
// with its own name, unique identifier and parameter count.
inline void ExpectVst2Identity(HostedEffect& host, const char* name, int32_t uniqueId,
                               int params) {
  const vst2::Effect& e = host.Record();
  EXPECT_EQ(e.magic, vst2::kEffectMagic);
  EXPECT_EQ(e.uniqueID, uniqueId);
  EXPECT_EQ(e.version, 10000);
  EXPECT_EQ(e.numParams, params);
  EXPECT_EQ(e.numPrograms, 1);
  EXPECT_EQ(e.numInputs, 2);
  EXPECT_EQ(e.numOutputs, 2);
  EXPECT_EQ(e.initialDelay, 0);
  const int32_t flags = vst2::kFlagCanReplacing | vst2::kFlagCanDoubleReplacing | vst2::kFlagCanMono;
  EXPECT_EQ(e.flags & flags, flags) << "replacing, double replacing or mono-capable missing";
  EXPECT_EQ(e.flags & vst2::kFlagIsSynth, 0) << name << " reports itself as an instrument";
  EXPECT_EQ(e.flags & vst2::kFlagProgramChunks, 0) << name << " announces state chunks";
  EXPECT_NE(e.processReplacing, nullptr);
  EXPECT_NE(e.processDoubleReplacing, nullptr);

  EXPECT_EQ(host.DispatchString(vst2::effGetEffectName), name);
  EXPECT_EQ(host.DispatchString(vst2::effGetVendorString), "Ostrel plugins");
  EXPECT_EQ(host.DispatchString(vst2::effGetProductString), "");
  EXPECT_EQ(host.DispatchString(vst2::effGetProgramName), "-");
  EXPECT_EQ(host.DispatchString(vst2::effGetProgramNameIndexed, 0), "-");
  EXPECT_EQ(host.Dispatch(vst2::effGetVendorVersion), 10000);
  EXPECT_EQ(host.Dispatch(vst2::effGetPlugCategory), vst2::kPlugCategEffect);
  EXPECT_EQ(host.Dispatch(vst2::effGetVstVersion), vst2::kVstVersion);
}

// A DAW-like session through the float callback plays finite, audible output.
inline void ExpectDawSessionPlays(HostedEffect& host) {
  const DawSessionResult result = RunDawSession(host.Record());
  EXPECT_EQ(result.frames, 480000);
  EXPECT_TRUE(result.allFinite) << "the session produced a sample that is not finite";
  EXPECT_GT(result.rms, 1e-3) << "the session's output is silent";
}
