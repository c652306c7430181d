// Tests of the synthesised test phrase.
#include "tools/vsthost/test_signal.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks what SynthesizeGuitarPhrase returns by measuring its samples, not by comparing them with
// a stored recording. Rms gives the loudness of a time span, which reveals plucks and decay, while
// StrongestPeriod gives the pitch as a period in frames. Both turn seconds into frame numbers that
// index samples directly, so they need mono audio, and Rms needs a span of at least one frame
// within the signal.
double Rms(const AudioData& audio, double from, double to) {
  const size_t begin = static_cast<size_t>(from * audio.rate);
  const size_t end = static_cast<size_t>(to * audio.rate);
  double sum = 0.0;
  for (size_t i = begin; i < end; ++i) sum += audio.samples[i] * audio.samples[i];
  return std::sqrt(sum / static_cast<double>(end - begin));
}

// The period, in frames, with the strongest normalized autocorrelation
// between minPeriod and maxPeriod over a window starting at from seconds.
double StrongestPeriod(const AudioData& audio, double from, int minPeriod, int maxPeriod) {
  const size_t begin = static_cast<size_t>(from * audio.rate);
  const size_t window = static_cast<size_t>(audio.rate / 10);
  int best = minPeriod;
  double bestScore = -1.0;
  for (int lag = minPeriod; lag <= maxPeriod; ++lag) {
    double cross = 0.0, a = 0.0, b = 0.0;
    for (size_t i = begin; i < begin + window; ++i) {
      cross += audio.samples[i] * audio.samples[i + lag];
      a += audio.samples[i] * audio.samples[i];
      b += audio.samples[i + lag] * audio.samples[i + lag];
    }
    // Dividing by the energy of both stretches keeps a decaying note from favouring short lags
    // merely for being louder there; a perfect repeat scores 1.
    const double score = cross / std::sqrt(a * b);
    if (score > bestScore) {
      bestScore = score;
      best = lag;
    }
  }
  return best;
}

TEST(GuitarPhrase, IsTheSameOnEveryRunMonoAndPeaksAtHalfScale) {
  const AudioData first = SynthesizeGuitarPhrase(kGuitarPhraseSeconds, 44100);
  const AudioData second = SynthesizeGuitarPhrase(kGuitarPhraseSeconds, 44100);
  EXPECT_EQ(first.samples, second.samples) << "two runs synthesised different samples";
  EXPECT_EQ(first.channels, 1);
  EXPECT_EQ(first.rate, 44100);
  EXPECT_EQ(first.Frames(), 4 * 44100);
  double peak = 0.0;
  for (double s : first.samples) peak = std::fmax(peak, std::fabs(s));
  EXPECT_EQ(peak, 0.5) << "the phrase should peak at half of full scale";
}

TEST(GuitarPhrase, EveryNoteSoundsAtItsTimeAndThePhraseRingsOut) {
  const AudioData audio = SynthesizeGuitarPhrase(kGuitarPhraseSeconds, 48000);
  // Each single note and the chord: louder just after its pluck than just before.
  for (double onset : {0.5, 1.0, 1.5, 2.0}) {
    SCOPED_TRACE("pluck at " + std::to_string(onset) + " s");
    // The 10 ms skipped on either side keep the pluck itself out of both windows, which are 50 ms
    // or 2400 frames long.
    EXPECT_GT(Rms(audio, onset + 0.01, onset + 0.06), 1.5 * Rms(audio, onset - 0.06, onset - 0.01))
        << "no new note starts here";
  }
  EXPECT_GT(Rms(audio, 3.8, 4.0), 0.0) << "the chord stopped before the end";
  EXPECT_LT(Rms(audio, 3.8, 4.0), Rms(audio, 2.1, 2.3)) << "the chord does not decay";
}

TEST(GuitarPhrase, TheFirstNoteIsTheLowEString) {
  for (int rate : {44100, 96000}) {
    SCOPED_TRACE(std::to_string(rate) + " Hz");
    const AudioData audio = SynthesizeGuitarPhrase(0.5, rate);
    // At 44100 Hz low E repeats about every 535 frames. The lags run from 367 to 735, so two
    // periods, 1070, are out of reach, and one frame of lag shifts the result by only about 0.15
    // Hz.
    const double period = StrongestPeriod(audio, 0.1, rate / 120, rate / 60);
    EXPECT_NEAR(rate / period, 82.41, 0.5) << "the first note is not tuned to low E";
  }
}

TEST(GuitarPhrase, AShortSignalIsTheStartOfTheWholePhrase) {
  const AudioData whole = SynthesizeGuitarPhrase(kGuitarPhraseSeconds, 44100);
  const AudioData part = SynthesizeGuitarPhrase(0.25, 44100);
  ASSERT_EQ(part.Frames(), 11025);
  // Up to the scaling to half scale, which depends on the peak of what is there.
  const double scale = whole.samples[100] / part.samples[100];
  for (size_t i = 0; i < part.samples.size(); ++i) {
    ASSERT_NEAR(part.samples[i] * scale, whole.samples[i], 1e-12) << "frame " << i;
  }
}

}  // namespace
