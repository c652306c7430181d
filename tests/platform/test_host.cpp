// The platform tests' host: loads the test plug-in and records what it reports.
#include "tests/platform/test_host.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

namespace {

// The entry takes a plain function pointer with no context argument, so what Callback records
// lives at file scope: all TestHost objects in the process share it, and it outlasts them.
// Callback runs on whichever thread the plug-in calls from, hence the lock around the vector and
// atomics for the rest.
std::mutex callsLock;
std::vector<HostCall> calls;
std::atomic<bool> failNextConstruction{false};
std::atomic<int> constructionsRunning{0};
std::atomic<int> mostConstructionsRunning{0};

// The kinds that HooksWithoutMutex checks; other reports, such as kEventConstructing, may come
// without the mutex and do not count.
bool IsHook(int32_t kind) {
  return kind == kEventParamChange || kind == kEventReset || kind == kEventProcess ||
         kind == kEventEditorPush;
}

}  // namespace

const char* TestHost::PluginPath() { return OSTREL_TEST_PLUGIN_PATH; }
const char* TestHost::EditorPluginPath() { return OSTREL_TEST_EDITOR_PLUGIN_PATH; }

TestHost::TestHost(const char* path) {
  EXPECT_TRUE(library_.Load(path)) << "the test plug-in library did not load: "
                                   << library_.Error();
}

TestHost::~TestHost() {
  // The body of a destructor runs before the members are destroyed, so these calls still find
  // library_ in place.
  for (vst2::Effect* effect : open_) effect->dispatcher(effect, vst2::effClose, 0, 0, nullptr, 0);
}

vst2::Effect* TestHost::Create(const char* entryName) {
  vst2::EntryProc entry = library_.FindEntry(entryName);
  if (!entry) {
    ADD_FAILURE() << "the library exports no " << entryName;
    return nullptr;
  }
  size_t before;
  {
    // The lock is released again before the entry is called: Callback takes it during
    // construction, and std::mutex is not recursive.
    std::lock_guard<std::mutex> lock(callsLock);
    before = calls.size();
  }
  vst2::Effect* effect = entry(&Callback);
  if (!effect) return nullptr;
  open_.push_back(effect);
  // A new instance may reuse a closed one's address: forget what that one reported.
  std::lock_guard<std::mutex> lock(callsLock);
  size_t position = 0;
  calls.erase(std::remove_if(calls.begin(), calls.end(),
                             [&](const HostCall& call) {
                               // The position advances for each record, whichever effect it names,
                               // because the increment comes first. With before at 3, records 0 to
                               // 2 go if they carry this address, while those from 3 on, which
                               // include the new instance's own construction, stay.
                               return position++ < before && call.effect == effect;
                             }),
              calls.end());
  return effect;
}

void TestHost::Close(vst2::Effect* effect) {
  // Taken off the list first, so that the destructor does not close the instance a second time.
  open_.erase(std::remove(open_.begin(), open_.end(), effect), open_.end());
  effect->dispatcher(effect, vst2::effClose, 0, 0, nullptr, 0);
}

intptr_t TestHost::Dispatch(vst2::Effect* effect, int32_t opcode, int32_t index, intptr_t value,
                            void* ptr, float opt) {
  return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

std::string TestHost::Text(vst2::Effect* effect, int32_t opcode, int32_t index, size_t limit) {
  char buffer[512];
  // The filler makes writes visible. With a limit of 16, a text may have 15 characters with its
  // terminator at buffer[15], and buffer[16] must still hold 'x'.
  std::memset(buffer, 'x', sizeof(buffer));
  Dispatch(effect, opcode, index, 0, buffer, 0.0f);
  const size_t length = strnlen(buffer, sizeof(buffer));
  EXPECT_LT(length, limit) << "opcode " << opcode << " wrote a text of " << length
                           << " characters where the host allows " << limit - 1;
  EXPECT_EQ(buffer[limit], 'x') << "opcode " << opcode << " wrote past the " << limit
                                << " bytes a host may give";
  // With no terminator in the buffer strnlen gives 512, and the returned text is cut to 511
  // characters.
  return std::string(buffer, std::min(length, sizeof(buffer) - 1));
}

std::string TestHost::ParamName(vst2::Effect* effect, int index) {
  return Text(effect, vst2::effGetParamName, index, 16);
}

std::string TestHost::ParamDisplay(vst2::Effect* effect, int index) {
  return Text(effect, vst2::effGetParamDisplay, index, 16);
}

std::string TestHost::ProgramName(vst2::Effect* effect, int index) {
  return Text(effect, vst2::effGetProgramNameIndexed, index, 24);
}

bool TestHost::SetFromText(vst2::Effect* effect, int index, const char* text) {
  return Dispatch(effect, vst2::effString2Parameter, index, 0, const_cast<char*>(text)) == 1;
}

std::vector<uint8_t> TestHost::GetChunk(vst2::Effect* effect, bool bank) {
  void* data = nullptr;
  // Index 0 asks for the bank and 1 for the single program. The plug-in points data at its own
  // bytes, which are copied out here so that the result does not depend on them later.
  const intptr_t size = Dispatch(effect, vst2::effGetChunk, bank ? 0 : 1, 0, &data);
  if (size <= 0 || !data) return {};
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  return std::vector<uint8_t>(bytes, bytes + size);
}

bool TestHost::SetChunk(vst2::Effect* effect, bool bank, const std::vector<uint8_t>& chunk) {
  // This buffer is gone when the call returns, so a plug-in that kept the pointer would read freed
  // memory.
  std::vector<uint8_t> copy = chunk;  // the host's own buffer, as a host would pass it
  return Dispatch(effect, vst2::effSetChunk, bank ? 0 : 1, static_cast<intptr_t>(copy.size()),
                  copy.empty() ? nullptr : copy.data()) == 1;
}

std::vector<TestPluginEvent> TestHost::Events(vst2::Effect* effect, int32_t kind) {
  std::lock_guard<std::mutex> lock(callsLock);
  std::vector<TestPluginEvent> events;
  for (const HostCall& call : calls) {
    if (call.effect == effect && call.opcode == vst2::audioMasterVendorSpecific &&
        (kind == 0 || call.event.kind == kind)) {
      events.push_back(call.event);
    }
  }
  return events;
}

std::vector<TestPluginEvent> TestHost::AllEvents(int32_t kind) {
  std::lock_guard<std::mutex> lock(callsLock);
  std::vector<TestPluginEvent> events;
  for (const HostCall& call : calls) {
    // Unlike in Events, a kind of 0 is no wildcard here.
    if (call.opcode == vst2::audioMasterVendorSpecific && call.event.kind == kind) {
      events.push_back(call.event);
    }
  }
  return events;
}

std::vector<HostCall> TestHost::Calls(vst2::Effect* effect, int32_t opcode) {
  std::lock_guard<std::mutex> lock(callsLock);
  std::vector<HostCall> found;
  for (const HostCall& call : calls) {
    if (call.effect == effect && call.opcode == opcode) found.push_back(call);
  }
  return found;
}

void TestHost::ClearEvents() {
  std::lock_guard<std::mutex> lock(callsLock);
  // This drops the records of all instances, so HooksWithoutMutex afterwards counts only hooks
  // reported since.
  calls.clear();
}

int TestHost::HooksWithoutMutex() {
  std::lock_guard<std::mutex> lock(callsLock);
  return static_cast<int>(std::count_if(calls.begin(), calls.end(), [](const HostCall& call) {
    return call.opcode == vst2::audioMasterVendorSpecific && IsHook(call.event.kind) &&
           call.event.mutexHeld == 0;
  }));
}

void TestHost::FailNextConstruction() { failNextConstruction = true; }

int TestHost::MostConcurrentConstructions() { return mostConstructionsRunning.load(); }

intptr_t TestHost::Callback(vst2::Effect* effect, int32_t opcode, int32_t index, intptr_t value,
                            void* ptr, float opt) {
  HostCall call{effect, opcode, index, opt, TestPluginEvent{}};
  const bool report = opcode == vst2::audioMasterVendorSpecific && index == kTestPluginTag && ptr;
  if (report) call.event = *static_cast<const TestPluginEvent*>(ptr);
  {
    std::lock_guard<std::mutex> lock(callsLock);
    // Recorded before anything is answered, so a construction that is then made to fail still
    // shows up in AllEvents.
    calls.push_back(call);
  }
  if (opcode == vst2::audioMasterVersion) return vst2::kVstVersion;
  if (report && value == kEventConstructing) {
    const int running = ++constructionsRunning;
    int most = mostConstructionsRunning.load();
    // A failed exchange reloads most, so the loop ends once the maximum is at least running. With
    // running at 2 and most at 1 it stores 2, unless another thread has already stored 2 or more.
    while (running > most && !mostConstructionsRunning.compare_exchange_weak(most, running)) {
    }
    // The pause gives constructors on other threads time to overlap with this one; callsLock is
    // already free, so they can report meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    --constructionsRunning;
    // The exchange clears the flag as it reads it, so one request fails a single construction even
    // when several run at once.
    return failNextConstruction.exchange(false) ? 1 : 0;
  }
  return 0;
}

float GetParameter(vst2::Effect* effect, int index) { return effect->getParameter(effect, index); }

void SetParameter(vst2::Effect* effect, int index, float value) {
  effect->setParameter(effect, index, value);
}

void PluginTest::SetUp() {
  effect = host.Create();
  ASSERT_NE(effect, nullptr);
}

void PluginTest::TearDown() {
  // The fixture's host closes its instances only when the fixture is destroyed, after this check.
  EXPECT_EQ(TestHost::HooksWithoutMutex(), 0) << "a hook ran without the instance mutex";
}

void PluginTest::Open() {
  host.Dispatch(effect, vst2::effOpen);
  TestHost::ClearEvents();
}

std::vector<int32_t> PluginTest::AppliedIndices() const {
  std::vector<int32_t> indices;
  for (const TestPluginEvent& event : TestHost::Events(effect, kEventParamChange)) {
    indices.push_back(event.index);
  }
  return indices;
}
