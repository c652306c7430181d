// The editor's back buffer and the drawing of film-strip frames into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/editor/editor_types.h"

// One 0x00RRGGBB word per pixel, rows from top to bottom without padding: the
// layout of a 32-bit Windows device-independent bitmap and of the common 24-bit
// X11 visual, so the window back ends can show it as it is. Any thread, on a
// buffer the caller owns (the editor's is the user-interface thread's).
struct PixelBuffer {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  void Resize(int w, int h);
  PixelRect Bounds() const { return PixelRect(0, 0, width, height); }
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  // Fills the part of rect inside the buffer.
  void Fill(const PixelRect& rect, uint32_t colour);
};

// Packs 8-bit channels into a back-buffer word.
constexpr uint32_t PackRgb(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }

// One channel of src laid over dst with an 8-bit alpha, rounded to nearest.
constexpr uint32_t BlendChannel(uint32_t src, uint32_t dst, uint32_t alpha) {
  return (src * alpha + dst * (255 - alpha) + 127) / 255;
}

// Draws frame `frame` of the strip with its top left corner at left, top,
// limited to clip and to the buffer. kCopy takes the image's colour and ignores
// its alpha; kAlpha blends with the image's alpha times the weight. A strip
// without image, or a frame outside the strip, draws nothing. Any thread.
void DrawStripFrame(PixelBuffer& target, const BitmapStrip& strip, int frame, int left, int top,
                    const PixelRect& clip, const BlendSpec& blend);
