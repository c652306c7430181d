// Our own RIFF/WAVE codec: PCM 8/16/24/32 bits and IEEE float 32/64 bits,
// plain or WAVE_FORMAT_EXTENSIBLE, little-endian on every host. PCM reads as
// value / 2^(bits-1) and writes as the rounded inverse, clipped to the range.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/vsthost/wav_file.h"

// Decodes a whole file image. Returns false with a message in error if it is
// not a well-formed WAVE file of a supported format; audio is then untouched.
bool DecodeRiffWav(const std::vector<uint8_t>& bytes, AudioData& audio, std::string& error);

// Encodes audio as a file image ("fmt " and "data" chunks; float adds "fact").
std::vector<uint8_t> EncodeRiffWav(const AudioData& audio, SampleFormat format);

bool ReadRiffWavFile(const std::string& path, AudioData& audio, std::string& error);
bool WriteRiffWavFile(const std::string& path, const AudioData& audio, SampleFormat format,
                      std::string& error);
