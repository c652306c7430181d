// The host's built-in test signal: a guitar-like phrase of plucked strings
// (four single notes, then a strummed E major chord), synthesised by the
// Karplus-Strong method from a fixed noise sequence, so every run on every
// target gives the same samples.
#pragma once

#include "tools/vsthost/wav_file.h"

// The phrase needs kGuitarPhraseSeconds to be heard whole; a shorter signal
// ends early, a longer one lets the chord ring out.
constexpr double kGuitarPhraseSeconds = 4.0;

// Mono, rate frames per second, seconds long (rounded to whole frames), with
// its peak at half of full scale.
AudioData SynthesizeGuitarPhrase(double seconds, int rate);
