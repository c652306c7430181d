// The frame procedure as both plug-ins ran it before the block engine: frame
// by frame, the reset check, the anti-denormal sine, the left side up through
// its cascade, the chain pair by pair, down and out, then the right side.
// Plain scalar code, kept as the reference the engine must match bit for bit;
// and a table runner that drives an engine instance and a reference instance
// through the same host calls and compares every output sample.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ampdsp/frame_engine.h"
#include "ampdsp/resampler_cascade.h"
#include "platform/flush_denormals.h"
#include "tests/support/plugin_instance.h"

namespace frame_reference {

// One host-rate sample up by the factor, through pairStep(earlier, later) on
// every pair of oversampled samples, and back down.
template <typename PairStep>
double ProcessOversampled(double x, int factor, ampdsp::ResamplerCascade& c, PairStep&& pairStep) {
  double s[2];
  c.up2x.Process(x, s[0], s[1]);
  if (factor < 4) {
    pairStep(s[0], s[1]);
  } else {
    for (double& sj : s) {
      double t[2];
      c.up4x.Process(sj, t[0], t[1]);
      if (factor == 4) {
        pairStep(t[0], t[1]);
      } else {
        for (double& tm : t) {
          double p[2];
          c.up8x.Process(tm, p[0], p[1]);
          pairStep(p[0], p[1]);
          tm = c.down8x.Process(p[0], p[1]);
        }
      }
      sj = c.down4x.Process(t[0], t[1]);
    }
  }
  return c.down2x.Process(s[0], s[1]);
}

// side(s, x): one host-rate sample of side s through its whole road, output
// gain included.
template <typename ResetIfPending, typename Side>
void ProcessFrames(double** inputs, double** outputs, int frames, const double& samplePeriod,
                   const double& inputGain, const int32_t& stereo,
                   ResetIfPending&& resetIfPending, Side&& side) {
  if (frames <= 0) return;
  for (int i = 0; i < frames; ++i) {
    resetIfPending();
    const int k = frames - 1 - i;
    const double d = 1e-18 * std::sin(samplePeriod * 62831.85308 * k);
    const double left = side(0, inputs[0][i] * inputGain + d);
    outputs[0][i] = left;
    if (stereo == 0) {
      outputs[1][i] = left;
    } else {
      outputs[1][i] = side(1, inputs[1][i] * inputGain + d);
    }
  }
}

// The fields of a plug-in object that its frame procedure reads.
struct FrameFields {
  const double& samplePeriod;
  const double& inputGain;
  const int32_t& stereo;
  const int32_t& oversampling;
  ampdsp::ResamplerCascade* cascades;  // left, right
};

// A plug-in's whole audio hook as it was before the engine: ProcessFrames
// with each side's cascade around pairStep(side, x0, x1), output(y) into the
// outputs, then the per-block check of the outputs and of stateIsSound(),
// with clear() and silence for a block that broke the state.
template <typename ResetIfPending, typename PairStep, typename Output, typename StateIsSound,
          typename Clear>
void ProcessAudio(const FrameFields& f, double** inputs, double** outputs, int frames,
                  ResetIfPending&& resetIfPending, PairStep&& pairStep, Output&& output,
                  StateIsSound&& stateIsSound, Clear&& clear) {
  ProcessFrames(inputs, outputs, frames, f.samplePeriod, f.inputGain, f.stereo, resetIfPending,
                [&](int side, double x) {
                  return output(ProcessOversampled(
                      x, f.oversampling, f.cascades[side],
                      [&](double& x0, double& x1) { pairStep(side, x0, x1); }));
                });
  ampdsp::SilenceAndClearIfBroken(outputs, frames, stateIsSound, clear);
}

// One host call of a table row.
struct Step {
  enum Kind { Block, Param, Rate, BlockSize, Suspend } kind;
  int whole;     // frames, parameter index or block size
  double value;  // normalized parameter value or sample rate
};
inline Step Frames(int frames) { return {Step::Block, frames, 0.0}; }
inline Step Set(int index, double normalized) { return {Step::Param, index, normalized}; }
inline Step Rate(double rate) { return {Step::Rate, 0, rate}; }
inline Step Announce(int frames) { return {Step::BlockSize, frames, 0.0}; }
inline Step Suspend() { return {Step::Suspend, 0, 0.0}; }

struct Case {
  const char* name;
  std::vector<Step> steps;
};

// Runs each row on two fresh instances, one through its effect record (the
// engine) and one through referenceProcess(probe, inputs, outputs, frames)
// with the platform's flush-to-zero mode, as the record's double callback
// sets it. Both see the same host calls and a continuing two-tone input
// (different on the two sides); every output sample must match bit for bit,
// and so must the state bytes that stateBytes(probe) gathers at the end.
template <typename Host, typename ReferenceProcess, typename StateBytes>
void ExpectEngineMatchesReference(const std::vector<Case>& cases,
                                  ReferenceProcess&& referenceProcess, StateBytes&& stateBytes) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host engine, reference;
    for (Host* h : {&engine, &reference}) h->Open();
    long position = 0;
    int blockIndex = 0;
    for (const Step& step : c.steps) {
      switch (step.kind) {
        case Step::Param:
          for (Host* h : {&engine, &reference}) h->SetParam(step.whole, step.value);
          break;
        case Step::Rate:
          for (Host* h : {&engine, &reference}) h->SetRate(step.value);
          break;
        case Step::BlockSize:
          for (Host* h : {&engine, &reference}) h->SetBlockSize(step.whole);
          break;
        case Step::Suspend:
          for (Host* h : {&engine, &reference}) h->Dispatch(vst2::effMainsChanged, 0, 0);
          break;
        case Step::Block: {
          const int n = step.whole;
          std::vector<double> left(n), right(n);
          for (int i = 0; i < n; ++i, ++position) {
            const double t = static_cast<double>(position) / 44100.0;
            left[i] = 0.6 * std::sin(6.283185307179586 * 110.0 * t) * std::exp(-t) +
                      0.1 * std::sin(6.283185307179586 * 1234.5 * t);
            right[i] = 0.9 * std::sin(6.283185307179586 * 164.8 * t + 0.3);
          }
          std::vector<double> engineL(n), engineR(n), referenceL(n), referenceR(n);
          engine.Process(left, right, engineL, engineR, n);
          {
            std::vector<double> l = left, r = right;
            double* inputs[2] = {l.data(), r.data()};
            double* outputs[2] = {referenceL.data(), referenceR.data()};
            const FlushDenormalsScope flushDenormals;
            auto probe = reference.probe();
            referenceProcess(probe, inputs, outputs, n);
          }
          for (int i = 0; i < n; ++i) {
            const bool same =
                std::memcmp(&engineL[i], &referenceL[i], sizeof(double)) == 0 &&
                std::memcmp(&engineR[i], &referenceR[i], sizeof(double)) == 0;
            ASSERT_TRUE(same) << "block " << blockIndex << " (" << n << " frames), frame " << i
                              << ": the engine gave " << engineL[i] << " / " << engineR[i]
                              << ", the frame-by-frame order " << referenceL[i] << " / "
                              << referenceR[i];
          }
          ++blockIndex;
          break;
        }
      }
    }
    auto engineProbe = engine.probe();
    auto referenceProbe = reference.probe();
    EXPECT_TRUE(stateBytes(engineProbe) == stateBytes(referenceProbe))
        << "the engine left the chains or cascades in another state than the frame-by-frame order";
  }
}

}  // namespace frame_reference
