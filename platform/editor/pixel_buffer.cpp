// The editor's 32-bit pixel buffer: fills and film-strip blits with alpha.
#include "platform/editor/pixel_buffer.h"

#include <cmath>

#include "platform/graphics/rgba_image.h"

void PixelBuffer::Resize(int w, int h) {
  width = w > 0 ? w : 0;
  height = h > 0 ? h : 0;
  // Old content is lost even at an unchanged size, because assign sets every pixel to 0, so
  // callers must redraw everything.
  pixels.assign(static_cast<size_t>(width) * height, 0);
}

void PixelBuffer::Fill(const PixelRect& rect, uint32_t colour) {
  const PixelRect r = rect.Intersect(Bounds());
  for (int y = r.top; y < r.bottom; ++y) {
    uint32_t* row = &pixels[static_cast<size_t>(y) * width];
    for (int x = r.left; x < r.right; ++x) row[x] = colour;
  }
}

void DrawStripFrame(PixelBuffer& target, const BitmapStrip& strip, int frame, int left, int top,
                    const PixelRect& clip, const BlendSpec& blend) {
  const RgbaImage* image = strip.image;
  if (!image || frame < 0 || frame >= strip.frames) return;
  const int frameHeight = strip.FrameHeight();
  // The strip's measures come from the image, but a strip put together by hand
  // must not make us read past the decoded pixels.
  if (strip.width > image->width || frameHeight * strip.frames > image->height ||
      image->pixels.size() < static_cast<size_t>(image->width) * image->height * 4)
    return;
  const PixelRect area =
      PixelRect(left, top, left + strip.width, top + frameHeight).Intersect(clip).Intersect(
          target.Bounds());
  if (area.Empty()) return;

  double w = blend.weight;
  // Written as a negation so that a NaN weight also becomes 0, which makes blending draw nothing;
  // kCopy ignores the weight.
  if (!(w > 0.0)) w = 0.0;
  if (w > 1.0) w = 1.0;
  const bool copy = blend.method == BlendSpec::kCopy;
  const bool fullWeight = w == 1.0;

  for (int y = area.top; y < area.bottom; ++y) {
    // Frames are stacked vertically: frame 3 of height 40, drawn at top 10, reads image row 3 * 40
    // + 5 = 125 for y 15.
    const int sy = frame * frameHeight + (y - top);
    // Starts at the first unclipped column: with left -5 and area.left 0, five source pixels are
    // skipped.
    const uint8_t* src =
        &image->pixels[(static_cast<size_t>(sy) * image->width + (area.left - left)) * 4];
    uint32_t* dst = &target.pixels[static_cast<size_t>(y) * target.width + area.left];
    for (int x = area.left; x < area.right; ++x, src += 4, ++dst) {
      if (copy) {
        *dst = PackRgb(src[0], src[1], src[2]);
        continue;
      }
      uint32_t alpha = src[3];
      // Rounds to nearest: alpha 255 at weight 0.5 gives 127.5, hence 128.
      if (!fullWeight) alpha = static_cast<uint32_t>(std::lround(alpha * w));
      if (alpha == 0) continue;
      const uint32_t d = *dst;
      *dst = PackRgb(BlendChannel(src[0], (d >> 16) & 0xff, alpha),
                     BlendChannel(src[1], (d >> 8) & 0xff, alpha), BlendChannel(src[2], d & 0xff, alpha));
    }
  }
}
