// Tests of the command-line host's own WAV reader and writer.
#include "tools/vsthost/riff_wav.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the low bytes of value, lowest first: Put(out, 0x1234, 2) adds 0x34, then 0x12. At most
// 4 bytes may be asked for, as a shift by 32 or more is undefined for a 32-bit value.
void Put(Bytes& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Reads exactly four characters and never looks for the terminator, so shorter tags need padding,
// as in "fmt ".
void PutTag(Bytes& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

// The size field holds the length without the pad byte: a 3-byte body is written with size 3 but
// takes up 4 + 4 + 3 + 1 = 12 bytes.
void PutChunk(Bytes& out, const char* tag, const Bytes& body) {
  PutTag(out, tag);
  Put(out, static_cast<uint32_t>(body.size()), 4);
  out.insert(out.end(), body.begin(), body.end());
  if (body.size() & 1) out.push_back(0);
}

// Builds the 16-byte basic fmt body. A negative blockAlign means "derive it": 2 channels of 24
// bits give 6 bytes. The division rounds down, so 12-bit mono would give 1, and that case passes 2
// itself. Other explicit values let a test write an alignment that disagrees with the channels.
Bytes FormatBody(uint16_t tag, int channels, uint32_t rate, int bits, int blockAlign = -1) {
  Bytes body;
  const int align = blockAlign >= 0 ? blockAlign : channels * bits / 8;
  Put(body, tag, 2);
  Put(body, static_cast<uint32_t>(channels), 2);
  Put(body, rate, 4);
  Put(body, rate * static_cast<uint32_t>(align), 4);
  Put(body, static_cast<uint32_t>(align), 2);
  Put(body, static_cast<uint32_t>(bits), 2);
  return body;
}

// Extends the basic body to 40 bytes. The extension size of 22 counts what follows it: 2 for the
// valid bits, 4 for the mask and 16 for the sub-format identifier, whose first two bytes are the
// format code and whose other 14 are the fixed tail.
Bytes ExtensibleBody(uint16_t subFormat, int channels, uint32_t rate, int bits) {
  Bytes body = FormatBody(0xFFFE, channels, rate, bits);
  Put(body, 22, 2);                                    // extension size
  Put(body, static_cast<uint32_t>(bits), 2);           // valid bits
  Put(body, channels == 1 ? 0x4u : 0x3u, 4);           // speaker mask
  Put(body, subFormat, 2);
  const uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  body.insert(body.end(), tail, tail + 14);
  return body;
}

// A file image from its chunks (after "RIFF" size "WAVE").
Bytes RiffFile(const std::vector<std::pair<const char*, Bytes>>& chunks) {
  Bytes inner;
  PutTag(inner, "WAVE");
  for (const auto& [tag, body] : chunks) PutChunk(inner, tag, body);
  Bytes file;
  PutTag(file, "RIFF");
  // The size covers "WAVE" and the chunks with their headers and pad bytes, but not the 8 bytes of
  // "RIFF" and the size field itself.
  Put(file, static_cast<uint32_t>(inner.size()), 4);
  file.insert(file.end(), inner.begin(), inner.end());
  return file;
}

// bits must agree with format, because ExactSamples derives the spacing of PCM values from it;
// name only labels a failure.
struct FormatCase {
  const char* name;
  SampleFormat format;
  int bits;
};
const FormatCase kFormats[] = {
    {"PCM 16", SampleFormat::Pcm16, 16},
    {"PCM 24", SampleFormat::Pcm24, 24},
    {"PCM 32", SampleFormat::Pcm32, 32},
    {"float 32", SampleFormat::Float32, 32},
};

// Samples every format holds exactly: full scale both ways, zero, one step
// above the smallest, and values on the format's grid.
std::vector<double> ExactSamples(const FormatCase& c, int count) {
  // The step for PCM is one unit of the integer sample, 1/32768 for 16 bits. For float it is
  // 2^-24, so that 1 - step is the largest float below 1.
  const double step = c.format == SampleFormat::Float32 ? 0x1p-24 : std::ldexp(1.0, 1 - c.bits);
  std::vector<double> samples = {-1.0, 1.0 - step, 0.0, step, -step};
  for (int i = 0; static_cast<int>(samples.size()) < count; ++i) {
    // Rounding to a whole number of steps puts the sine on the grid, and the factor 0.9 keeps it
    // inside full scale, so no sample is clipped or rounded on the way.
    samples.push_back(std::round(std::sin(0.37 * i) * 0.9 / step) * step);
  }
  return samples;
}

TEST(RiffWav, EveryFormatRoundTripsEverySampleExactly) {
  for (const FormatCase& c : kFormats) {
    for (int channels : {1, 2, 3}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(channels) + " channels");
      AudioData written;
      written.channels = channels;
      written.rate = 48000;
      // At 3 bytes a sample, 101 frames take 303 bytes in mono and 909 with three channels, both
      // odd and so padded; stereo takes 606 and needs no pad. If the pad were read as audio or
      // left out of the RIFF size, the checks below would fail.
      written.samples = ExactSamples(c, channels * 101);  // odd frame count: padded data chunk for 24 bits
      const Bytes bytes = EncodeRiffWav(written, c.format);
      AudioData read;
      std::string error;
      ASSERT_TRUE(DecodeRiffWav(bytes, read, error)) << "our own file was refused: " << error;
      EXPECT_EQ(read.channels, channels);
      EXPECT_EQ(read.rate, 48000);
      ASSERT_EQ(read.samples.size(), written.samples.size()) << "frames were lost or gained";
      // Exact comparison of doubles is right here only because each written sample lies on the
      // format's grid.
      for (size_t i = 0; i < read.samples.size(); ++i) {
        ASSERT_EQ(read.samples[i], written.samples[i]) << "sample " << i << " changed on the way";
      }
      // The RIFF size counts every byte after itself.
      const uint32_t riffSize = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | static_cast<uint32_t>(bytes[7]) << 24;
      EXPECT_EQ(riffSize + 8, bytes.size()) << "the RIFF size field disagrees with the file length";
    }
  }
}

TEST(RiffWav, PcmWritingClipsOutOfRangeSamplesAndSilencesNan) {
  AudioData written;
  written.channels = 1;
  written.rate = 44100;
  written.samples = {1.5, -1.5, std::numeric_limits<double>::quiet_NaN(), 1.0};
  AudioData read;
  std::string error;
  ASSERT_TRUE(DecodeRiffWav(EncodeRiffWav(written, SampleFormat::Pcm16), read, error)) << error;
  // 1.0 is itself out of range for 16 bits: it would scale to 32768, one above the largest value,
  // so it reads back as 32767/32768. -1.0 scales to -32768, which fits.
  const double top = 32767.0 / 32768.0;
  EXPECT_EQ(read.samples, (std::vector<double>{top, -1.0, 0.0, top}))
      << "samples beyond full scale must clip, not wrap round to the other sign";
}

TEST(RiffWav, DecodesFormatsOtherWritersUse) {
  struct Case {
    const char* what;
    Bytes file;
    int channels;
    std::vector<double> samples;
  };
  // Unsigned 8-bit samples are centred on 128: 0x00 gives (0 - 128) / 128 = -1, 0x80 gives 0 and
  // 0xFF gives 127/128.
  Bytes pcm8 = {0x00, 0x80, 0xFF};
  // Three little-endian samples: 0x800000 is -8388608, or -1.0; 0xFFFFFF is -1, or -1/8388608;
  // 0x400000 is 4194304, or 0.5. Without sign extension the first two would come out positive.
  Bytes pcm24 = {0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x40};
  Bytes float64;
  // Each double goes out as two halves, low half first, since Put takes 32 bits at most. -2.0 lies
  // beyond full scale, so it also shows that reading does not clip float samples.
  for (double v : {0.25, -2.0}) {
    uint64_t raw;
    std::memcpy(&raw, &v, 8);
    Put(float64, static_cast<uint32_t>(raw), 4);
    Put(float64, static_cast<uint32_t>(raw >> 32), 4);
  }
  Bytes oddList = {'a', 'b', 'c'};  // an odd-sized chunk before the data: one pad byte
  // With the data before the fmt chunk, the reader cannot convert samples as it meets them; it has
  // to find both chunks first.
  const Case cases[] = {
      {"unsigned 8-bit PCM", RiffFile({{"fmt ", FormatBody(1, 1, 8000, 8)}, {"data", pcm8}}), 1,
       {-1.0, 0.0, 127.0 / 128.0}},
      {"negative 24-bit PCM sign-extended", RiffFile({{"fmt ", FormatBody(1, 1, 8000, 24)}, {"data", pcm24}}), 1,
       {-1.0, -1.0 / 8388608.0, 0.5}},
      {"64-bit float", RiffFile({{"fmt ", FormatBody(3, 2, 8000, 64)}, {"data", float64}}), 2, {0.25, -2.0}},
      {"extensible 24-bit PCM", RiffFile({{"fmt ", ExtensibleBody(1, 1, 8000, 24)}, {"data", pcm24}}), 1,
       {-1.0, -1.0 / 8388608.0, 0.5}},
      {"odd-sized chunk before the data", RiffFile({{"fmt ", FormatBody(1, 1, 8000, 8)}, {"LIST", oddList}, {"data", pcm8}}),
       1, {-1.0, 0.0, 127.0 / 128.0}},
      {"data before fmt", RiffFile({{"data", pcm8}, {"fmt ", FormatBody(1, 1, 8000, 8)}}), 1,
       {-1.0, 0.0, 127.0 / 128.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AudioData read;
    std::string error;
    ASSERT_TRUE(DecodeRiffWav(c.file, read, error)) << error;
    EXPECT_EQ(read.channels, c.channels);
    EXPECT_EQ(read.rate, 8000);
    EXPECT_EQ(read.samples, c.samples);
  }
}

TEST(RiffWav, RefusesMalformedFilesAndLeavesTheAudioAlone) {
  const Bytes data = {0, 0, 0, 0};
  Bytes pastEnd = RiffFile({{"fmt ", FormatBody(1, 1, 8000, 16)}, {"data", data}});
  // The file ends with the data chunk's 4-byte size and its 4 bytes of data, so the eighth byte
  // from the end is the lowest byte of that size.
  pastEnd[pastEnd.size() - 8] = 9;  // the data chunk claims 9 bytes of the 4 there are
  Bytes unknownGuid = ExtensibleBody(1, 1, 8000, 16);
  // Only the last byte of the identifier changes. The format code in front still says 1, so a
  // reader that looks at the code alone would wrongly accept the file.
  unknownGuid.back() ^= 0xFF;
  Bytes notWave = RiffFile({{"fmt ", FormatBody(1, 1, 8000, 16)}, {"data", data}});
  // Byte 8 is the "W" of "WAVE", after the 4-byte tag and the 4-byte size.
  notWave[8] = 'A';
  struct Case {
    const char* what;
    Bytes file;
  };
  const Case cases[] = {
      {"an empty file", {}},
      {"a RIFF file of another kind", notWave},
      {"no fmt chunk", RiffFile({{"data", data}})},
      {"no data chunk", RiffFile({{"fmt ", FormatBody(1, 1, 8000, 16)}})},
      {"a short fmt chunk", RiffFile({{"fmt ", Bytes(14, 1)}, {"data", data}})},
      {"a chunk past the end of the file", pastEnd},
      {"a compressed format (ADPCM)", RiffFile({{"fmt ", FormatBody(2, 1, 8000, 4)}, {"data", data}})},
      {"12-bit PCM", RiffFile({{"fmt ", FormatBody(1, 1, 8000, 12, 2)}, {"data", data}})},
      {"a block alignment that does not fit the channels", RiffFile({{"fmt ", FormatBody(1, 2, 8000, 16, 2)}, {"data", data}})},
      {"no channels", RiffFile({{"fmt ", FormatBody(1, 0, 8000, 16, 0)}, {"data", data}})},
      {"a sample rate of zero", RiffFile({{"fmt ", FormatBody(1, 1, 0, 16)}, {"data", data}})},
      {"an extensible file of an unknown sub-format", RiffFile({{"fmt ", unknownGuid}, {"data", data}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AudioData audio;
    // The audio starts with recognisable contents, so a decoder that fills in fields before it has
    // checked the whole file is caught. The rate 1234 occurs in none of the cases.
    audio.channels = 2;
    audio.rate = 1234;
    audio.samples = {0.5, -0.5};
    // A fresh string for each case, so a message left from an earlier refusal cannot pass for this
    // one.
    std::string error;
    EXPECT_FALSE(DecodeRiffWav(c.file, audio, error)) << "a malformed file was accepted";
    EXPECT_FALSE(error.empty()) << "a refusal gave no reason";
    EXPECT_EQ(audio.channels, 2) << "a refused file changed the audio";
    EXPECT_EQ(audio.rate, 1234);
    EXPECT_EQ(audio.samples, (std::vector<double>{0.5, -0.5}));
  }
}

TEST(RiffWav, FilesRoundTripAndAMissingFileIsReported) {
  const std::string path = ::testing::TempDir() + "riff_wav_test.wav";
  AudioData written;
  written.channels = 2;
  written.rate = 96000;
  // All four values are whole multiples of 2^-23, the 24-bit step, so they must come back
  // unchanged.
  written.samples = {0.5, -0.25, 0.125, -1.0};
  std::string error;
  ASSERT_TRUE(WriteRiffWavFile(path, written, SampleFormat::Pcm24, error)) << error;
  AudioData read;
  ASSERT_TRUE(ReadRiffWavFile(path, read, error)) << error;
  EXPECT_EQ(read.samples, written.samples);
  EXPECT_EQ(read.rate, 96000);
  // Removing the file cleans up and also sets up the next check: the same path now names a file
  // that does not exist.
  std::remove(path.c_str());

  EXPECT_FALSE(ReadRiffWavFile(path, read, error)) << "a file that is gone was read";
  EXPECT_NE(error.find(path), std::string::npos) << "the message does not name the file: " << error;
}

}  // namespace
