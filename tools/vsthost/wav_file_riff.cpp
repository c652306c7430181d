// WAV files through our own codec (Windows builds, which have no libsndfile).
#include "tools/vsthost/riff_wav.h"
#include "tools/vsthost/wav_file.h"

bool ReadWavFile(const std::string& path, AudioData& audio, std::string& error) {
  return ReadRiffWavFile(path, audio, error);
}

bool WriteWavFile(const std::string& path, const AudioData& audio, SampleFormat format,
                  std::string& error) {
  return WriteRiffWavFile(path, audio, format, error);
}
