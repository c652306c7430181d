// Tests of the command-line host's commands: list, render and synth.
#include "tools/vsthost/vsthost_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "tests/vsthost/fake_level_log.h"
#include "tools/vsthost/test_signal.h"
#include "tools/vsthost/wav_file.h"

namespace {

// Runs the host's commands inside the test process and judges them by exit status, printed text
// and the WAV files they leave. RunHost passes the arguments to RunVstHost and captures both
// streams. The two fixtures write a synthesised phrase to disk before each test, let render
// process it, then read the output back and compare it with the phrase still in memory. The tests
// that care about call order also look at a FakeLevelLog.
struct Result {
  int status;
  std::string out, err;
};

// The arguments start at the command, without a program name, just as main passes them.
Result RunHost(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = RunVstHost(args, out, err);
  return {status, out.str(), err.str()};
}

// The names are fixed, so a later run writes over the output of an earlier one; read a result back
// before rendering again.
std::string OutputPath(const std::string& name) { return std::string(TEST_OUTPUT_DIR) + "/" + name; }

// Looks for each text anywhere in the listing, so the order of the lines is not checked. The
// newlines inside the texts matter: "\nInputs:         1\n" matches neither a count of 12 nor a
// longer label ending in the same word.
void ExpectLines(const std::string& listing, const std::vector<const char*>& lines) {
  for (const char* line : lines) {
    EXPECT_NE(listing.find(line), std::string::npos) << "list lacks the line \"" << line << "\" in:\n" << listing;
  }
}

// A mono phrase on disk for the render cases.
class RenderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    input = SynthesizeGuitarPhrase(0.5, 44100);
    std::string error;
    // A fatal failure here makes GoogleTest skip the test body, so no test renders a phrase that
    // was not written.
    ASSERT_TRUE(WriteWavFile(inputPath, input, SampleFormat::Float32, error)) << error;
  }
  AudioData ReadOutput() {
    AudioData audio;
    std::string error;
    // ASSERT_TRUE would not compile in a function that returns a value. After a failed read the
    // caller gets audio as it stands, and the checks on the result follow.
    EXPECT_TRUE(ReadWavFile(outputPath, audio, error)) << error;
    return audio;
  }
  // Every output frame is the input times gain on both channels (float precision).
  void ExpectGain(const AudioData& output, double gain) {
    ASSERT_EQ(output.channels, 2) << "the output file is not stereo";
    ASSERT_EQ(output.Frames(), input.Frames()) << "the output is not as long as the input";
    for (int64_t i = 0; i < input.Frames(); ++i) {
      // The phrase went to disk as 32-bit floats, so the expected value is rounded to float as
      // well. With gain 1.5, a sample of 0.2 must come out as 0.3 at positions 2i and 2i + 1 of
      // the interleaved output.
      const double expected = static_cast<float>(input.samples[i]) * static_cast<float>(gain);
      ASSERT_NEAR(output.samples[2 * i], expected, 1e-6) << "left output, frame " << i;
      ASSERT_NEAR(output.samples[2 * i + 1], expected, 1e-6)
          << "right output, frame " << i << ": a one-output plug-in's output belongs on both channels";
    }
  }
  const std::string inputPath = OutputPath("commands_phrase.wav");
  const std::string outputPath = OutputPath("commands_rendered.wav");
  AudioData input;
};

TEST(VstHostList, PrintsIdentityFlagsCountsParametersAndPrograms) {
  const Result r = RunHost({"list", FAKE_LEVEL_PATH});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  // The unique id is printed both as four characters and as the number they form, first character
  // highest: 'FkLv' is 0x466B4C76, or 1181437046. In the parameter line the normalized value 0.5
  // stands beside the plug-in's own display, 1.00 x.
  const std::vector<const char*> lines = {
      "(entry main)\n",
      "\nEffect name:    Fake Level\n",
      "\nVendor:         Fake maker\n",
      "\nProduct:        Fake product\n",
      "\nUnique id:      'FkLv' (1181437046)\n",
      "\nVersion:        7\n",
      "\nVendor version: 1234\n",
      "\nVST version:    2400\n",
      "\nCategory:       effect (1)\n",
      "\nFlags:          0x00001010 replacing double-replacing\n",
      "\nParameters:     1\n",
      "\nPrograms:       0\n",
      "\nInputs:         1\n",
      "\nOutputs:        1\n",
      "\nLatency:        0\n",
      "\n      0  Level  0.500000  1.00     x\n",
  };
  ExpectLines(r.out, lines);
}

TEST_F(RenderFixture, AppliesTheParameterInItsUnitsAndCallsTheEffectInADawsOrder) {
  FakeLevelLog log;
  const Result r = RunHost({"render", FAKE_LEVEL_PATH, inputPath, outputPath, "--param", "Level=1.5", "--block", "300"});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  // The option takes the value in the parameter's units, not normalized: 0.5 displays as 1.00 x,
  // and 1.5 x lies at 0.75.
  EXPECT_NE(r.out.find("Level = 1.50 x (normalized 0.75)"), std::string::npos) << r.out;
  // The whole string is compared, so an added, missing or moved call fails the test. Rate, block
  // size, parameter and precision must come before mains-on, and host-rate and host-block must
  // repeat the values given earlier. The 22050 frames take 74 blocks of at most 300, yet
  // process-float appears once.
  EXPECT_EQ(log.Calls(),
            "version=2400 open rate=44100 block=300 set-level=1.5 precision=32 mains-on "
            "host-rate=44100 host-block=300 start process-float stop mains-off close");
  EXPECT_EQ(log.Frames(), input.Frames()) << "the effect was not given every frame exactly once";
  const AudioData output = ReadOutput();
  EXPECT_EQ(output.rate, 44100);
  ExpectGain(output, 1.5);
}

TEST_F(RenderFixture, DoublePrecisionGivesTheSameSamplesThroughTheDoubleCall) {
  FakeLevelLog log;
  const Result r = RunHost({"render", FAKE_LEVEL_PATH, inputPath, outputPath, "--double", "--param", "Level=0.5"});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  EXPECT_NE(log.Calls().find("precision=64 mains-on"), std::string::npos) << log.Calls();
  // Finding the three words side by side also shows that no process-float came between start and
  // stop.
  EXPECT_NE(log.Calls().find("start process-double stop"), std::string::npos)
      << "--double did not process through processDoubleReplacing: " << log.Calls();
  ExpectGain(ReadOutput(), 0.5);
}

TEST_F(RenderFixture, RateOptionIsWhatThePluginIsToldAndWhatTheFileSays) {
  FakeLevelLog log;
  const Result r = RunHost({"render", FAKE_LEVEL_PATH, inputPath, outputPath, "--rate", "96000"});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  // The trailing space ends the number, so 960000 would not match.
  EXPECT_NE(log.Calls().find("rate=96000 "), std::string::npos) << log.Calls();
  const AudioData output = ReadOutput();
  EXPECT_EQ(output.rate, 96000);
  // The 22050 frames stay as they are under the new rate, so the file now lasts about 0.23 s
  // instead of 0.5 s.
  EXPECT_EQ(output.Frames(), input.Frames()) << "nothing is resampled";
}

TEST_F(RenderFixture, EveryFailureHasItsExitStatusAndAClearMessage) {
  const std::string text = OutputPath("commands_not_audio.wav");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before a case reads it.
  std::ofstream(text) << "no samples here\n";
  const std::string fake = FAKE_LEVEL_PATH;
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    const char* messageHas;
  };
  // The status depends on how far the arguments make sense. "Level" without a value breaks the
  // form of the option and is a usage error, while "Level=loud", "Level=3" and "Volume=1" are well
  // formed and fail as parameters. The render cases use the fixture's valid input unless the input
  // is what they test.
  const Case cases[] = {
      {"no command", {}, kExitUsage, "no command"},
      {"an unknown command", {"play"}, kExitUsage, "unknown command \"play\""},
      {"list without a plug-in", {"list"}, kExitUsage, "one argument"},
      {"a missing library", {"list", fake + ".missing"}, kExitPlugin, "cannot load plug-in library"},
      {"no entry", {"list", FAKE_NO_ENTRY_PATH}, kExitPlugin, "neither VSTPluginMain nor main"},
      {"a null effect", {"list", FAKE_NULL_EFFECT_PATH}, kExitPlugin, "returned no effect"},
      {"the wrong magic", {"list", FAKE_BAD_MAGIC_PATH}, kExitPlugin, "wrong magic"},
      {"a broken record", {"render", FAKE_BAD_COUNTS_PATH, inputPath, outputPath}, kExitPlugin, "implausible"},
      {"a missing input file", {"render", fake, inputPath + ".missing", outputPath}, kExitFile, "cannot read"},
      {"an input that is not a WAV file", {"render", fake, text, outputPath}, kExitFile, "cannot read"},
      {"an output that cannot be written", {"render", fake, inputPath, OutputPath("no/such/dir.wav")}, kExitFile, "dir.wav"},
      {"an unknown parameter name", {"render", fake, inputPath, outputPath, "--param", "Volume=1"}, kExitParameter,
       "no parameter \"Volume\"; its parameters are: \"Level\""},
      {"a value the plug-in refuses", {"render", fake, inputPath, outputPath, "--param", "Level=3"}, kExitParameter,
       "refused the value 3 for \"Level\""},
      {"a value that is no number", {"render", fake, inputPath, outputPath, "--param", "Level=loud"}, kExitParameter,
       "must be a number"},
      {"a parameter without a value", {"render", fake, inputPath, outputPath, "--param", "Level"}, kExitUsage, "NAME=VALUE"},
      {"a block of no frames", {"render", fake, inputPath, outputPath, "--block", "0"}, kExitUsage, "--block"},
      {"a rate that is not a number of Hz", {"render", fake, inputPath, outputPath, "--rate", "44.1k"}, kExitUsage, "--rate"},
      {"an unknown option", {"render", fake, inputPath, outputPath, "--loud"}, kExitUsage, "unknown option --loud"},
      {"a missing output file name", {"render", fake, inputPath}, kExitUsage, "PLUGIN IN.wav OUT.wav"},
      {"synth without a file", {"synth"}, kExitUsage, "OUT.wav"},
      {"a negative length", {"synth", outputPath, "--seconds", "-1"}, kExitUsage, "--seconds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result r = RunHost(c.args);
    // These checks are not fatal, so one failing case hides none of the later ones and the text
    // file is still removed.
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.messageHas), std::string::npos) << "unclear message: " << r.err;
  }
  std::remove(text.c_str());
}

TEST(VstHostList, ShowsThePlatformTestPluginAsItsRecordAndDispatcherGiveIt) {
  const Result r = RunHost({"list", TEST_PLUGIN_PATH});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  // The name column is as wide as the longest name, which is why "Gain" is followed by so many
  // blanks. A parameter without a unit ends in the padding of its value column. The last text
  // spans several lines and so also fixes the order of the programs.
  const std::vector<const char*> lines = {
      "(entry VSTPluginMain)\n",
      "\nEffect name:    Test Gain\n",
      "\nVendor:         Ostrel plugins\n",
      "\nProduct:        Platform test\n",
      "\nUnique id:      'OtsT' (1333031764)\n",
      "\nVersion:        10203\n",
      "\nVST version:    2400\n",
      "\nCategory:       effect (1)\n",
      "\nFlags:          0x00001018 mono-capable replacing double-replacing\n",
      "\nParameters:     5\n",
      "\nPrograms:       3\n",
      "\nInputs:         2\n",
      "\nOutputs:        2\n",
      "\n      0  Gain                      0.500000  1.000    \n",
      "\n      3  Trim                      0.500000  0.0      dB\n",
      "\n      4  Very Long Parameter Name  0.250000  0.25     \n",
      "\nPrograms (current 0):\n      0  Unity\n      1  Half\n      2  Empty\n",
  };
  ExpectLines(r.out, lines);
}

// The test plug-in's two outputs are its two inputs times "Gain" and the "Trim" factor.
class TestPluginRender : public ::testing::Test {
 protected:
  void SetUp() override {
    mono = SynthesizeGuitarPhrase(0.25, 48000);
    stereo.channels = 2;
    stereo.rate = 48000;
    // The right channel differs from the left in sign and size, so swapped, doubled or mixed
    // channels show up in the output.
    for (double s : mono.samples) {
      stereo.samples.push_back(s);
      stereo.samples.push_back(-0.5 * s);  // a right channel of its own
    }
    std::string error;
    ASSERT_TRUE(WriteWavFile(monoPath, mono, SampleFormat::Float32, error)) << error;
    ASSERT_TRUE(WriteWavFile(stereoPath, stereo, SampleFormat::Float32, error)) << error;
  }
  const std::string monoPath = OutputPath("test_plugin_mono.wav");
  const std::string stereoPath = OutputPath("test_plugin_stereo.wav");
  const std::string outputPath = OutputPath("test_plugin_rendered.wav");
  AudioData mono, stereo;
};

TEST_F(TestPluginRender, FeedsMonoAndStereoFilesAsDocumentedAndAppliesRealParameterValues) {
  // "Gain" 0.5 and "Trim" 6 dB: the plug-in's factor is 0.5 x 10^(6/20).
  const double factor = 0.5 * std::pow(10.0, 6.0 / 20.0);
  struct Case {
    const char* what;
    bool stereoFile;
    std::vector<std::string> options;
    double rightFromLeft, rightFromRight;  // the right output's share of each input channel
  };
  // The file has 12000 frames, so the block cases cover a block for each frame and a single block
  // that is only partly filled. Their expected values equal those of the plain stereo case, since
  // block size must not change the sound.
  const Case cases[] = {
      {"a mono file feeds the left input only", false, {}, 0.0, 0.0},
      {"a mono file with --stereo feeds both inputs", false, {"--stereo"}, 1.0, 0.0},
      {"a stereo file feeds left and right", true, {}, 0.0, 1.0},
      {"a stereo file with --mono feeds its left channel only", true, {"--mono"}, 0.0, 0.0},
      {"double precision gives the same samples", true, {"--double"}, 0.0, 1.0},
      {"blocks of one frame give the same samples", true, {"--block", "1"}, 0.0, 1.0},
      {"a block longer than the file gives the same samples", true, {"--block", "100000"}, 0.0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"render", TEST_PLUGIN_PATH, c.stereoFile ? stereoPath : monoPath, outputPath,
                                     "--param", "Gain=0.5", "--param", "Trim=6"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Result r = RunHost(args);
    ASSERT_EQ(r.status, kExitOk) << r.err;
    EXPECT_NE(r.out.find("Trim = 6.0 dB (normalized 0.75)"), std::string::npos) << r.out;
    AudioData output;
    std::string error;
    ASSERT_TRUE(ReadWavFile(outputPath, output, error)) << error;
    ASSERT_EQ(output.channels, 2);
    // The loop below indexes output by the input's frames, so channel and frame counts have to be
    // settled first.
    ASSERT_EQ(output.Frames(), mono.Frames());
    // Compared with the doubles in memory rather than the floats in the file; at half scale the
    // rounding between them is far below 1e-6.
    const AudioData& input = c.stereoFile ? stereo : mono;
    for (int64_t i = 0; i < output.Frames(); ++i) {
      const double left = input.samples[i * input.channels];
      // A mono file has no right channel: index 2i + 1 would be a sample of another frame.
      const double right = c.stereoFile ? input.samples[i * 2 + 1] : 0.0;
      ASSERT_NEAR(output.samples[2 * i], left * factor, 1e-6) << "left output, frame " << i;
      // For a stereo frame of 0.4 and -0.2, shares 0 and 1 expect -0.2 times the factor, about
      // -0.1995. A mono file with --stereo has shares 1 and 0 and expects the left output again.
      // Shares of 0 and 0 expect silence.
      ASSERT_NEAR(output.samples[2 * i + 1], (c.rightFromLeft * left + c.rightFromRight * right) * factor, 1e-6)
          << "right output, frame " << i;
    }
  }
}

TEST_F(TestPluginRender, FindsAParameterByItsWholeNameBeyondTheShortNamesLimit) {
  // The name holds spaces but travels as one argument, split from its value at the equals sign.
  // HostedEffect::ParameterName takes such a name from the label in the parameter's properties,
  // since the short name may be cut.
  const Result r = RunHost({"render", TEST_PLUGIN_PATH, monoPath, outputPath, "--param", "Very Long Parameter Name=0.5"});
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_NE(r.out.find("Very Long Parameter Name = 0.50 (normalized 0.5)"), std::string::npos) << r.out;
}

TEST(VstHostSynth, WritesThePhraseAsAMonoFile) {
  const std::string path = OutputPath("commands_synth.wav");
  const Result r = RunHost({"synth", path, "--seconds", "1.5", "--rate", "48000"});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  AudioData audio;
  std::string error;
  ASSERT_TRUE(ReadWavFile(path, audio, error)) << error;
  EXPECT_EQ(audio.channels, 1);
  EXPECT_EQ(audio.rate, 48000);
  const AudioData expected = SynthesizeGuitarPhrase(1.5, 48000);
  ASSERT_EQ(audio.Frames(), expected.Frames());
  for (size_t i = 0; i < audio.samples.size(); ++i) {
    // Exact equality is right here: the file stores floats, a float survives the way back to
    // double unchanged, and the phrase is the same on each run.
    ASSERT_EQ(audio.samples[i], static_cast<float>(expected.samples[i])) << "frame " << i;
  }
}

TEST(VstHostHelp, DocumentsEveryCommandAndOption) {
  const Result r = RunHost({"--help"});
  ASSERT_EQ(r.status, kExitOk);
  // A command or option added to the host needs its word here, or its absence from the help goes
  // unnoticed.
  for (const char* word : {"list", "render", "synth", "--param NAME=VALUE", "--rate", "--block", "--mono",
                           "--stereo", "--double", "--seconds", "Exit status"}) {
    EXPECT_NE(r.out.find(word), std::string::npos) << "--help does not mention " << word;
  }
}

}  // namespace
