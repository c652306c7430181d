// WAV files as the host reads and writes them: interleaved double samples in
// -1..1 with the file's channel count and rate. Linux builds go through
// libsndfile; Windows builds, which have no libsndfile, through our own
// RIFF/WAVE codec (riff_wav.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class SampleFormat { Pcm16, Pcm24, Pcm32, Float32 };

struct AudioData {
  int channels = 0;
  int rate = 0;                 // frames per second
  std::vector<double> samples;  // interleaved, channels per frame

  int64_t Frames() const { return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0; }
};

// Reads a WAV file (PCM 8/16/24/32 bits or float 32/64, plain or extensible).
// Returns false with a message in error if the file is missing or malformed.
bool ReadWavFile(const std::string& path, AudioData& audio, std::string& error);

// Writes audio as a WAV file in the given format; PCM samples outside -1..1
// are clipped. Returns false with a message in error on failure.
bool WriteWavFile(const std::string& path, const AudioData& audio, SampleFormat format,
                  std::string& error);
