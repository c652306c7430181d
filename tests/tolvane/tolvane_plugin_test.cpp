// The built Tolvane library as a host meets it: loaded by path, instances
// created through its exported entries, everything through the effect record.
#include <gtest/gtest.h>

#include <memory>

#include "platform/vst2_abi.h"
#include "tests/support/built_plugin.h"

namespace {

TEST(TolvanePlugin, EffectRecordReportsTheIdentity) {
  std::unique_ptr<HostedEffect> host = LoadBuiltPlugin(TOLVANE_LIBRARY_PATH);
  ASSERT_NE(host, nullptr);
  ExpectVst2Identity(*host, "Tolvane", vst2::FourCharCode('T', 'L', 'V', 'N'), 13);
}

TEST(TolvanePlugin, TwoInstancesCreatedOnTwoThreadsAtOnce) {
  CreateOnTwoThreadsAtOnce(TOLVANE_LIBRARY_PATH,
                           [](const vst2::Effect& e) { EXPECT_EQ(e.numParams, 13); });
}

TEST(TolvanePlugin, DawSessionPlaysFiniteAudibleOutput) {
  std::unique_ptr<HostedEffect> host = LoadBuiltPlugin(TOLVANE_LIBRARY_PATH);
  ASSERT_NE(host, nullptr);
  ExpectDawSessionPlays(*host);
}

}  // namespace
