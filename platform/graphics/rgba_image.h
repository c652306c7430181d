// A decoded picture as the editor draws it.
#pragma once

#include <cstdint>
#include <vector>

// 8 bits a channel in the order red, green, blue, alpha; straight (not
// premultiplied) alpha; rows from top to bottom, each width * 4 bytes, no padding.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};
