// The built Varnok library as a host meets it: loaded by path, instances
// created through its exported entries, everything through the effect record.
#include <gtest/gtest.h>

#include <memory>

#include "platform/vst2_abi.h"
#include "tests/support/built_plugin.h"

namespace {

TEST(VarnokPlugin, EffectRecordReportsTheIdentity) {
  std::unique_ptr<HostedEffect> host = LoadBuiltPlugin(VARNOK_LIBRARY_PATH);
  ASSERT_NE(host, nullptr);
  ExpectVst2Identity(*host, "Varnok", vst2::FourCharCode('V', 'R', 'N', 'K'), 23);
}

TEST(VarnokPlugin, TwoInstancesCreatedOnTwoThreadsAtOnce) {
  CreateOnTwoThreadsAtOnce(VARNOK_LIBRARY_PATH,
                           [](const vst2::Effect& e) { EXPECT_EQ(e.numParams, 23); });
}

TEST(VarnokPlugin, DawSessionPlaysFiniteAudibleOutput) {
  std::unique_ptr<HostedEffect> host = LoadBuiltPlugin(VARNOK_LIBRARY_PATH);
  ASSERT_NE(host, nullptr);
  ExpectDawSessionPlays(*host);
}

}  // namespace
