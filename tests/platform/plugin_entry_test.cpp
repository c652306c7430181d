// The library entries and the process-wide state behind them, as a host
// meets them: creation through VSTPluginMain and main, the creation lock,
// failed construction, the module handle and closing.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "tests/platform/test_host.h"

namespace {

// First in this program, so the creation lock is used before any instance exists.
TEST(PluginEntry, FirstCallsFromManyThreadsAtOnceEachGetTheirOwnInstanceOneAfterTheOther) {
  // Entry is called directly in this test, not through Create, so the effects never join the
  // host's list of open ones and the test has to close them itself.
  TestHost host(TestHost::PluginPath());
  const vst2::EntryProc entry = host.Library().FindEntry("VSTPluginMain");
  ASSERT_NE(entry, nullptr);
  constexpr int kThreads = 6;
  // Sized before the threads start and written by each thread at its own index alone, so the
  // writes need no lock. The join below has to come before the first read.
  std::vector<vst2::Effect*> effects(kThreads, nullptr);
  // A start gate: each thread counts itself in and spins until all six have, so the entry calls
  // come as close together as possible. Without it the first thread could finish creating before
  // the last one was even spawned.
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      ++ready;
      while (ready.load() < kThreads) std::this_thread::yield();
      effects[i] = entry(&TestHost::Callback);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < kThreads; ++i) {
    ASSERT_NE(effects[i], nullptr) << "creation " << i << " failed";
    // Comparing with the earlier effects alone covers each pair once. A repeated pointer would
    // mean that two calls were handed one record, which would then be closed twice below.
    for (int j = 0; j < i; ++j) EXPECT_NE(effects[i], effects[j]) << "two creations shared a record";
  }
  // The peak is process-wide and is not reset between tests. Callback holds a reported constructor
  // for 5 ms, so two that were let in together would overlap and raise the peak to 2.
  EXPECT_EQ(TestHost::MostConcurrentConstructions(), 1)
      << "constructors ran at the same time: the creation lock did not serialise them";
  for (vst2::Effect* effect : effects) effect->dispatcher(effect, vst2::effClose, 0, 0, nullptr, 0);
}

TEST(PluginEntry, BothEntriesCreateNewIndependentInstances) {
  TestHost host(TestHost::PluginPath());
  vst2::Effect* first = host.Create("VSTPluginMain");
  vst2::Effect* second = host.Create("main");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  for (vst2::Effect* effect : {first, second}) {
    EXPECT_EQ(effect->magic, vst2::kEffectMagic);
    EXPECT_EQ(effect->uniqueID, kTestPluginId);
  }
  // 0.1 of Gain's 0..2 is a real 0.2, while the second instance should still show its default of
  // 1.0, which reads back as 0.5.
  SetParameter(first, kParamGain, 0.1f);
  EXPECT_FLOAT_EQ(GetParameter(second, kParamGain), 0.5f)
      << "a parameter set on one instance showed on the other";
}

TEST(PluginEntry, TheEntryNamesEveryPresetSlotLeftEmptyAndCountsThePrograms) {
  TestHost host(TestHost::PluginPath());
  vst2::Effect* effect = host.Create();
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->numPrograms, kTestPluginPresets);
  EXPECT_EQ(host.ProgramName(effect, 0), "Unity");
  EXPECT_EQ(host.ProgramName(effect, 1), "Half");
  EXPECT_EQ(host.ProgramName(effect, 2), "Empty") << "the slot no preset filled was not named Empty";
}

TEST(PluginEntry, AFailedConstructionReturnsNullReleasesTheLockAndKeepsNothing) {
  TestHost host(TestHost::PluginPath());
  // Once through, so that whatever the library sets up on first use exists.
  host.Close(host.Create());
  // Drops the warm-up instance's reports, so that the list read below holds just the failed
  // construction and the one after it.
  TestHost::ClearEvents();

  const vst2::EntryProc entry = host.Library().FindEntry("VSTPluginMain");
  // Arms a one-shot flag that Callback clears when it answers the next construction report, so the
  // creation after the failed one goes through normally.
  TestHost::FailNextConstruction();
  EXPECT_EQ(entry(&TestHost::Callback), nullptr)
      << "a construction that ran out of memory returned an effect";

  // Made from another thread than the failed creation, so it can succeed only if the lock was
  // really released and not merely open to its old owner.
  auto later = std::async(std::launch::async, [&] { return entry(&TestHost::Callback); });
  ASSERT_EQ(later.wait_for(std::chrono::seconds(10)), std::future_status::ready)
      << "the creation lock stayed taken after the failed construction";
  vst2::Effect* effect = later.get();
  ASSERT_NE(effect, nullptr) << "a creation after a failed one failed too";

  // Both constructions reported from the same point of construction, so
  // anything the failed one kept would be counted again the second time.
  const std::vector<TestPluginEvent> constructing = TestHost::AllEvents(kEventConstructing);
  // AllEvents is needed here because the failed construction returned no effect to filter by.
  // Index 0 is the failed one and index 1 the one that worked.
  ASSERT_EQ(constructing.size(), 2u);
  EXPECT_EQ(constructing[1].liveAllocations, constructing[0].liveAllocations)
      << "the failed construction left "
      << constructing[1].liveAllocations - constructing[0].liveAllocations
      << " allocations behind";
  // This effect came straight from the entry, so the host's destructor does not know it and will
  // not close it.
  effect->dispatcher(effect, vst2::effClose, 0, 0, nullptr, 0);
}

TEST(PluginEntry, TheModuleHandleIsTheLibrarysOwn) {
  TestHost host(TestHost::PluginPath());
  vst2::Effect* effect = host.Create();
  ASSERT_NE(effect, nullptr);
  // Create drops older reports that carry the same address but keeps those made during the
  // creation itself, so exactly one construction report is left.
  const std::vector<TestPluginEvent> constructing = TestHost::Events(effect, kEventConstructing);
  ASSERT_EQ(constructing.size(), 1u);
  EXPECT_NE(constructing[0].moduleHandle, nullptr) << "the library found no module handle";
  EXPECT_EQ(constructing[0].moduleHandle, host.Library().NativeHandle())
      << "the module handle the plug-in holds is not the one its library was loaded as";
}

TEST(PluginEntry, CloseDestroysTheInstanceAfterLeavingItsMutex) {
  TestHost host(TestHost::PluginPath());
  vst2::Effect* effect = host.Create();
  ASSERT_NE(effect, nullptr);
  host.Dispatch(effect, vst2::effOpen);
  host.Close(effect);
  const std::vector<TestPluginEvent> destroyed = TestHost::AllEvents(kEventDestroyed);
  ASSERT_FALSE(destroyed.empty()) << "close did not run the plug-in's destructor";
  // The last report belongs to the instance closed just above. Destruction is not among the kinds
  // IsHook lists, so the mutex check over hooks does not object to the zero expected here.
  EXPECT_EQ(destroyed.back().mutexHeld, 0) << "the instance was destroyed with its mutex held";
}

}  // namespace
