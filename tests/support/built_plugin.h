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
