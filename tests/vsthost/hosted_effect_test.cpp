// Tests of the command-line host's loading and driving of a plug-in library.
#include "tools/vsthost/hosted_effect.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/vsthost/fake_level_log.h"

namespace {

// Each path but the first names a library built from fake_plugin.cpp with its own FAKE_*
// definition. Load must answer in three ways at once: a null pointer, the matching LoadFailure,
// and a message that holds the given words.
TEST(HostedEffect, ReportsEveryWayALibraryCanFailToGiveAnEffect) {
  struct Case {
    const char* what;
    std::string path;
    LoadFailure failure;
    const char* messageHas;
  };
  // The wrong magic is the characters 'N', 'o', 'p', 'e' packed with the first in the highest
  // byte: 0x4E, 0x6F, 0x70, 0x65. The message has to print it in upper-case hex to match.
  const Case cases[] = {
      {"a missing library", std::string(FAKE_LEVEL_PATH) + ".missing", LoadFailure::Library, "cannot load"},
      {"a library without an entry", FAKE_NO_ENTRY_PATH, LoadFailure::NoEntry, "neither VSTPluginMain nor main"},
      {"an entry that returns no effect", FAKE_NULL_EFFECT_PATH, LoadFailure::NullEffect, "returned no effect"},
      {"a record with the wrong magic", FAKE_BAD_MAGIC_PATH, LoadFailure::BadMagic, "wrong magic number 0x4E6F7065"},
      {"a record with a negative input count", FAKE_BAD_COUNTS_PATH, LoadFailure::BadRecord, "implausible"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadFailure failure = LoadFailure::None;
    std::string error;
    EXPECT_EQ(HostedEffect::Load(c.path, failure, error), nullptr) << "the host accepted it";
    EXPECT_EQ(failure, c.failure);
    EXPECT_NE(error.find(c.messageHas), std::string::npos) << "unclear message: " << error;
  }
}

TEST(HostedEffect, CreatesThroughMainWhenVstPluginMainIsMissingAndOpensAndCloses) {
  // The log must exist before Load, because its constructor clears the record and would otherwise
  // wipe "version=2400 open". It also holds its own handle on the library, so the record can still
  // be read once the host is gone.
  FakeLevelLog log;
  {
    // The inner scope ends the host's life before the last check, since "close" is logged only
    // when the host is destroyed.
    LoadFailure failure = LoadFailure::None;
    std::string error;
    std::unique_ptr<HostedEffect> host = HostedEffect::Load(FAKE_LEVEL_PATH, failure, error);
    ASSERT_NE(host, nullptr) << error;
    EXPECT_EQ(failure, LoadFailure::None);
    EXPECT_STREQ(host->EntryName(), "main");
    EXPECT_EQ(host->DispatchString(vst2::effGetEffectName), "Fake Level");
    EXPECT_EQ(log.Calls(), "version=2400 open") << "the host did not answer the version call with 2400 "
                                                    "during creation, or did not open the effect";
  }
  EXPECT_EQ(log.Calls(), "version=2400 open close") << "the host did not close the effect";
}

TEST(HostedEffect, AnswersRateAndBlockSizeAndRecordsThePluginsEdits) {
  FakeLevelLog log;
  LoadFailure failure = LoadFailure::None;
  std::string error;
  std::unique_ptr<HostedEffect> host = HostedEffect::Load(FAKE_LEVEL_PATH, failure, error);
  ASSERT_NE(host, nullptr) << error;
  host->SetSampleRate(48000.0);
  host->SetBlockSize(256);
  // Switching the mains on makes the fake ask for the rate and block size through the callback, so
  // both must be set first.
  host->Dispatch(vst2::effMainsChanged, 0, 1);
  EXPECT_EQ(log.Calls(), "version=2400 open rate=48000 block=256 mains-on host-rate=48000 host-block=256")
      << "the host's answers to get sample rate and get block size differ from what it set";

  // The text is a writable array because Dispatch passes it on as a plain void pointer. The fake
  // stores 1.5 / 2 = 0.75, which a float holds exactly, and calls the host back three times before
  // Dispatch returns.
  char value[] = "1.5";
  ASSERT_EQ(host->Dispatch(vst2::effString2Parameter, 0, 0, value), 1);
  const std::vector<HostedEffect::EditEvent> events = host->EditEvents();
  ASSERT_EQ(events.size(), 3u) << "the host did not record begin edit, automate and end edit";
  EXPECT_EQ(events[0].kind, HostedEffect::EditEvent::BeginEdit);
  EXPECT_EQ(events[1].kind, HostedEffect::EditEvent::Automate);
  EXPECT_EQ(events[1].index, 0);
  EXPECT_EQ(events[1].value, 0.75f);
  EXPECT_EQ(events[2].kind, HostedEffect::EditEvent::EndEdit);
}

TEST(HostedEffect, FindsParametersByTheNameTheHostShows) {
  LoadFailure failure = LoadFailure::None;
  std::string error;
  std::unique_ptr<HostedEffect> host = HostedEffect::Load(FAKE_LEVEL_PATH, failure, error);
  ASSERT_NE(host, nullptr) << error;
  EXPECT_EQ(host->FindParameter("Level"), 0);
  EXPECT_EQ(host->FindParameter("level"), -1) << "names are matched exactly as shown";
  // The fake gives an empty name for every index but 0, so an empty name must not count as a
  // match.
  EXPECT_EQ(host->FindParameter(""), -1);
}

}  // namespace
