// PNG decoding from memory into 8-bit RGBA.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/graphics/rgba_image.h"

// Any thread, no lock. Decodes a whole PNG file held in memory. Every colour
// type and bit depth (palette, grey, grey with alpha, truecolour with or without
// alpha, 1 to 16 bits, tRNS transparency, interlaced or not) comes out as 8-bit
// straight RGBA. Returns false and leaves `out` empty if the data is not a PNG,
// is truncated or corrupt, or is too large to decode.
bool DecodePng(const uint8_t* data, size_t size, RgbaImage& out);
