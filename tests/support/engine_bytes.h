// The state of a plug-in's frame engine as bytes, for the probes' exact
// comparisons: the resampler cascades, and the cascades with the chains.
#pragma once

#include <vector>

#include "ampdsp/frame_engine.h"
#include "ampdsp/resampler_cascade.h"
#include "tests/support/plugin_instance.h"

// The left cascade's 4x and 8x stages: the ones that rest at factor 2.
inline std::vector<unsigned char> InnerStageBytes(const ampdsp::FrameEngine& engine) {
  std::vector<unsigned char> bytes;
  const ampdsp::ResamplerCascade& left = engine.cascades[0];
  AppendBytes(bytes, left.up4x);
  AppendBytes(bytes, left.up8x);
  AppendBytes(bytes, left.down4x);
  AppendBytes(bytes, left.down8x);
  return bytes;
}

// Every stage of both cascades.
inline std::vector<unsigned char> ResamplerBytes(const ampdsp::FrameEngine& engine) {
  std::vector<unsigned char> bytes;
  for (const ampdsp::ResamplerCascade& cascade : engine.cascades) AppendBytes(bytes, cascade);
  return bytes;
}

// Both cascades, then the left and the right chain.
template <typename Chain>
std::vector<unsigned char> DspStateBytes(const ampdsp::FrameEngine& engine, const Chain& left,
                                         const Chain& right) {
  std::vector<unsigned char> bytes = ResamplerBytes(engine);
  AppendBytes(bytes, left);
  AppendBytes(bytes, right);
  return bytes;
}
