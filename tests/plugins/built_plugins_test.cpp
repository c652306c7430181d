// Both built plug-in libraries as a host meets them: loaded by path,
// instances created through their exported entries, everything through the
// effect record. One typed suite: what holds for every one of our plug-ins.
#include <gtest/gtest.h>

#include <memory>

#include "platform/vst2_abi.h"
#include "tests/support/built_plugin.h"
#include "tests/support/typed_suite_names.h"

namespace {

struct VarnokLibrary {
  static constexpr const char* kPath = VARNOK_LIBRARY_PATH;
  static constexpr const char* kName = "Varnok";
  static constexpr int32_t kUniqueId = vst2::FourCharCode('V', 'R', 'N', 'K');
  static constexpr int kParams = 23;
};

struct TolvaneLibrary {
  static constexpr const char* kPath = TOLVANE_LIBRARY_PATH;
  static constexpr const char* kName = "Tolvane";
  static constexpr int32_t kUniqueId = vst2::FourCharCode('T', 'L', 'V', 'N');
  static constexpr int kParams = 13;
};

template <typename Library>
class BuiltPlugin : public ::testing::Test {};

using Libraries = ::testing::Types<VarnokLibrary, TolvaneLibrary>;
TYPED_TEST_SUITE(BuiltPlugin, Libraries, NamedByKName);

TYPED_TEST(BuiltPlugin, EffectRecordReportsTheIdentity) {
  std::unique_ptr<HostedEffect> host = LoadBuiltPlugin(TypeParam::kPath);
  ASSERT_NE(host, nullptr);
  ExpectVst2Identity(*host, TypeParam::kName, TypeParam::kUniqueId, TypeParam::kParams);
}

TYPED_TEST(BuiltPlugin, TwoInstancesCreatedOnTwoThreadsAtOnce) {
  CreateOnTwoThreadsAtOnce(TypeParam::kPath, [](const vst2::Effect& e) {
    EXPECT_EQ(e.numParams, TypeParam::kParams);
  });
}

TYPED_TEST(BuiltPlugin, DawSessionPlaysFiniteAudibleOutput) {
  std::unique_ptr<HostedEffect> host = LoadBuiltPlugin(TypeParam::kPath);
  ASSERT_NE(host, nullptr);
  ExpectDawSessionPlays(*host);
}

}  // namespace
