// The built Tolvane library as a host meets it: loaded by path, instances
// created through its exported entries, everything through the effect record.
#include <gtest/gtest.h>

#include <memory>

#include "platform/vst2_abi.h"
#include "tests/support/built_plugin.h"
#include "tests/support/daw_session.h"

namespace {

std::unique_ptr<HostedEffect> LoadTolvane() { return LoadBuiltPlugin(TOLVANE_LIBRARY_PATH); }

TEST(TolvanePlugin, EffectRecordReportsTheIdentity) {
  std::unique_ptr<HostedEffect> host = LoadTolvane();
  ASSERT_NE(host, nullptr);
  const vst2::Effect& e = host->Record();
  EXPECT_EQ(e.magic, vst2::kEffectMagic);
  EXPECT_EQ(e.uniqueID, vst2::FourCharCode('T', 'L', 'V', 'N'));
  EXPECT_EQ(e.version, 10000);
  EXPECT_EQ(e.numParams, 13);
  EXPECT_EQ(e.numPrograms, 1);
  EXPECT_EQ(e.numInputs, 2);
  EXPECT_EQ(e.numOutputs, 2);
  EXPECT_EQ(e.initialDelay, 0);
  const int32_t flags = vst2::kFlagCanReplacing | vst2::kFlagCanDoubleReplacing | vst2::kFlagCanMono;
  EXPECT_EQ(e.flags & flags, flags) << "replacing, double replacing or mono-capable missing";
  EXPECT_EQ(e.flags & vst2::kFlagIsSynth, 0) << "Tolvane reports itself as an instrument";
  EXPECT_EQ(e.flags & vst2::kFlagProgramChunks, 0) << "Tolvane announces state chunks";
  EXPECT_NE(e.processReplacing, nullptr);
  EXPECT_NE(e.processDoubleReplacing, nullptr);

  EXPECT_EQ(host->DispatchString(vst2::effGetEffectName), "Tolvane");
  EXPECT_EQ(host->DispatchString(vst2::effGetVendorString), "Ostrel plugins");
  EXPECT_EQ(host->DispatchString(vst2::effGetProductString), "");
  EXPECT_EQ(host->DispatchString(vst2::effGetProgramName), "-");
  EXPECT_EQ(host->DispatchString(vst2::effGetProgramNameIndexed, 0), "-");
  EXPECT_EQ(host->Dispatch(vst2::effGetVendorVersion), 10000);
  EXPECT_EQ(host->Dispatch(vst2::effGetPlugCategory), vst2::kPlugCategEffect);
  EXPECT_EQ(host->Dispatch(vst2::effGetVstVersion), vst2::kVstVersion);
}

TEST(TolvanePlugin, TwoInstancesCreatedOnTwoThreadsAtOnce) {
  CreateOnTwoThreadsAtOnce(TOLVANE_LIBRARY_PATH,
                           [](const vst2::Effect& e) { EXPECT_EQ(e.numParams, 13); });
}

TEST(TolvanePlugin, DawSessionPlaysFiniteAudibleOutput) {
  std::unique_ptr<HostedEffect> host = LoadTolvane();
  ASSERT_NE(host, nullptr);
  const DawSessionResult result = RunDawSession(host->Record());
  EXPECT_EQ(result.frames, 480000);
  EXPECT_TRUE(result.allFinite) << "the session produced a sample that is not finite";
  EXPECT_GT(result.rms, 1e-3) << "the session's output is silent";
}

}  // namespace
