// The synthesised plucked-string test phrase.
#include "tools/vsthost/test_signal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

struct Pluck {
  double start;      // seconds
  double frequency;  // Hz
  double velocity;   // relative strength
};

// Open low E, A, D and G strings, one at a time, then E major strummed down
// from the low string, 15 ms between strings.
constexpr Pluck kPhrase[] = {
    {0.00, 82.41, 1.0},  {0.50, 110.00, 0.9},  {1.00, 146.83, 0.9},  {1.50, 196.00, 0.8},
    {2.00, 82.41, 1.0},  {2.015, 123.47, 0.9}, {2.03, 164.81, 0.85}, {2.045, 207.65, 0.8},
    {2.06, 246.94, 0.75}, {2.075, 329.63, 0.7},
};

constexpr double kLoopGain = 0.996;     // string losses per trip round the loop
constexpr double kPickSoftness = 0.7;   // one-pole smoothing of the pluck's noise: a warm pick
constexpr double kPeak = 0.5;

// A fixed linear congruential sequence in -1..1: the same on every target.
struct NoiseSequence {
  uint32_t state = 0x4f73726cu;
  double Next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
  }
};

// One string: a delay loop of length + 1/2 samples (averaging filter), so the
// loop length sets the pitch.
struct PluckedString {
  std::vector<double> loop;
  size_t position = 0;

  PluckedString(double frequency, double velocity, int rate, NoiseSequence& noise) {
    const long length = std::lround(rate / frequency - 0.5);
    loop.resize(static_cast<size_t>(length > 2 ? length : 2));
    double smoothed = 0.0;
    double mean = 0.0;
    for (double& sample : loop) {
      smoothed += (1.0 - kPickSoftness) * (noise.Next() - smoothed);
      sample = velocity * smoothed;
      mean += sample;
    }
    mean /= static_cast<double>(loop.size());
    for (double& sample : loop) sample -= mean;  // no offset to decay slowly
  }

  double Next() {
    const size_t next = position + 1 == loop.size() ? 0 : position + 1;
    const double out = loop[position];
    loop[position] = kLoopGain * 0.5 * (loop[position] + loop[next]);
    position = next;
    return out;
  }
};

}  // namespace

AudioData SynthesizeGuitarPhrase(double seconds, int rate) {
  AudioData audio;
  audio.channels = 1;
  audio.rate = rate;
  const size_t frames = static_cast<size_t>(std::lround(seconds * rate));
  audio.samples.assign(frames, 0.0);

  NoiseSequence noise;
  for (const Pluck& pluck : kPhrase) {
    // A string plucked again stops ringing from its earlier pluck.
    double stop = seconds;
    for (const Pluck& later : kPhrase) {
      if (later.frequency == pluck.frequency && later.start > pluck.start && later.start < stop) {
        stop = later.start;
      }
    }
    const size_t end = std::min(frames, static_cast<size_t>(std::lround(stop * rate)));
    PluckedString string(pluck.frequency, pluck.velocity, rate, noise);
    for (size_t i = static_cast<size_t>(std::lround(pluck.start * rate)); i < end; ++i) {
      audio.samples[i] += string.Next();
    }
  }

  double peak = 0.0;
  for (double sample : audio.samples) peak = std::fmax(peak, std::fabs(sample));
  if (peak > 0.0) {
    for (double& sample : audio.samples) sample *= kPeak / peak;
  }
  return audio;
}
