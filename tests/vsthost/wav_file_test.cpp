// The host's WAV files (libsndfile on Linux, our own codec on Windows) agree
// with our own codec sample for sample, so both targets render the same.
#include "tools/vsthost/wav_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "tools/vsthost/riff_wav.h"

namespace {

struct FormatCase {
  const char* name;
  SampleFormat format;
  double step;  // the format's resolution
};
// Each step is a power of two, so dividing and multiplying by it in double is exact. The float
// step is 2^-24 because every multiple of it from -1 to 1 fits a float's 24-bit significand.
const FormatCase kFormats[] = {
    {"PCM 16", SampleFormat::Pcm16, 0x1p-15},
    {"PCM 24", SampleFormat::Pcm24, 0x1p-23},
    {"PCM 32", SampleFormat::Pcm32, 0x1p-31},
    {"float 32", SampleFormat::Float32, 0x1p-24},
};

// Stereo samples on the format's grid, full scale both ways included.
AudioData GridSignal(const FormatCase& c) {
  AudioData audio;
  audio.channels = 2;
  audio.rate = 44100;
  // At 16 bits these four become -32768, 32767, 0 and 1. Plain +1.0 is left out because PCM would
  // clip it to 32767 and it would not come back equal.
  audio.samples = {-1.0, 1.0 - c.step, 0.0, c.step};
  // Rounding to whole steps means no format has to round again on writing. The 0.7 keeps the sine
  // clear of clipping, and 200 more values make 102 stereo frames in all.
  for (int i = 0; i < 200; ++i) audio.samples.push_back(std::round(std::sin(0.05 * i) * 0.7 / c.step) * c.step);
  return audio;
}

std::string TempPath(const std::string& name) { return ::testing::TempDir() + name; }

// Compares doubles with no tolerance, which works only for samples on the format's grid. The size
// check must be fatal, since the loop indexes both vectors by the length of the one that was read.
void ExpectSameAudio(const AudioData& read, const AudioData& written) {
  EXPECT_EQ(read.channels, written.channels);
  EXPECT_EQ(read.rate, written.rate);
  ASSERT_EQ(read.samples.size(), written.samples.size()) << "frames were lost or gained";
  for (size_t i = 0; i < read.samples.size(); ++i) {
    ASSERT_EQ(read.samples[i], written.samples[i]) << "sample " << i << " changed on the way";
  }
}

TEST(WavFile, EveryFormatRoundTripsThroughTheHostsFiles) {
  for (const FormatCase& c : kFormats) {
    SCOPED_TRACE(c.name);
    const std::string path = TempPath("wav_file_round_trip.wav");
    const AudioData written = GridSignal(c);
    std::string error;
    ASSERT_TRUE(WriteWavFile(path, written, c.format, error)) << error;
    AudioData read;
    ASSERT_TRUE(ReadWavFile(path, read, error)) << error;
    ExpectSameAudio(read, written);
    std::remove(path.c_str());
  }
}

// A round trip through one writer and its own reader can hide a mistake they share, such as a
// wrong scale. Crossing the two implementations in both directions exposes it.
TEST(WavFile, HostsFilesAndOurCodecReadEachOthersSamples) {
  for (const FormatCase& c : kFormats) {
    SCOPED_TRACE(c.name);
    const AudioData written = GridSignal(c);
    std::string error;

    // Written by the host, decoded by our codec.
    const std::string hostPath = TempPath("wav_file_by_host.wav");
    ASSERT_TRUE(WriteWavFile(hostPath, written, c.format, error)) << error;
    AudioData decoded;
    ASSERT_TRUE(ReadRiffWavFile(hostPath, decoded, error)) << "our codec refused the host's file: " << error;
    ExpectSameAudio(decoded, written);

    // Encoded by our codec, read by the host.
    const std::string codecPath = TempPath("wav_file_by_codec.wav");
    ASSERT_TRUE(WriteRiffWavFile(codecPath, written, c.format, error)) << error;
    AudioData read;
    ASSERT_TRUE(ReadWavFile(codecPath, read, error)) << "the host refused our codec's file: " << error;
    ExpectSameAudio(read, written);
    std::remove(hostPath.c_str());
    std::remove(codecPath.c_str());
  }
}

TEST(WavFile, RefusesMissingAndForeignFiles) {
  const std::string text = TempPath("wav_file_not_audio.wav");
  // The temporary stream closes at the end of this statement, so the text is on disk before
  // ReadWavFile opens it.
  std::ofstream(text) << "these are words, not samples\n";
  struct Case {
    const char* what;
    std::string path;
  };
  const Case cases[] = {
      {"a file that does not exist", TempPath("wav_file_missing.wav")},
      {"a text file", text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AudioData audio;
    std::string error;
    EXPECT_FALSE(ReadWavFile(c.path, audio, error)) << "it was read as audio";
    EXPECT_NE(error.find(c.path), std::string::npos) << "the message does not name the file: " << error;
  }
  std::remove(text.c_str());
}

}  // namespace
