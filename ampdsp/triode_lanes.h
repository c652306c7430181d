// Several triode stages run side by side, one sample each per step, in the
// lanes of vector registers: the stages' values gathered into one record of
// arrays, a step over every lane, and the running values written back.
//
// A step computes, lane for lane, exactly TriodeStage::Process: the same
// operations in the same order, the stage's branches taken as selects, and
// the square root and the curve's division by the exact vector
// instructions. Its kernels are built apart (triode_lanes_sse2.cpp, and
// triode_lanes_avx2.cpp with AVX2 enabled for that file alone); the one a
// process uses is chosen once (ChooseTriodeLanesStep).
#pragma once

#include <cstdint>

#include "ampdsp/triode_stage.h"

namespace ampdsp {

struct TriodeLanes {
  // Two sides of four stage groups; every kernel's width divides it.
  static constexpr int kMaxLanes = 8;

  // Each step's sample per lane, replaced by the stage's output.
  alignas(32) double x[kMaxLanes];

  alignas(32) double gridCoeff[kMaxLanes];
  alignas(32) double halfInvGridCoeff[kMaxLanes];
  alignas(32) double invGridResistor[kMaxLanes];
  alignas(32) double invPlateResistor[kMaxLanes];
  alignas(32) double cathodeCoeff[kMaxLanes];
  alignas(32) double couplingCoeff[kMaxLanes];
  alignas(32) double cathodeCapacitor[kMaxLanes];
  alignas(32) double supplyVoltage[kMaxLanes];
  alignas(32) double cutoffVoltage[kMaxLanes];
  // All bits set where the stage caps its plate voltage, none elsewhere.
  alignas(32) uint64_t capPlateVoltage[kMaxLanes];
  alignas(32) double curve[13][kMaxLanes];

  alignas(32) double cathodeVoltage[kMaxLanes];
  alignas(32) double plateVoltage[kMaxLanes];
  alignas(32) double output[kMaxLanes];
  alignas(32) double gridVoltage[kMaxLanes];
  alignas(32) double gridCurrent[kMaxLanes];
  alignas(32) double plateCurrent[kMaxLanes];

  // The stage in each gathered lane, for Scatter.
  TriodeStage* stages[kMaxLanes] = {};
  int count = 0;

  void Clear() { count = 0; }

  // Puts the stage into the next lane; returns the lane.
  int Gather(TriodeStage& stage) {
    stages[count] = &stage;
    Load(count, stage);
    return count++;
  }

  // Fills the lanes up to kMaxLanes with copies of lane 0's stage, run on
  // zeros and never written back, so that a kernel of any width runs whole
  // registers.
  void Pad() {
    for (int lane = count; lane < kMaxLanes; ++lane) {
      Load(lane, *stages[0]);
      x[lane] = 0.0;
    }
  }

  // The running values back into the gathered stages.
  void Scatter() const {
    for (int lane = 0; lane < count; ++lane) {
      TriodeStage& stage = *stages[lane];
      stage.cathodeVoltage = cathodeVoltage[lane];
      stage.plateVoltage = plateVoltage[lane];
      stage.output = output[lane];
      stage.gridVoltage = gridVoltage[lane];
      stage.gridCurrent = gridCurrent[lane];
      stage.plateCurrent = plateCurrent[lane];
    }
  }

 private:
  void Load(int lane, const TriodeStage& stage) {
    gridCoeff[lane] = stage.gridCoeff;
    halfInvGridCoeff[lane] = stage.halfInvGridCoeff;
    invGridResistor[lane] = stage.invGridResistor;
    invPlateResistor[lane] = stage.invPlateResistor;
    cathodeCoeff[lane] = stage.cathodeCoeff;
    couplingCoeff[lane] = stage.couplingCoeff;
    cathodeCapacitor[lane] = stage.cathodeCapacitor;
    supplyVoltage[lane] = stage.supplyVoltage;
    cutoffVoltage[lane] = stage.settings.cutoffVoltage;
    capPlateVoltage[lane] = stage.settings.capPlateVoltage ? ~uint64_t{0} : 0;
    for (int i = 0; i < 13; ++i) curve[i][lane] = stage.curve.t[i];
    cathodeVoltage[lane] = stage.cathodeVoltage;
    plateVoltage[lane] = stage.plateVoltage;
    output[lane] = stage.output;
    gridVoltage[lane] = stage.gridVoltage;
    gridCurrent[lane] = stage.gridCurrent;
    plateCurrent[lane] = stage.plateCurrent;
  }
};

// One step of every lane at the processing rate. A lane whose bit in
// active is clear keeps its running values (its output is then undefined);
// lanes from count on are padding and may change freely.
using TriodeLanesStep = void (*)(TriodeLanes& lanes, uint32_t active, double rate);

void StepTriodeLanesSse2(TriodeLanes& lanes, uint32_t active, double rate);
void StepTriodeLanesAvx2(TriodeLanes& lanes, uint32_t active, double rate);

// True when the CPU has AVX2 and the operating system saves its registers.
bool CpuRunsAvx2();
// True when the environment variable OSTREL_FORCE_SSE2 is set to 1.
bool ForceSse2Requested();

// The AVX2 step where the CPU and the system allow it and OSTREL_FORCE_SSE2 is
// not 1, the SSE2 step otherwise. Decided at the first call, for the rest of
// the process (of the loaded library); the construction thread calls it
// first, so the audio thread never waits on the decision.
TriodeLanesStep ChooseTriodeLanesStep();

}  // namespace ampdsp
