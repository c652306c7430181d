// The parts of Tolvane's panel the window tests click and look at: the boost
// push-button with its light, and the "Oversampling" lever. Neither overlaps
// another control, so each shows its frame over the background alone.
#pragma once

#include "tests/editor/window_test_support.h"

constexpr PanelSpot kBoostButton = {"boost.png", 2, 177, 229, 17, 30};
constexpr PanelSpot kOversamplingSwitch = {"switch.png", 2, 675, 234, 28, 42};
constexpr int kBoostParam = 12;
constexpr int kOversamplingParam = 11;
// The middles of the two: the push-button below its light, the lever.
constexpr int kBoostX = 185;
constexpr int kBoostY = 250;
constexpr int kOversamplingX = 689;
constexpr int kOversamplingY = 255;
