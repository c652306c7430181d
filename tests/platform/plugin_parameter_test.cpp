// Parameters as the host sees them: the normalized view mapped onto each
// range, integer rounding, clamping, display text, names and text input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/platform/test_host.h"

namespace {

// Starts each test on an opened plug-in with no parameter events pending, which is what lets the
// tests below count hook runs from zero.
class PluginParameterTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    Open();
  }
  // The real value the last ApplyParamChange of index saw.
  double AppliedValue(int index) {
    // Starting from NaN makes a hook that never ran fail the comparison, since NaN is near no
    // number. The loop runs to the end because events from earlier table rows pile up and the
    // latest one counts.
    double value = std::numeric_limits<double>::quiet_NaN();
    for (const TestPluginEvent& event : TestHost::Events(effect, kEventParamChange)) {
      if (event.index == index) value = event.value;
    }
    return value;
  }
  size_t AppliedCount() { return AppliedIndices().size(); }
};

TEST_F(PluginParameterTest, TheHostsValueMapsLinearlyOntoTheRangeWithIntegersRoundedAndEndsClamped) {
  struct Case {
    const char* what;
    int index;
    float normalized;
    double value;          // the real value the hook sees
    const char* display;   // as the host shows it
    float readBack;        // the normalized value the host reads back
  };
  // The real value is minimum + normalized * span: for Trim, -12 + 0.25 * 24 = -6. Integer
  // parameters then round, and the host reads back the rounded position: 0.63 * 4 = 2.52 becomes
  // 3, which reads as 0.75.
  const Case cases[] = {
      {"a quarter of Gain's 0..2 is 0.5", kParamGain, 0.25f, 0.5, "0.500", 0.25f},
      {"all of Gain is 2", kParamGain, 1.0f, 2.0, "2.000", 1.0f},
      {"a Gain above 1 is clamped to the top", kParamGain, 1.5f, 2.0, "2.000", 1.0f},
      {"a Gain below 0 is clamped to the bottom", kParamGain, -0.5f, 0.0, "0.000", 0.0f},
      {"a quarter of Trim's -12..12 is -6", kParamTrim, 0.25f, -6.0, "-6.0", 0.25f},
      {"0.6 of Steps' 0..4 rounds down to 2", kParamSteps, 0.6f, 2.0, "2", 0.5f},
      {"0.63 of Steps rounds up to 3", kParamSteps, 0.63f, 3.0, "3", 0.75f},
      {"0.4 of the Mute switch rounds to 0", kParamMute, 0.4f, 0.0, "0", 0.0f},
      {"0.5 of the Mute switch rounds to 1", kParamMute, 0.5f, 1.0, "1", 1.0f},
      {"two decimals for a step of 0.01", kParamLongName, 0.5f, 0.5, "0.50", 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetParameter(effect, c.index, c.normalized);
    // The tolerance allows for the host's value having been a float before it was widened.
    EXPECT_NEAR(AppliedValue(c.index), c.value, 1e-6) << "the hook saw another value";
    EXPECT_EQ(host.ParamDisplay(effect, c.index), c.display);
    EXPECT_FLOAT_EQ(GetParameter(effect, c.index), c.readBack);
  }
}

TEST_F(PluginParameterTest, EachSetParameterRunsTheHookOnceForThatIndexWithTheValueAlreadySet) {
  SetParameter(effect, kParamTrim, 0.75f);
  const std::vector<TestPluginEvent> applied = TestHost::Events(effect, kEventParamChange);
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0].index, kParamTrim);
  // -12 + 0.75 * 24 = 6. The event records what the plug-in read inside the hook, so an early call
  // would show the old value.
  EXPECT_NEAR(applied[0].value, 6.0, 1e-6);
  EXPECT_TRUE(TestHost::Events(effect, kEventReset).empty()) << "a parameter change reset the DSP";
}

TEST_F(PluginParameterTest, ANotANumberFromTheHostChangesNothing) {
  SetParameter(effect, kParamGain, 0.25f);
  // NaN compares false with both ends of the range, so clamping by comparison alone may let it
  // through. The value and the display must both stay as the line above left them.
  SetParameter(effect, kParamGain, std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(GetParameter(effect, kParamGain), 0.25f);
  EXPECT_EQ(host.ParamDisplay(effect, kParamGain), "0.500");
}

TEST_F(PluginParameterTest, NamesLabelsAndPropertiesStayWithinTheHostsBuffers) {
  EXPECT_EQ(host.ParamName(effect, kParamGain), "Gain");
  // 15 characters and the terminator fill the 16 bytes; the parameter properties further down have
  // room for the full name.
  EXPECT_EQ(host.ParamName(effect, kParamLongName), "Very Long Param")
      << "a name longer than 15 characters was not cut at the 16-byte limit";
  EXPECT_EQ(host.Text(effect, vst2::effGetParamLabel, kParamTrim, 16), "dB");
  EXPECT_EQ(host.Text(effect, vst2::effGetParamLabel, kParamGain, 16), "");

  vst2::ParameterProperties properties{};
  ASSERT_EQ(host.Dispatch(effect, vst2::effGetParameterProperties, kParamLongName, 0, &properties),
            1);
  EXPECT_STREQ(properties.label, "Very Long Parameter Name") << "the properties lost the full name";
  ASSERT_EQ(host.Dispatch(effect, vst2::effGetParameterProperties, kParamSteps, 0, &properties), 1);
  EXPECT_TRUE(properties.flags & vst2::kParameterUsesIntegerMinMax);
  EXPECT_EQ(properties.minInteger, 0);
  EXPECT_EQ(properties.maxInteger, 4);

  // These opcodes take a parameter index. Both kTestParamCount, the first index past the end, and
  // -1 must be answered with 0.
  for (int32_t opcode : {vst2::effGetParamName, vst2::effGetParamDisplay, vst2::effGetParamLabel,
                         vst2::effGetParameterProperties, vst2::effCanBeAutomated}) {
    SCOPED_TRACE(opcode);
    char buffer[256] = "untouched";
    EXPECT_EQ(host.Dispatch(effect, opcode, kTestParamCount, 0, buffer), 0)
        << "an index past the last parameter was answered";
    EXPECT_EQ(host.Dispatch(effect, opcode, -1, 0, buffer), 0);
  }
  EXPECT_EQ(host.Dispatch(effect, vst2::effCanBeAutomated, kParamGain), 1);
  EXPECT_FLOAT_EQ(GetParameter(effect, kTestParamCount), 0.0f);
  SetParameter(effect, kTestParamCount, 0.5f);  // ignored, not a crash
  // No valid parameter was set in this test, so a count above zero could only come from the index
  // past the end.
  EXPECT_EQ(AppliedCount(), 0u);
}

TEST_F(PluginParameterTest, TextSetsContinuousValuesUnroundedIntegersToWholeStepsClampedToTheRange) {
  struct Case {
    const char* what;
    int index;
    const char* text;
    double value;         // the real value the hook sees
    const char* display;  // as the host then shows it
  };
  // Text gives the real value, not the normalized one: "1" for Gain is a gain of 1, the middle of
  // its range. A halfway step goes up, so 2.5 becomes 3 where rounding to even would give 2. The
  // display may be coarser than the value: -3.25 lies exactly between two one-decimal texts and is
  // shown as -3.2.
  const Case cases[] = {
      {"a whole number", kParamGain, "1", 1.0, "1.000"},
      {"more decimals than the step", kParamGain, "0.1234", 0.1234, "0.123"},
      {"a switch value above the middle, to the upper step", kParamMute, "0.7", 1.0, "1"},
      {"a switch value below the middle, to the lower step", kParamMute, "0.3", 0.0, "0"},
      {"a step count halfway, up", kParamSteps, "2.5", 3.0, "3"},
      {"a step count just below halfway, down", kParamSteps, "2.4999", 2.0, "2"},
      {"a step count above the range, clamped", kParamSteps, "7.6", 4.0, "4"},
      {"a negative value", kParamTrim, "-3.25", -3.25, "-3.2"},
      {"blanks and a plus sign around the number", kParamGain, " +0.25 ", 0.25, "0.250"},
      {"a value above the range, clamped", kParamGain, "5", 2.0, "2.000"},
      {"a value below the range, clamped", kParamTrim, "-100", -12.0, "-12.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(host.SetFromText(effect, c.index, c.text));
    // Compares to within a few units in the last place of a double, so 0.1234 would fail if it
    // passed through a float on its way.
    EXPECT_DOUBLE_EQ(AppliedValue(c.index), c.value) << "the hook read another value";
    EXPECT_EQ(host.ParamDisplay(effect, c.index), c.display)
        << "the host shows another value than the hook read";
  }
}

TEST_F(PluginParameterTest, TextThatIsNoFiniteNumberIsRefusedAndChangesNothing) {
  SetParameter(effect, kParamGain, 0.25f);
  TestHost::ClearEvents();
  // "1.0x" and "0.5 dB" begin with a valid number, so the whole text has to be consumed. "nan" and
  // "inf" are accepted by the standard parsers, and 1e999 overflows a double, so the result must
  // be checked for being finite too.
  for (const char* text : {"", "abc", "1.0x", "0.5 dB", "nan", "inf", "1e999", "--1"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(host.SetFromText(effect, kParamGain, text));
  }
  EXPECT_EQ(host.Dispatch(effect, vst2::effString2Parameter, kTestParamCount, 0,
                          const_cast<char*>("1")),
            0);
  // Events were cleared after Gain was set, so this covers the eight refused texts and the
  // parameter index past the end.
  EXPECT_EQ(AppliedCount(), 0u) << "a refused text ran the parameter hook";
  EXPECT_FLOAT_EQ(GetParameter(effect, kParamGain), 0.25f);
}

}  // namespace
