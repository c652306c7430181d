// Allpass coefficients of the two half-band resampler designs: branch 0 takes
// the even indices, branch 1 the odd ones.
#pragma once

namespace ampdsp {

// Outer stages (host rate <-> 2x): flat to 2e-11 up to 0.245 of the higher
// rate, at least 103.9 dB down from 0.255.
inline constexpr double HalfBandCoefficients12[12] = {
    0.036681502163648017, 0.13654762463195771, 0.2746317593794541, 0.42313861743656667,
    0.5610989697879195,   0.6775400499741616,  0.769741833862266,  0.839889624849638,
    0.8922608180038789,   0.9315419599631839,  0.962094548378084,  0.9878163707328971,
};

// Inner stages (2x <-> 4x, 4x <-> 8x): flat to 2.2e-6 up to 0.225, at least
// 53.5 dB down from 0.275.
inline constexpr double HalfBandCoefficients4[4] = {
    0.12073211751675449, 0.3903621872345006, 0.6632020224193995, 0.890786832653497,
};

}  // namespace ampdsp
