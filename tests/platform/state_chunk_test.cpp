// Stored state through the chunk opcodes: the byte layout of program and
// bank chunks, bit-exact round trips, the full parameter pass after a load,
// and malformed chunks refused without a change.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "tests/platform/test_host.h"

namespace {

// Writes the lowest byte first by shifting, so the result does not depend on the byte order of the
// machine: 1000 becomes E8 03 00 00.
void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// Copies the bits into an integer with memcpy, the defined way to read them, and writes them
// lowest byte first. 0.5 becomes six zero bytes, then E0 3F.
void PutDouble(std::vector<uint8_t>& out, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  for (int shift = 0; shift < 64; shift += 8) out.push_back(static_cast<uint8_t>(bits >> shift));
}

// Four bytes of magic followed by four of version, the same for program and bank chunks. The
// malformed cases below patch single bytes by position, so a change of this layout moves their
// targets.
std::vector<uint8_t> Header() { return {'t', 'f', 'f', 'p', 0x00, 0x00, 0x01, 0x00}; }

// In index order: Gain, Mute, Steps, Trim and the parameter with the long name, as real values and
// not normalized ones.
const double kDefaults[kTestParamCount] = {1.0, 0.0, 2.0, 0.0, 0.25};

// Header and values without a count or a name: 8 + 5 * 8 = 48 bytes. The parameter is a reference
// to an array of exact size, so a list of the wrong length does not compile.
std::vector<uint8_t> ProgramChunk(const double (&values)[kTestParamCount]) {
  std::vector<uint8_t> chunk = Header();
  for (double value : values) PutDouble(chunk, value);
  return chunk;
}

// One bank entry: the name's length, the name without a terminator, a mark byte, then the values.
// "Unity" with values takes 4 + 5 + 1 + 40 = 50 bytes. With null values the mark is 0 and the
// entry ends there.
void PutProgram(std::vector<uint8_t>& chunk, const char* name, const double* values) {
  PutU32(chunk, static_cast<uint32_t>(std::strlen(name)));
  chunk.insert(chunk.end(), name, name + std::strlen(name));
  chunk.push_back(values ? 1 : 0);
  for (int i = 0; values && i < kTestParamCount; ++i) PutDouble(chunk, values[i]);
}

class StateChunkTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    Open();
  }
  // Values that no float or short decimal holds exactly.
  void SetOddValues() {
    ASSERT_TRUE(host.SetFromText(effect, kParamGain, "0.123456789012345"));
    ASSERT_TRUE(host.SetFromText(effect, kParamTrim, "-1.0000000000000002"));
    ASSERT_TRUE(host.SetFromText(effect, kParamLongName, "0.3333333333333333"));
  }
};

TEST_F(StateChunkTest, AProgramChunkHoldsTheMagicTheVersionAndEveryRealValueInIndexOrder) {
  // The flag stays off although the chunk opcodes themselves answer, as the next line shows.
  EXPECT_FALSE(effect->flags & vst2::kFlagProgramChunks) << "the plug-in announced state chunks";
  EXPECT_EQ(host.GetChunk(effect, false), ProgramChunk(kDefaults))
      << "the program chunk's bytes are not the stored layout";
}

TEST_F(StateChunkTest, ABankChunkHoldsEachProgramsNameStoredMarkAndValues) {
  double half[kTestParamCount] = {0.5, 0.0, 2.0, 0.0, 0.25};
  std::vector<uint8_t> expected = Header();
  PutProgram(expected, "Unity", kDefaults);
  PutProgram(expected, "Half", half);
  // The third program is expected with a mark of 1 and a full set of values, equal to the
  // defaults, and not as an entry without values.
  PutProgram(expected, "Empty", kDefaults);
  EXPECT_EQ(host.GetChunk(effect, true), expected);
}

TEST_F(StateChunkTest, SavingAndLoadingRoundTripsEveryValueBitForBit) {
  for (bool bank : {false, true}) {
    SCOPED_TRACE(bank ? "bank" : "program");
    SetOddValues();
    const std::vector<uint8_t> saved = host.GetChunk(effect, bank);
    // Moves two parameters away from the saved state, so a load that did nothing could not pass
    // the comparison below.
    SetParameter(effect, kParamGain, 0.9f);
    SetParameter(effect, kParamTrim, 0.1f);
    TestHost::ClearEvents();
    ASSERT_TRUE(host.SetChunk(effect, bank, saved));
    // Saving again and comparing bytes is stricter than comparing numbers, since even 0 and -0
    // would differ.
    EXPECT_EQ(host.GetChunk(effect, bank), saved) << "a value changed on its way through a chunk";
    const std::vector<TestPluginEvent> applied = TestHost::Events(effect, kEventParamChange);
    ASSERT_EQ(applied.size(), 5u);
    // In the bank round this value was set in the current program without a program change first.
    // The bank chunk therefore has to hold the live values and not an older stored copy.
    EXPECT_EQ(applied[0].value, 0.123456789012345);
  }
}

TEST_F(StateChunkTest, IntegerValuesBetweenStepsLoadRoundedToTheNearestStep) {
  // Mute 0.7 and Steps 2.5 load as 1 and 3; the continuous values as stored.
  const double between[kTestParamCount] = {0.5, 0.7, 2.5, -1.05, 0.25};
  const double rounded[kTestParamCount] = {0.5, 1.0, 3.0, -1.05, 0.25};
  std::vector<uint8_t> bank = Header();
  // The first two entries hold the same unrounded values. The first becomes current on loading;
  // the second waits until it is selected at the end of the test. The third covers an entry
  // without values.
  PutProgram(bank, "Between", between);
  PutProgram(bank, "Other", between);
  PutProgram(bank, "Third", nullptr);
  struct Case {
    const char* what;
    bool bank;
    std::vector<uint8_t> chunk;
  };
  const Case cases[] = {
      {"a program chunk", false, ProgramChunk(between)},
      {"a bank chunk", true, bank},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestHost::ClearEvents();
    ASSERT_TRUE(host.SetChunk(effect, c.bank, c.chunk));
    const std::vector<TestPluginEvent> applied = TestHost::Events(effect, kEventParamChange);
    ASSERT_EQ(applied.size(), 5u);
    for (int i = 0; i < kTestParamCount; ++i) {
      EXPECT_EQ(applied[i].value, rounded[i]) << "parameter " << i << " reached the hook unrounded";
    }
    EXPECT_EQ(host.ParamDisplay(effect, kParamMute), "1");
    // The chunk read back must hold the rounded values, so what is saved agrees with what the hook
    // was given.
    EXPECT_EQ(host.GetChunk(effect, false), ProgramChunk(rounded))
        << "the state given back holds other values than the ones loaded";
  }
  // A program stored in the bank but not current rounds too when selected.
  ASSERT_TRUE(host.SetChunk(effect, true, bank));
  // Selects "Other", which has been in the bank but not yet current, so its rounding is checked
  // apart from that of the program the load itself applied.
  host.Dispatch(effect, vst2::effSetProgram, 0, 1);
  EXPECT_EQ(host.GetChunk(effect, false), ProgramChunk(rounded))
      << "a program selected after a bank load kept a value between steps";
}

TEST_F(StateChunkTest, ALoadRunsTheParameterHookForEveryIndexInOrderAndNoReset) {
  for (bool bank : {false, true}) {
    SCOPED_TRACE(bank ? "bank" : "program");
    const std::vector<uint8_t> saved = host.GetChunk(effect, bank);
    TestHost::ClearEvents();
    // The chunk holds just the values already in place, yet the full pass is expected: a load must
    // not skip parameters that did not change.
    ASSERT_TRUE(host.SetChunk(effect, bank, saved));
    EXPECT_EQ(AppliedIndices(), everyIndex);
    EXPECT_TRUE(TestHost::Events(effect, kEventReset).empty()) << "a state load reset the DSP";
  }
}

TEST_F(StateChunkTest, FiniteValuesOutsideTheRangeAreClampedToIt) {
  // Four values lie outside their ranges, above and below, and the last one is valid and must come
  // through untouched. NaN and infinity are a different matter: the next test has them refused,
  // not clamped.
  const double wild[kTestParamCount] = {7.5, -3.0, 9.0, -40.0, 0.5};
  ASSERT_TRUE(host.SetChunk(effect, false, ProgramChunk(wild)));
  const double clamped[kTestParamCount] = {2.0, 0.0, 4.0, -12.0, 0.5};
  EXPECT_EQ(host.GetChunk(effect, false), ProgramChunk(clamped));
}

TEST_F(StateChunkTest, AMalformedChunkIsRefusedAndChangesNothing) {
  const double other[kTestParamCount] = {0.5, 1.0, 3.0, 6.0, 0.75};
  std::vector<uint8_t> goodBank = Header();
  PutProgram(goodBank, "Bright", other);
  PutProgram(goodBank, "Dark", other);
  PutProgram(goodBank, "Third", nullptr);
  // Guards the subtraction in the table: with a bank shorter than 20 bytes, size() - 20 would wrap
  // to a huge number. The bank is 8 + 51 + 49 + 10 = 118 bytes.
  ASSERT_GT(goodBank.size(), 40u);
  std::vector<uint8_t> goodProgram = ProgramChunk(other);

  // These helpers take the chunk by value, so they change a copy and the good chunks stay intact
  // for the last checks.
  auto with = [](std::vector<uint8_t> chunk, size_t at, uint8_t byte) {
    chunk[at] = byte;
    return chunk;
  };
  auto cut = [](std::vector<uint8_t> chunk, size_t size) {
    chunk.resize(size);
    return chunk;
  };
  auto longer = [](std::vector<uint8_t> chunk) {
    chunk.push_back(0);
    return chunk;
  };
  double withNan[kTestParamCount] = {0.5, 1.0, 3.0, 6.0, 0.75};
  withNan[2] = std::numeric_limits<double>::quiet_NaN();
  double withInfinity[kTestParamCount] = {0.5, 1.0, 3.0, 6.0, 0.75};
  withInfinity[0] = std::numeric_limits<double>::infinity();
  std::vector<uint8_t> bankWithNan = Header();
  PutProgram(bankWithNan, "Bright", other);
  // The first program is valid and the fault is in the second. A loader that stored programs while
  // reading would already have replaced the first, so checking has to finish before anything is
  // changed.
  PutProgram(bankWithNan, "Dark", withNan);
  PutProgram(bankWithNan, "Third", nullptr);
  std::vector<uint8_t> nameTooLong = Header();
  // Announces a name of 1000 bytes and supplies three, so the length must be checked against the
  // bytes that remain.
  PutU32(nameTooLong, 1000);
  nameTooLong.insert(nameTooLong.end(), {'a', 'b', 'c'});

  struct Case {
    const char* what;
    bool bank;
    std::vector<uint8_t> chunk;
  };
  // A chunk one value short is still a whole number of values, so the size has to match the
  // parameter count. Cutting 20 bytes off the bank removes the 10-byte last entry and 10 bytes of
  // the second program's values. The mark patched to 2 sits at 8 + 4 + 6 = 18, after the header,
  // the name length and "Bright".
  const Case cases[] = {
      {"an empty program chunk", false, {}},
      {"a program chunk cut in the header", false, cut(goodProgram, 6)},
      {"a program chunk one value short", false, cut(goodProgram, goodProgram.size() - 8)},
      {"a program chunk one byte short", false, cut(goodProgram, goodProgram.size() - 1)},
      {"a program chunk one byte long", false, longer(goodProgram)},
      {"a program chunk of another magic", false, with(goodProgram, 0, 'T')},
      {"a program chunk of another version", false, with(goodProgram, 6, 0x02)},
      {"a program chunk holding NaN", false, ProgramChunk(withNan)},
      {"a program chunk holding infinity", false, ProgramChunk(withInfinity)},
      {"a bank chunk cut in a program's values", true, cut(goodBank, goodBank.size() - 20)},
      {"a bank chunk one byte long", true, longer(goodBank)},
      {"a bank chunk of another magic", true, with(goodBank, 3, 'q')},
      {"a bank chunk whose name runs past its end", true, nameTooLong},
      {"a bank chunk with a stored mark of 2", true, with(goodBank, 8 + 4 + 6, 2)},
      {"a bank chunk whose second program holds NaN", true, bankWithNan},
  };
  // Both snapshots are compared again after each case, so a change is reported under the case that
  // caused it. The bank is included because a fault could alter a program that is not current.
  const std::vector<uint8_t> programBefore = host.GetChunk(effect, false);
  const std::vector<uint8_t> bankBefore = host.GetChunk(effect, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestHost::ClearEvents();
    EXPECT_FALSE(host.SetChunk(effect, c.bank, c.chunk)) << "the malformed chunk was accepted";
    EXPECT_TRUE(AppliedIndices().empty()) << "a refused chunk ran the parameter hook";
    EXPECT_EQ(host.GetChunk(effect, false), programBefore) << "a refused chunk changed a value";
    EXPECT_EQ(host.GetChunk(effect, true), bankBefore) << "a refused chunk changed a program";
  }
  // A null pointer with a plausible size must be refused before anything is read through it.
  EXPECT_EQ(host.Dispatch(effect, vst2::effSetChunk, 1, 16, nullptr), 0);
  // The well-formed ones are taken, so the refusals above were for the faults.
  EXPECT_TRUE(host.SetChunk(effect, false, goodProgram));
  EXPECT_TRUE(host.SetChunk(effect, true, goodBank));
  // Program 1 was called "Half" until now, so its new name shows that the good bank was really
  // taken over.
  EXPECT_EQ(host.ProgramName(effect, 1), "Dark");
}

}  // namespace
