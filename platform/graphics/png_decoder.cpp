// PNG decoding from memory with libpng, every colour type and depth to RGBA.
#include "platform/graphics/png_decoder.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace {

// The largest picture the decoder accepts; the editor's images are far smaller
// (the tallest, a knob strip, is under 10000 rows), and the limits keep a
// corrupt header from asking for gigabytes.
constexpr png_uint_32 kMaxDimension = 16384;
constexpr size_t kMaxPixels = size_t(1) << 24;

struct MemoryReader {
  const uint8_t* data;
  size_t size;
  size_t offset;
};

void ReadFromMemory(png_structp png, png_bytep destination, png_size_t length) {
  MemoryReader* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (length > reader->size - reader->offset) {
    png_error(png, "PNG data ends early");
  }
  std::memcpy(destination, reader->data + reader->offset, length);
  reader->offset += length;
}

// libpng reports errors through this and must not return: the long jump
// takes decoding back to the setjmp in DecodeInto.
void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnPngWarning(png_structp, png_const_charp) {}

// Everything libpng may jump across lives in the caller, so no C++ object with
// a destructor is skipped by the long jump.
bool DecodeInto(png_structp png, png_infop info, MemoryReader& reader, RgbaImage& out,
                png_bytep* rows, png_uint_32 expectedHeight) {
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  png_set_read_fn(png, &reader, ReadFromMemory);
  png_set_user_limits(png, kMaxDimension, kMaxDimension);
  png_read_info(png, info);

  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bitDepth = 0;
  int colourType = 0;
  int interlace = 0;
  png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);

  // Bring every form to 8-bit RGBA.
  if (colourType == PNG_COLOR_TYPE_PALETTE) {
    png_set_palette_to_rgb(png);
  }
  if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
    png_set_expand_gray_1_2_4_to_8(png);
  }
  if (png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_set_tRNS_to_alpha(png);
  }
  if (bitDepth == 16) {
    png_set_scale_16(png);
  }
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(png);
  }
  png_set_filler(png, 0xff, PNG_FILLER_AFTER);  // adds opaque alpha where there is none
  png_set_interlace_handling(png);
  png_read_update_info(png, info);

  if (height != expectedHeight || static_cast<size_t>(width) * height > kMaxPixels ||
      png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4) {
    return false;
  }
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.pixels.resize(static_cast<size_t>(width) * height * 4);
  for (png_uint_32 y = 0; y < height; ++y) {
    rows[y] = out.pixels.data() + static_cast<size_t>(y) * width * 4;
  }
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  return true;
}

// Reads the height from the header alone, so the row table can be made before
// libpng may jump.
bool PeekHeight(const uint8_t* data, size_t size, png_uint_32& height) {
  // Signature (8), chunk length (4), "IHDR" (4), width (4), height (4).
  if (size < 24 || png_sig_cmp(data, 0, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0) {
    return false;
  }
  height = (png_uint_32(data[20]) << 24) | (png_uint_32(data[21]) << 16) |
           (png_uint_32(data[22]) << 8) | png_uint_32(data[23]);
  return height > 0 && height <= kMaxDimension;
}

}  // namespace

bool DecodePng(const uint8_t* data, size_t size, RgbaImage& out) {
  out = RgbaImage();
  png_uint_32 height = 0;
  if (data == nullptr || !PeekHeight(data, size, height)) {
    return false;
  }
  std::vector<png_bytep> rows(height, nullptr);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (png == nullptr) {
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  RgbaImage image;
  MemoryReader reader{data, size, 0};
  bool decoded = false;
  try {
    decoded = DecodeInto(png, info, reader, image, rows.data(), height);
  } catch (...) {
    // Only the resize of the pixel buffer can throw; it leaves nothing to undo.
    decoded = false;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (decoded) {
    out = std::move(image);
    return true;
  }
  return false;
}
