// Plain value types of the bitmap editor: pixel rectangles, how a control's
// image is laid over what lies beneath it, and film strips of frames.
#pragma once

struct RgbaImage;

// One image of a plug-in's editor: its resource number, its source file under
// the plug-in's folder (whose extension selects the decoder) and its frames.
struct EditorImage {
  int number;
  const char* sourceFile;
  int frames;
};

// A rectangle of editor pixels; right and bottom lie just outside it.
struct PixelRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  constexpr PixelRect() = default;
  constexpr PixelRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}

  constexpr int Width() const { return right - left; }
  constexpr int Height() const { return bottom - top; }
  constexpr bool Empty() const { return right <= left || bottom <= top; }
  constexpr bool Contains(int x, int y) const {
    return x >= left && x < right && y >= top && y < bottom;
  }
  constexpr bool operator==(const PixelRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  constexpr bool operator!=(const PixelRect& o) const { return !(*this == o); }

  // The common part; empty when they do not meet.
  constexpr PixelRect Intersect(const PixelRect& o) const {
    return PixelRect(left > o.left ? left : o.left, top > o.top ? top : o.top,
                     right < o.right ? right : o.right, bottom < o.bottom ? bottom : o.bottom);
  }
  // The smallest rectangle holding both; an empty side is ignored.
  constexpr PixelRect Union(const PixelRect& o) const {
    if (Empty()) return o;
    if (o.Empty()) return *this;
    return PixelRect(left < o.left ? left : o.left, top < o.top ? top : o.top,
                     right > o.right ? right : o.right, bottom > o.bottom ? bottom : o.bottom);
  }
};

// How a control's frame is laid over the back buffer: copied, or blended with
// the image's per-pixel alpha scaled by weight (1.0 = the image's own alpha).
struct BlendSpec {
  enum Method { kCopy, kAlpha };
  Method method = kAlpha;
  double weight = 1.0;

  constexpr BlendSpec() = default;
  constexpr BlendSpec(Method m, double w) : method(m), weight(w) {}
};

// A decoded image holding frames stacked from top (frame 0) to bottom. The
// image belongs to the process-wide image cache; null when it could not be
// loaded, and then the strip draws nothing and measures 0 x 0.
struct BitmapStrip {
  const RgbaImage* image = nullptr;
  int width = 0;
  int height = 0;
  int frames = 1;

  int FrameHeight() const { return frames > 0 ? height / frames : 0; }
};

// The rectangle of a control showing the strip with its top left corner at x, y:
// one frame wide and high.
inline PixelRect StripRect(int x, int y, const BitmapStrip& strip) {
  return PixelRect(x, y, x + strip.width, y + strip.FrameHeight());
}
