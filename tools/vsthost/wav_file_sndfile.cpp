// WAV files through libsndfile (Linux builds).
#include <sndfile.h>

#include "tools/vsthost/wav_file.h"

// Decodes into a local AudioData and hands it over only after every check has passed, so audio
// keeps its former content on failure. Samples arrive as doubles whatever the file's own format.
bool ReadWavFile(const std::string& path, AudioData& audio, std::string& error) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) {
    // With no handle to ask, the null argument fetches the error of the failed open.
    error = path + ": " + sf_strerror(nullptr);
    return false;
  }
  // libsndfile reads many formats; the host takes WAV on every target.
  const int major = info.format & SF_FORMAT_TYPEMASK;
  if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX) {
    sf_close(file);
    error = path + ": not a RIFF/WAVE file";
    return false;
  }
  AudioData decoded;
  decoded.channels = info.channels;
  decoded.rate = info.samplerate;
  decoded.samples.resize(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
  // The readf call counts frames, not samples, so the buffer must hold frames times channels
  // values.
  const sf_count_t got = sf_readf_double(file, decoded.samples.data(), info.frames);
  sf_close(file);
  // The handle is already closed here, so this return leaks nothing.
  if (got != info.frames) {
    error = path + ": the file ends before its last sample";
    return false;
  }
  audio = std::move(decoded);
  return true;
}

// Float32 is the fallback of the format choice below, so a new SampleFormat needs its own case
// there.
bool WriteWavFile(const std::string& path, const AudioData& audio, SampleFormat format,
                  std::string& error) {
  SF_INFO info{};
  info.channels = audio.channels;
  info.samplerate = audio.rate;
  const int subtype = format == SampleFormat::Pcm16   ? SF_FORMAT_PCM_16
                      : format == SampleFormat::Pcm24 ? SF_FORMAT_PCM_24
                      : format == SampleFormat::Pcm32 ? SF_FORMAT_PCM_32
                                                      : SF_FORMAT_FLOAT;
  info.format = SF_FORMAT_WAV | subtype;
  // Tested before the open, because opening for writing would already create or empty the file.
  if (audio.channels < 1 || audio.rate <= 0 || !sf_format_check(&info)) {
    error = path + ": nothing to write (no channels or no rate)";
    return false;
  }
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) {
    error = "cannot create " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  // Clip out-of-range PCM samples instead of letting them wrap around, and
  // scale by 2^(bits-1) both ways, as our own codec does.
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  const sf_count_t frames = audio.Frames();
  const sf_count_t written = sf_writef_double(file, audio.samples.data(), frames);
  const int closed = sf_close(file);
  // Closing finishes the file, so its result counts as much as the number of frames written.
  if (written != frames || closed != 0) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}
