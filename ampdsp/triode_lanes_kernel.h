// The step of TriodeLanes, written once over a vector type V and included only
// by the kernel sources, each of which defines its V (with internal linkage,
// so that no code built for one instruction set is shared with another):
// V::kWidth lanes; Load, Store, Set; LoadEach (lane by lane); Add, Sub, Mul, Div, Sqrt; Greater and
// Less (false for NaN, like the scalar comparisons); And of two masks;
// Select(mask, a, b) = b where the mask is set, a elsewhere; Any(mask);
// LaneMask(bits) with the lanes of the bits set; LoadMask.
//
// Line for line the operations of TriodeStage::Process, in its order.
#pragma once

#include <cstdint>

#include "ampdsp/triode_lanes.h"

namespace ampdsp {
namespace triode_lanes_kernel {

template <typename V>
typename V::Reg Curve(const TriodeLanes& t, int l, typename V::Reg v) {
  using R = typename V::Reg;
  const auto c = [&](int i) { return V::Load(t.curve[i] + l); };
  R N = V::Add(V::Mul(c(12), v), c(10));
  N = V::Add(V::Mul(N, v), c(8));
  N = V::Add(V::Mul(N, v), c(6));
  N = V::Add(V::Mul(N, v), c(4));
  N = V::Add(V::Mul(N, v), c(2));
  N = V::Add(V::Mul(N, v), c(0));
  R D = V::Add(V::Mul(c(11), v), c(9));
  D = V::Add(V::Mul(D, v), c(7));
  D = V::Add(V::Mul(D, v), c(5));
  D = V::Add(V::Mul(D, v), c(3));
  D = V::Add(V::Mul(D, v), c(1));
  D = V::Add(V::Mul(D, v), V::Set(1.0));
  return V::Div(N, D);
}

template <typename V>
void Step(TriodeLanes& t, uint32_t active, double rate) {
  using R = typename V::Reg;
  const R zero = V::Set(0.0);
  const R one = V::Set(1.0);
  // Padding lanes run like active ones.
  active |= ~((1u << t.count) - 1u);
  for (int l = 0; l < TriodeLanes::kMaxLanes; l += V::kWidth) {
    if (l >= t.count) break;
    // The callers write the samples lane by lane; a load per lane takes each
    // straight from its store, where one vector load over several stores would
    // wait until they have all left the store queue, and with them everything
    // before (the blocks of the step before).
    const R x = V::LoadEach(t.x + l);
    const R Vk = V::Load(t.cathodeVoltage + l);
    const R Vp0 = V::Load(t.plateVoltage + l);
    const R J = V::Load(t.gridCoeff + l);

    R Vg = x;
    const R conducts = V::Greater(V::Sub(x, Vk), zero);
    if (V::Any(conducts)) {
      const R fourJ = V::Mul(J, V::Set(4.0));
      const R root = V::Sqrt(V::Add(V::Sub(one, V::Mul(fourJ, Vk)), V::Mul(fourJ, x)));
      const R solved = V::Mul(V::Add(root, V::Sub(V::Mul(V::Mul(J, V::Set(2.0)), Vk), one)),
                              V::Load(t.halfInvGridCoeff + l));
      Vg = V::Select(conducts, Vg, solved);
    }
    const R Ig = V::Mul(V::Sub(x, Vg), V::Load(t.invGridResistor + l));

    const R v = V::Sub(Vg, Vk);
    const R supply = V::Load(t.supplyVoltage + l);
    const R cutOff = V::Less(v, V::Load(t.cutoffVoltage + l));
    R Vp = V::Select(cutOff, V::Add(Curve<V>(t, l, v), Vk), V::Add(Vk, supply));
    const R cap = V::Add(supply, Vk);
    Vp = V::Select(V::And(V::LoadMask(t.capPlateVoltage + l), V::Greater(Vp, cap)), Vp, cap);
    const R Ip = V::Mul(V::Sub(supply, Vp), V::Load(t.invPlateResistor + l));

    const R y = V::Mul(V::Sub(V::Add(Vp, V::Load(t.output + l)), Vp0),
                       V::Load(t.couplingCoeff + l));
    const R nextVk = V::Mul(V::Add(V::Mul(V::Mul(V::Load(t.cathodeCapacitor + l), Vk), V::Set(rate)),
                                   V::Add(Ig, Ip)),
                            V::Load(t.cathodeCoeff + l));
    const R Vk1 = V::Select(V::Greater(nextVk, zero), zero, nextVk);

    const uint32_t bits = (active >> l) & ((1u << V::kWidth) - 1);
    const auto store = [&](double* to, R value) {
      if (bits == (1u << V::kWidth) - 1) {
        V::Store(to, value);
      } else {
        V::Store(to, V::Select(V::LaneMask(bits), V::Load(to), value));
      }
    };
    V::Store(t.x + l, y);
    store(t.gridVoltage + l, Vg);
    store(t.gridCurrent + l, Ig);
    store(t.plateCurrent + l, Ip);
    store(t.output + l, y);
    store(t.plateVoltage + l, Vp);
    store(t.cathodeVoltage + l, Vk1);
  }
}

}  // namespace triode_lanes_kernel
}  // namespace ampdsp
