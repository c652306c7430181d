// The built Varnok library as a host meets it: loaded by path, instances
// created through its exported entries, everything through the effect record.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "platform/host/plugin_library.h"
#include "platform/vst2_abi.h"
#include "tests/support/daw_session.h"
#include "tools/vsthost/hosted_effect.h"

namespace {

// The build's path of the library; Windows builds run under Wine, which sees
// the build tree on drive Z:.
std::string LibraryPath() {
  const std::string path = VARNOK_LIBRARY_PATH;
#if defined(_WIN32)
  if (!path.empty() && path[0] == '/') return "Z:" + path;
#endif
  return path;
}

std::unique_ptr<HostedEffect> LoadVarnok() {
  LoadFailure failure = LoadFailure::None;
  std::string error;
  std::unique_ptr<HostedEffect> effect = HostedEffect::Load(LibraryPath(), failure, error);
  EXPECT_NE(effect, nullptr) << error;
  return effect;
}

intptr_t SilentHost(vst2::Effect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == vst2::audioMasterVersion ? vst2::kVstVersion : 0;
}

TEST(VarnokPlugin, EffectRecordReportsTheIdentity) {
  std::unique_ptr<HostedEffect> host = LoadVarnok();
  ASSERT_NE(host, nullptr);
  const vst2::Effect& e = host->Record();
  EXPECT_EQ(e.magic, vst2::kEffectMagic);
  EXPECT_EQ(e.uniqueID, vst2::FourCharCode('V', 'R', 'N', 'K'));
  EXPECT_EQ(e.version, 10000);
  EXPECT_EQ(e.numParams, 23);
  EXPECT_EQ(e.numPrograms, 1);
  EXPECT_EQ(e.numInputs, 2);
  EXPECT_EQ(e.numOutputs, 2);
  EXPECT_EQ(e.initialDelay, 0);
  const int32_t flags = vst2::kFlagCanReplacing | vst2::kFlagCanDoubleReplacing | vst2::kFlagCanMono;
  EXPECT_EQ(e.flags & flags, flags) << "replacing, double replacing or mono-capable missing";
  EXPECT_EQ(e.flags & vst2::kFlagIsSynth, 0) << "Varnok reports itself as an instrument";
  EXPECT_EQ(e.flags & vst2::kFlagProgramChunks, 0) << "Varnok announces state chunks";
  EXPECT_NE(e.processReplacing, nullptr);
  EXPECT_NE(e.processDoubleReplacing, nullptr);

  EXPECT_EQ(host->DispatchString(vst2::effGetEffectName), "Varnok");
  EXPECT_EQ(host->DispatchString(vst2::effGetVendorString), "Ostrel plugins");
  EXPECT_EQ(host->DispatchString(vst2::effGetProductString), "");
  EXPECT_EQ(host->DispatchString(vst2::effGetProgramName), "-");
  EXPECT_EQ(host->DispatchString(vst2::effGetProgramNameIndexed, 0), "-");
  EXPECT_EQ(host->Dispatch(vst2::effGetVendorVersion), 10000);
  EXPECT_EQ(host->Dispatch(vst2::effGetPlugCategory), vst2::kPlugCategEffect);
  EXPECT_EQ(host->Dispatch(vst2::effGetVstVersion), vst2::kVstVersion);
}

// Hosts scan and create from several threads: two creations racing through
// the entry both succeed with records and objects of their own.
TEST(VarnokPlugin, TwoInstancesCreatedOnTwoThreadsAtOnce) {
  PluginLibrary library;
  ASSERT_TRUE(library.Load(LibraryPath())) << library.Error();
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
        effects[i] = entry(&SilentHost);
      };
      std::thread a(create, 0), b(create, 1);
      a.join();
      b.join();
      ASSERT_NE(effects[0], nullptr);
      ASSERT_NE(effects[1], nullptr);
      EXPECT_NE(effects[0], effects[1]);
      EXPECT_NE(effects[0]->object, effects[1]->object);
      for (vst2::Effect* e : effects) {
        EXPECT_EQ(e->numParams, 23);
        e->dispatcher(e, vst2::effClose, 0, 0, nullptr, 0.0f);
      }
    }
  }
}

TEST(VarnokPlugin, DawSessionPlaysFiniteAudibleOutput) {
  std::unique_ptr<HostedEffect> host = LoadVarnok();
  ASSERT_NE(host, nullptr);
  const DawSessionResult result = RunDawSession(host->Record());
  EXPECT_EQ(result.frames, 480000);
  EXPECT_TRUE(result.allFinite) << "the session produced a sample that is not finite";
  EXPECT_GT(result.rms, 1e-3) << "the session's output is silent";
}

}  // namespace
