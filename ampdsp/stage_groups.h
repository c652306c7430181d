// A chain as stage groups: each group one triode stage (or two fed the same
// sample, or none) and the blocks after it up to the next group. The plug-ins
// describe their chains this way once; the frame engine runs a chunk of them
// software-pipelined, and the plain order runs one sample through them.
#pragma once

#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "ampdsp/triode_lanes.h"
#include "ampdsp/triode_stage.h"

namespace ampdsp {

// kTriodes 1: post(sample) after the stage. 2: both stages on copies of the
// sample, then post(first output, second output, sample) sets the sample.
// 0: post(sample) alone.
template <int kTriodes, typename Post>
struct StageGroup {
  static constexpr int kTriodeCount = kTriodes;
  TriodeStage* triodes[kTriodes == 0 ? 1 : kTriodes];
  Post post;
};

template <typename Post>
StageGroup<1, Post> Stage(TriodeStage& triode, Post post) {
  return {{&triode}, post};
}
template <typename Post>
StageGroup<2, Post> TwinStage(TriodeStage& first, TriodeStage& second, Post post) {
  return {{&first, &second}, post};
}
template <typename Post>
StageGroup<0, Post> Tail(Post post) {
  return {{nullptr}, post};
}

// One sample through one group, every block in the written order.
template <typename Group>
void RunGroup(Group& group, double& x, double rate) {
  if constexpr (Group::kTriodeCount == 0) {
    group.post(x);
  } else if constexpr (Group::kTriodeCount == 1) {
    group.triodes[0]->Process(x, rate);
    group.post(x);
  } else {
    double first = x, second = x;
    group.triodes[0]->Process(first, rate);
    group.triodes[1]->Process(second, rate);
    group.post(first, second, x);
  }
}

// One sample through every group in order: the plain order of the chain.
template <typename... Groups>
void RunGroups(std::tuple<Groups...>& groups, double& x, double rate) {
  std::apply([&](auto&... group) { (RunGroup(group, x, rate), ...); }, groups);
}

namespace stage_groups_detail {

template <typename Tuple, typename F, size_t... I>
void ForEachIndexed(Tuple& groups, F&& f, std::index_sequence<I...>) {
  (f(std::integral_constant<int, static_cast<int>(I)>{}, std::get<I>(groups)), ...);
}

// f(index as an integral constant, group) for every group in order.
template <typename... Groups, typename F>
void ForEachGroup(std::tuple<Groups...>& groups, F&& f) {
  ForEachIndexed(groups, f, std::index_sequence_for<Groups...>{});
}

// The lane of group g's first stage within a side.
template <typename... Groups>
constexpr int FirstLane(int g) {
  constexpr int counts[] = {Groups::kTriodeCount..., 0};
  int lane = 0;
  for (int i = 0; i < g; ++i) lane += counts[i];
  return lane;
}

}  // namespace stage_groups_detail

// count samples of each of sides (1 or 2) buffers, each through its own
// groups (groups[side], the same kinds for every side), software-pipelined:
// at step j group g works on sample j - kSkew g, so the groups' work overlaps
// while each group still sees its samples in time order, fed by the group
// before it. Every triode stage of a step (all groups, all sides) runs in one
// call of step, lane by lane; the blocks after them run scalar. The last
// steps drain the pipeline, so the chunk ends with every sample through
// every group: the results and states are those of RunGroups, sample by
// sample.
template <int kSkew, typename... Groups>
void RunGroupsPipelined(std::tuple<Groups...>* groups, double* const* samples, int sides,
                        int count, double rate, TriodeLanes& lanes, TriodeLanesStep step) {
  using stage_groups_detail::FirstLane;
  using stage_groups_detail::ForEachGroup;
  constexpr int kGroups = sizeof...(Groups);
  constexpr int kTriodesPerSide = (Groups::kTriodeCount + ... + 0);
  static_assert(2 * kTriodesPerSide <= TriodeLanes::kMaxLanes, "too many stages for the lanes");

  // Side s, group g, stage t in lane s x kTriodesPerSide + FirstLane(g) + t.
  lanes.Clear();
  for (int s = 0; s < sides; ++s) {
    ForEachGroup(groups[s], [&](auto, auto& group) {
      for (int t = 0; t < group.kTriodeCount; ++t) lanes.Gather(*group.triodes[t]);
    });
  }
  if (lanes.count == 0) {
    for (int s = 0; s < sides; ++s) {
      for (int i = 0; i < count; ++i) RunGroups(groups[s], samples[s][i], rate);
    }
    return;
  }
  lanes.Pad();

  const uint32_t allActive = (1u << lanes.count) - 1u;
  // One step; with every group at work (the steady part between filling and
  // draining) the range checks and the lane mask are known beforehand.
  const auto stepAt = [&](int j, auto everyGroup) {
    constexpr bool kEveryGroup = decltype(everyGroup)::value;
    uint32_t active = 0;
    for (int s = 0; s < sides; ++s) {
      ForEachGroup(groups[s], [&](auto index, auto& group) {
        const int m = j - kSkew * decltype(index)::value;
        if constexpr (!kEveryGroup) {
          if (m < 0 || m >= count) return;
        }
        const int lane = s * kTriodesPerSide + FirstLane<Groups...>(decltype(index)::value);
        for (int t = 0; t < group.kTriodeCount; ++t) {
          lanes.x[lane + t] = samples[s][m];
          if constexpr (!kEveryGroup) active |= 1u << (lane + t);
        }
      });
    }
    step(lanes, kEveryGroup || active == allActive ? ~0u : active, rate);
    for (int s = 0; s < sides; ++s) {
      ForEachGroup(groups[s], [&](auto index, auto& group) {
        const int m = j - kSkew * decltype(index)::value;
        if constexpr (!kEveryGroup) {
          if (m < 0 || m >= count) return;
        }
        const int lane = s * kTriodesPerSide + FirstLane<Groups...>(decltype(index)::value);
        // The sample in a local while the blocks run, so that it stays in a
        // register rather than going through the buffer at every block.
        double x;
        if constexpr (std::decay_t<decltype(group)>::kTriodeCount == 0) {
          x = samples[s][m];
          group.post(x);
        } else if constexpr (std::decay_t<decltype(group)>::kTriodeCount == 1) {
          x = lanes.x[lane];
          group.post(x);
        } else {
          x = samples[s][m];
          group.post(lanes.x[lane], lanes.x[lane + 1], x);
        }
        samples[s][m] = x;
      });
    }
  };
  const int steps = count + kSkew * (kGroups - 1);
  const int steadyFrom = kSkew * (kGroups - 1);
  const int steadyTo = count < steadyFrom ? steadyFrom : count;
  for (int j = 0; j < steps; ++j) {
    if (j == steadyFrom) {
      for (; j < steadyTo; ++j) stepAt(j, std::true_type{});
      if (j == steps) break;
    }
    stepAt(j, std::false_type{});
  }
  lanes.Scatter();
}

}  // namespace ampdsp
