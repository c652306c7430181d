// One common-cathode triode gain stage: grid conduction through the grid
// resistor, a rational plate curve, the bypassed cathode resistor and the
// coupling capacitor into the next stage's load.
#pragma once

#include <cmath>

#include "ampdsp/finite_state.h"

namespace ampdsp {

// Rational fit of plate-to-cathode voltage over grid-to-cathode voltage:
// f(v) = N(v) / D(v), numerator coefficients t0, t2, .., t12 and denominator
// coefficients t1, t3, .., t11 interleaved; D's constant 1 is not stored.
struct TriodeCurve {
  double t[13];

  double Evaluate(double v) const {
    const double N = ((((((t[12] * v + t[10]) * v + t[8]) * v + t[6]) * v + t[4]) * v + t[2]) * v + t[0]);
    const double D = ((((((t[11] * v + t[9]) * v + t[7]) * v + t[5]) * v + t[3]) * v + t[1]) * v + 1.0);
    return N / D;
  }
};

// The constants in which the two plug-ins' stages differ.
struct TriodeSettings {
  double gridCurrentFactor;  // k of Ig = k (Vg - Vk)^2, A/V^2
  int solveSteps;            // relaxation steps of the operating-point solve
  double solveRelaxation;    // fraction of the remaining error corrected per step
  double cutoffVoltage;      // below this grid-to-cathode voltage the curve is not evaluated
  bool supplyFromCurve;      // after the solve, the supply becomes f(cutoffVoltage)
  bool capPlateVoltage;      // the plate never rises above supply + cathode voltage
};

struct TriodeStage {
  TriodeSettings settings;
  TriodeCurve curve;
  double cathodeResistor;
  double cathodeCapacitor;
  double supplyVoltage;
  double seriesResistor;
  double loadResistor;
  double couplingCapacitor;
  double gridCoeff;         // J = grid resistor x gridCurrentFactor
  double halfInvGridCoeff;  // 1 / (2 J)
  double invGridResistor;
  double invPlateResistor;
  double cathodeCoeff;
  double couplingCoeff;
  double cathodeVoltage;
  double plateVoltage;
  double output;
  double gridVoltage;
  double gridCurrent;
  double plateCurrent;

  // Stores the circuit, solves the operating point and starts the state there.
  // The 1e-20 terms keep the reciprocals finite for zero resistances.
  void Setup(const TriodeSettings& stageSettings, const TriodeCurve& stageCurve, double gridResistor,
             double stageCathodeResistor, double stageCathodeCapacitor, double stageSupplyVoltage,
             double plateResistor, double startPlateVoltage, double stageSeriesResistor,
             double stageLoadResistor, double stageCouplingCapacitor, double rate) {
    settings = stageSettings;
    cathodeResistor = stageCathodeResistor;
    cathodeCapacitor = stageCathodeCapacitor;
    supplyVoltage = stageSupplyVoltage;
    seriesResistor = stageSeriesResistor;
    loadResistor = stageLoadResistor;
    couplingCapacitor = stageCouplingCapacitor;
    curve = stageCurve;

    gridCoeff = gridResistor * settings.gridCurrentFactor + 1e-20;
    halfInvGridCoeff = 1.0 / (gridCoeff * 2.0);

    // Relax the plate voltage towards the point where the plate current through
    // the plate resistor, times Rk, puts the curve's plate voltage at Vp.
    const double R = plateResistor + 1e-20;
    double Vp = startPlateVoltage;
    double Vk = 0.0;
    double Ip = 0.0;
    for (int step = 0; step < settings.solveSteps; ++step) {
      Ip = (supplyVoltage - Vp) / R;
      Vk = Ip * cathodeResistor;
      Vp = Vp + (curve.Evaluate(-Vk) + Vk - Vp) * settings.solveRelaxation;
    }
    cathodeVoltage = Vk;
    plateCurrent = Ip;
    plateVoltage = Vp;
    gridVoltage = 0.0;
    gridCurrent = 0.0;
    output = 0.0;

    if (settings.supplyFromCurve) {
      supplyVoltage = curve.Evaluate(settings.cutoffVoltage);
    }
    invPlateResistor = 1.0 / (plateResistor + 1e-20);
    invGridResistor = 1.0 / (gridResistor + 1e-20);
    SetRate(rate);
  }

  // New processing rate; the state carries over unchanged.
  void SetRate(double rate) {
    const double T = 1.0 / rate;
    cathodeCoeff = cathodeResistor * T / (cathodeResistor * cathodeCapacitor + T);
    const double tau = (seriesResistor + loadResistor) * couplingCapacitor;
    couplingCoeff = tau / (tau + T);
  }

  bool StateIsSound() const {
    return AllSound(cathodeVoltage, plateVoltage, output, gridVoltage, gridCurrent, plateCurrent);
  }

  // sample: grid drive in volts, replaced by the coupled plate signal. rate is
  // the processing rate last given to Setup or SetRate.
  void Process(double& sample, double rate) {
    const double x = sample;
    const double Vk = cathodeVoltage;
    const double Vp0 = plateVoltage;

    // Above the cathode the grid conducts: Vg solves x - Vg = J (Vg - Vk)^2.
    double Vg = x;
    if (x - Vk > 0.0) {
      const double fourJ = gridCoeff * 4.0;
      Vg = (std::sqrt((1.0 - fourJ * Vk) + fourJ * x) + (gridCoeff * 2.0 * Vk - 1.0)) * halfInvGridCoeff;
    }
    gridVoltage = Vg;
    const double Ig = (x - Vg) * invGridResistor;
    gridCurrent = Ig;

    const double v = Vg - Vk;
    double Vp;
    if (v < settings.cutoffVoltage) {
      Vp = Vk + supplyVoltage;
    } else {
      Vp = curve.Evaluate(v) + Vk;
    }
    if (settings.capPlateVoltage && Vp > supplyVoltage + Vk) {
      Vp = supplyVoltage + Vk;
    }
    const double Ip = (supplyVoltage - Vp) * invPlateResistor;
    plateCurrent = Ip;

    const double y = (Vp + output - Vp0) * couplingCoeff;
    output = y;
    plateVoltage = Vp;
    sample = y;

    const double nextVk = (cathodeCapacitor * Vk * rate + (Ig + Ip)) * cathodeCoeff;
    cathodeVoltage = nextVk > 0.0 ? nextVk : 0.0;
  }
};

}  // namespace ampdsp
