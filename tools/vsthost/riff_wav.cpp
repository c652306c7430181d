// Our own RIFF WAV reader and writer, used where libsndfile is not.
#include "tools/vsthost/riff_wav.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// Converts between WAV bytes and AudioData, whose samples are interleaved doubles with full scale
// at 1. Reading goes from ReadRiffWavFile to DecodeRiffWav, which walks the chunks, has
// ParseFormat check the format and only then calls DecodeSample for the samples. Writing goes from
// WriteRiffWavFile, which checks the limits, to EncodeRiffWav, which builds the file in memory.
// Numbers pass through ReadLe and AppendLe byte by byte, so integer fields do not depend on the
// machine's byte order.
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// The 14 bytes that follow the format tag in an extensible file's sub-format GUID.
constexpr uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
// Bounds reading and writing alike. Even 1024 channels of 8 bytes make a frame of 8192 bytes,
// which fits the 16-bit block alignment field.
constexpr int kMaxChannels = 1024;

// Starts at the last byte, the highest one: 44 AC 00 00 gives 0xAC44, or 44100. At most 4 bytes
// fit the result, and the caller must know that they exist.
uint32_t ReadLe(const uint8_t* p, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

// Writes the lowest byte first and drops the bits above the requested bytes, which EncodePcm
// relies on for negative samples.
void AppendLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void AppendTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

bool TagIs(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// Its fields agree with each other only after ParseFormat has returned true; a rejected chunk can
// leave them partly filled.
struct Format {
  uint16_t tag = 0;  // kFormatPcm or kFormatFloat after resolving extensible
  int channels = 0;
  uint32_t rate = 0;
  int blockAlign = 0;
  int bits = 0;
};

bool ParseFormat(const uint8_t* p, uint32_t size, Format& format, std::string& error) {
  if (size < 16) {
    error = "\"fmt \" chunk is shorter than 16 bytes";
    return false;
  }
  format.tag = static_cast<uint16_t>(ReadLe(p, 2));
  format.channels = static_cast<int>(ReadLe(p + 2, 2));
  format.rate = ReadLe(p + 4, 4);
  // Bytes 8 to 11 hold the bytes per second, which follow from the other fields and are not read.
  format.blockAlign = static_cast<int>(ReadLe(p + 12, 2));
  format.bits = static_cast<int>(ReadLe(p + 14, 2));
  if (format.tag == kFormatExtensible) {
    // The extensible form needs 16 basic bytes, a 2-byte extension size and 22 bytes of extension,
    // 40 in all. The real tag sits at 24, followed by the 14 fixed bytes.
    if (size < 40 || ReadLe(p + 16, 2) < 22 || std::memcmp(p + 26, kSubFormatTail, 14) != 0) {
      error = "extensible \"fmt \" chunk has no known sub-format";
      return false;
    }
    format.tag = static_cast<uint16_t>(ReadLe(p + 24, 2));
  }
  const bool pcm = format.tag == kFormatPcm &&
                   (format.bits == 8 || format.bits == 16 || format.bits == 24 || format.bits == 32);
  const bool floating = format.tag == kFormatFloat && (format.bits == 32 || format.bits == 64);
  if (!pcm && !floating) {
    error = "unsupported sample format (tag " + std::to_string(format.tag) + ", " +
            std::to_string(format.bits) + " bits)";
    return false;
  }
  if (format.channels < 1 || format.channels > kMaxChannels) {
    error = "implausible channel count " + std::to_string(format.channels);
    return false;
  }
  // AudioData keeps the rate as an int, so a larger value could not be stored.
  if (format.rate == 0 || format.rate > static_cast<uint32_t>(std::numeric_limits<int>::max())) {
    error = "implausible sample rate " + std::to_string(format.rate);
    return false;
  }
  // Two channels of 24 bits need 6 bytes. This equality lets DecodeRiffWav step through the
  // samples without gaps, and it keeps the block alignment it divides by above zero.
  if (format.blockAlign != format.channels * format.bits / 8) {
    error = "block alignment " + std::to_string(format.blockAlign) + " does not match " +
            std::to_string(format.channels) + " channels of " + std::to_string(format.bits) +
            " bits";
    return false;
  }
  return true;
}

double DecodeSample(const uint8_t* p, const Format& format) {
  if (format.tag == kFormatFloat) {
    if (format.bits == 32) {
      const uint32_t raw = ReadLe(p, 4);
      float value;
      // Copying the bits reinterprets them as a float without breaking the aliasing rules. Float
      // samples are not scaled or clipped.
      std::memcpy(&value, &raw, 4);
      return value;
    }
    const uint64_t raw = ReadLe(p, 4) | (static_cast<uint64_t>(ReadLe(p + 4, 4)) << 32);
    double value;
    std::memcpy(&value, &raw, 8);
    return value;
  }
  if (format.bits == 8) return (static_cast<int>(p[0]) - 128) / 128.0;  // 8-bit WAV is unsigned
  const uint32_t raw = ReadLe(p, format.bits / 8);
  const int shift = 32 - format.bits;  // sign-extend through the top bits
  // In 16 bits, 0x8000 moves up to 0x80000000, turns negative and comes back as -32768, which the
  // division makes -1.0. The largest value, 32767, stays just below 1.0.
  const int32_t value = static_cast<int32_t>(raw << shift) >> shift;
  return value / std::ldexp(1.0, format.bits - 1);
}

void EncodePcm(std::vector<uint8_t>& out, double sample, int bits) {
  const double full = std::ldexp(1.0, bits - 1);
  // NaN becomes silence because converting it to an integer is undefined.
  double scaled = std::isnan(sample) ? 0.0 : std::nearbyint(sample * full);
  // The range is not symmetric: in 16 bits 1.0 scales to 32768 and is cut to 32767, while -1.0
  // fits as -32768.
  if (scaled > full - 1.0) scaled = full - 1.0;
  if (scaled < -full) scaled = -full;
  // Goes through a signed integer because converting a negative double straight to unsigned is
  // undefined; -1 ends as the bytes FF FF in 16 bits.
  AppendLe(out, static_cast<uint32_t>(static_cast<int64_t>(scaled)), bits / 8);
}

}  // namespace

bool DecodeRiffWav(const std::vector<uint8_t>& bytes, AudioData& audio, std::string& error) {
  if (bytes.size() < 12 || !TagIs(bytes.data(), "RIFF") || !TagIs(bytes.data() + 8, "WAVE")) {
    error = "not a RIFF/WAVE file";
    return false;
  }
  Format format;
  bool haveFormat = false;
  const uint8_t* data = nullptr;
  uint32_t dataSize = 0;
  // The chunks run to the end of the file; the RIFF size field is often wrong
  // in files from streaming writers, so the file length bounds the walk.
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const uint8_t* chunk = bytes.data() + at;
    const uint32_t size = ReadLe(chunk + 4, 4);
    // Written as a subtraction so that a huge size cannot overflow a sum; the loop condition
    // guarantees that the 8 header bytes are there.
    if (size > bytes.size() - at - 8) {
      error = "chunk \"" + std::string(reinterpret_cast<const char*>(chunk), 4) +
              "\" runs past the end of the file";
      return false;
    }
    if (TagIs(chunk, "fmt ")) {
      if (!ParseFormat(chunk + 8, size, format, error)) return false;
      haveFormat = true;
    } else if (TagIs(chunk, "data") && !data) {
      // Only the place is noted, as the "fmt " chunk may come later. The first "data" chunk counts
      // and further ones are skipped.
      data = chunk + 8;
      dataSize = size;
    }
    // A chunk of 5 bytes advances by 8 + 5 + 1 = 14.
    at += 8 + static_cast<size_t>(size) + (size & 1);  // chunks are padded to even sizes
  }
  if (!haveFormat) {
    error = "no \"fmt \" chunk";
    return false;
  }
  if (!data) {
    error = "no \"data\" chunk";
    return false;
  }
  // Integer division drops an incomplete last frame: 10 bytes at 4 a frame give 2 frames.
  const size_t frames = dataSize / static_cast<uint32_t>(format.blockAlign);
  const int sampleBytes = format.bits / 8;
  AudioData decoded;
  decoded.channels = format.channels;
  decoded.rate = static_cast<int>(format.rate);
  decoded.samples.resize(frames * static_cast<size_t>(format.channels));
  for (size_t i = 0; i < decoded.samples.size(); ++i) {
    decoded.samples[i] = DecodeSample(data + i * static_cast<size_t>(sampleBytes), format);
  }
  // audio changes only here, so it keeps its old content after any failure.
  audio = std::move(decoded);
  return true;
}

std::vector<uint8_t> EncodeRiffWav(const AudioData& audio, SampleFormat format) {
  const bool floating = format == SampleFormat::Float32;
  const int bits = format == SampleFormat::Pcm16 ? 16 : format == SampleFormat::Pcm24 ? 24 : 32;
  const int blockAlign = audio.channels * bits / 8;
  // The caller must make sure that the sizes fit 32 bits, as WriteRiffWavFile does.
  const uint32_t dataSize = static_cast<uint32_t>(audio.samples.size() * static_cast<size_t>(bits / 8));
  const uint32_t formatSize = floating ? 18 : 16;
  const uint32_t factSize = floating ? 12 : 0;
  // Counts what follows the first 8 bytes. For 100 mono frames in 16 bits: 4 + 24 + 0 + 8 + 200 =
  // 236, and the file has 244 bytes.
  const uint32_t riffSize = 4 + (8 + formatSize) + factSize + 8 + dataSize + (dataSize & 1);

  std::vector<uint8_t> out;
  out.reserve(8 + riffSize);
  AppendTag(out, "RIFF");
  AppendLe(out, riffSize, 4);
  AppendTag(out, "WAVE");
  AppendTag(out, "fmt ");
  AppendLe(out, formatSize, 4);
  AppendLe(out, floating ? kFormatFloat : kFormatPcm, 2);
  AppendLe(out, static_cast<uint32_t>(audio.channels), 2);
  AppendLe(out, static_cast<uint32_t>(audio.rate), 4);
  AppendLe(out, static_cast<uint32_t>(audio.rate) * static_cast<uint32_t>(blockAlign), 4);
  AppendLe(out, static_cast<uint32_t>(blockAlign), 2);
  AppendLe(out, static_cast<uint32_t>(bits), 2);
  if (floating) {
    AppendLe(out, 0, 2);  // no extension bytes
    AppendTag(out, "fact");
    AppendLe(out, 4, 4);
    AppendLe(out, static_cast<uint32_t>(audio.Frames()), 4);
  }
  AppendTag(out, "data");
  AppendLe(out, dataSize, 4);
  for (double sample : audio.samples) {
    if (floating) {
      const float value = static_cast<float>(sample);
      uint32_t raw;
      std::memcpy(&raw, &value, 4);
      AppendLe(out, raw, 4);
    } else {
      EncodePcm(out, sample, bits);
    }
  }
  // An odd size arises with 24 bits, as in 3 mono samples of 9 bytes. The pad byte is counted in
  // riffSize but not in dataSize.
  if (dataSize & 1) out.push_back(0);
  return out;
}

bool ReadRiffWavFile(const std::string& path, AudioData& audio, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    error = "cannot open " + path;
    return false;
  }
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  // fread returns 0 both at the end and on an error, so the two are told apart here, before the
  // file is closed.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    error = "cannot read " + path;
    return false;
  }
  if (!DecodeRiffWav(bytes, audio, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

bool WriteRiffWavFile(const std::string& path, const AudioData& audio, SampleFormat format,
                      std::string& error) {
  if (audio.channels < 1 || audio.channels > kMaxChannels || audio.rate <= 0) {
    error = path + ": nothing to write (no channels or no rate)";
    return false;
  }
  // A RIFF file counts its bytes in 32 bits.
  if (audio.samples.size() > (std::numeric_limits<uint32_t>::max() - 64) / 4) {
    error = path + ": too long for a WAV file";
    return false;
  }
  // The checks above leave room for 4 bytes a sample plus 64 for the headers, which take 58 in the
  // float format. Encoding comes before fopen, which empties an existing file.
  const std::vector<uint8_t> bytes = EncodeRiffWav(audio, format);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = "cannot create " + path;
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Buffered bytes may reach the disk only on closing, so a full disk can show up here. The file
  // is closed even after a failed write.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}
