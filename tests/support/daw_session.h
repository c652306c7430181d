// A session as a DAW runs one: open (done by the caller), rate 48000 Hz,
// block size 512, mains on, ten seconds of a plucked-guitar phrase in blocks
// of varying size through the float process callback while every parameter is
// automated, mains off. The caller closes the instance.
#pragma once

#include <cmath>
#include <functional>
#include <vector>

#include "platform/vst2_abi.h"
#include "tools/vsthost/test_signal.h"

struct DawSessionResult {
  bool allFinite = true;
  double rms = 0.0;
  long frames = 0;
};

// beforeBlock and afterBlock bracket every process call (for counting what
// happens on the process path alone).
inline DawSessionResult RunDawSession(vst2::Effect& effect,
                                      const std::function<void()>& beforeBlock = {},
                                      const std::function<void()>& afterBlock = {}) {
  constexpr int kRate = 48000;
  constexpr int kMaxBlock = 512;
  auto dispatch = [&](int32_t opcode, intptr_t value, float opt) {
    return effect.dispatcher(&effect, opcode, 0, value, nullptr, opt);
  };
  dispatch(vst2::effSetSampleRate, 0, static_cast<float>(kRate));
  dispatch(vst2::effSetBlockSize, kMaxBlock, 0.0f);
  dispatch(vst2::effMainsChanged, 1, 0.0f);

  const AudioData phrase = SynthesizeGuitarPhrase(10.0, kRate);
  const long total = static_cast<long>(phrase.Frames());
  std::vector<float> left(kMaxBlock), right(kMaxBlock), outLeft(kMaxBlock), outRight(kMaxBlock);
  // Block sizes a host uses around its announced size, odd ones included.
  const int sizes[] = {512, 1, 333, 512, 64, 7, 500, 256, 129};
  DawSessionResult result;
  double energy = 0.0;
  int block = 0;
  for (long start = 0; start < total; ++block) {
    const int frames = static_cast<int>(std::min<long>(sizes[block % 9], total - start));
    for (int i = 0; i < frames; ++i) {
      const double x = phrase.samples[static_cast<size_t>(start + i)];
      left[i] = static_cast<float>(x);
      right[i] = static_cast<float>(-0.5 * x);
    }
    // Every parameter moves: one per block, in turn, along a slow sweep.
    const int param = block % effect.numParams;
    effect.setParameter(&effect, param, static_cast<float>(0.5 + 0.5 * std::sin(block * 0.05)));

    float* inputs[2] = {left.data(), right.data()};
    float* outputs[2] = {outLeft.data(), outRight.data()};
    if (beforeBlock) beforeBlock();
    effect.processReplacing(&effect, inputs, outputs, frames);
    if (afterBlock) afterBlock();
    for (int i = 0; i < frames; ++i) {
      result.allFinite = result.allFinite && std::isfinite(outLeft[i]) && std::isfinite(outRight[i]);
      energy += static_cast<double>(outLeft[i]) * outLeft[i];
    }
    start += frames;
  }
  dispatch(vst2::effMainsChanged, 0, 0.0f);
  result.frames = total;
  result.rms = std::sqrt(energy / static_cast<double>(total));
  return result;
}
