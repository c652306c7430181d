// Tests of the PNG decoder: colour types, depths, interlace and broken files.
#include "platform/graphics/png_decoder.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Builds small pictures in memory, writes them with libpng and checks that DecodePng gives back
// the RGBA values computed alongside the samples, so the expected pixels never pass through a PNG
// library. MakePicture yields both halves, Encode packs the samples into file bytes, and a table
// of forms drives the comparison pixel by pixel. The failure tests start from one such file, cut
// it short or overwrite bytes at fixed offsets, and ExpectRejected requires a refusal that leaves
// the image empty.
constexpr int kWidth = 7;  // odd sizes give the interlace passes partial rows
constexpr int kHeight = 5;

struct Pixel {
  uint8_t r, g, b, a;
  bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// A picture in one PNG form: the samples written to the file, and the RGBA the
// decoder must give for each pixel.
struct Picture {
  int colourType = 0;
  int bitDepth = 0;
  bool interlaced = false;
  std::vector<png_color> palette;
  std::vector<png_byte> paletteAlpha;  // tRNS for palette pictures
  bool hasTransparentColour = false;
  png_color_16 transparentColour{};
  // One entry per sample at the file's own depth, not yet packed: a truecolour row has 7 * 3 = 21
  // entries.
  std::vector<std::vector<uint16_t>> samples;  // per row, channels interleaved
  // Row by row, so pixel x, y is at y * kWidth + x.
  std::vector<Pixel> expected;
};

int Channels(int colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;  // palette index
  }
}

// Packs one row of samples at the bit depth, most significant bits first.
std::vector<png_byte> PackRow(const std::vector<uint16_t>& samples, int bitDepth) {
  std::vector<png_byte> row;
  if (bitDepth == 16) {
    for (uint16_t s : samples) {
      // PNG stores 16-bit samples high byte first.
      row.push_back(static_cast<png_byte>(s >> 8));
      row.push_back(static_cast<png_byte>(s & 0xff));
    }
    return row;
  }
  int bitsUsed = 0;
  for (uint16_t s : samples) {
    if (bitsUsed % 8 == 0) row.push_back(0);
    // At 2 bits the samples 1, 2, 3, 0 are shifted by 6, 4, 2 and 0 and give the byte 0x6c. At 8
    // bits the shift is 0 and each sample gets its own byte. Unused low bits of a row's last byte
    // stay zero.
    row.back() |= static_cast<png_byte>(s << (8 - bitDepth - bitsUsed % 8));
    bitsUsed += bitDepth;
  }
  return row;
}

// libpng hands over the file in pieces; the io pointer is the vector that Encode registered with
// png_set_write_fn.
void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
// Needed although it does nothing: given no flush function, libpng falls back to one that treats
// the io pointer as a FILE.
void NoFlush(png_structp) {}

std::vector<uint8_t> Encode(const Picture& p) {
  std::vector<uint8_t> file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<std::vector<png_byte>> packed;
  for (const auto& row : p.samples) packed.push_back(PackRow(row, p.bitDepth));
  std::vector<png_bytep> rows;
  for (auto& row : packed) rows.push_back(row.data());
  // A libpng error jumps back here. The vectors are all built above this point, so the jump skips
  // no destructor, and the partly written file is dropped for an empty one.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "the test could not write its PNG";
    return {};
  }
  png_set_write_fn(png, &file, AppendToVector, NoFlush);
  png_set_IHDR(png, info, kWidth, kHeight, p.bitDepth, p.colourType,
               p.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!p.palette.empty()) {
    png_set_PLTE(png, info, p.palette.data(), static_cast<int>(p.palette.size()));
  }
  if (!p.paletteAlpha.empty()) {
    png_set_tRNS(png, info, p.paletteAlpha.data(), static_cast<int>(p.paletteAlpha.size()), nullptr);
  }
  if (p.hasTransparentColour) {
    // For grey and truecolour, tRNS holds a single colour instead of a list of alphas, hence the
    // null list and the count of 0.
    png_set_tRNS(png, info, nullptr, 0, &p.transparentColour);
  }
  // Writes the header, palette and transparency, so they must all be set by now.
  png_write_info(png, info);
  // Takes whole rows for interlaced pictures too, as libpng splits them into the passes itself.
  // The rows point into packed, which must stay alive until here.
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return file;
}

// The 8-bit value a sample of the bit depth stands for.
uint8_t To8(uint16_t sample, int bitDepth) {
  // The division leaves no remainder for the depths used: the maximum 1, 3, 15, 255 or 65535
  // divides 255 or, for samples made by Sample, the product. A 4-bit 7 gives 7 * 255 / 15 = 119.
  return static_cast<uint8_t>(sample * 255 / ((1 << bitDepth) - 1));
}

// A 16-bit sample that stands exactly for an 8-bit value, or a narrower sample.
uint16_t Sample(int value8, int bitDepth) {
  // Both bytes come out equal, 151 becoming 0x9797, so a decoder may keep the high byte or scale
  // the whole sample and reach the same result.
  if (bitDepth == 16) return static_cast<uint16_t>(value8 * 257);
  if (bitDepth == 8) return static_cast<uint16_t>(value8);
  // The narrow sample does not stand for value8: 151 at 4 bits becomes 7, which is 119 in 8 bits.
  // The expected pixel must therefore be computed from the sample.
  return static_cast<uint16_t>(value8 % (1 << bitDepth));
}

Picture MakePicture(int colourType, int bitDepth, bool interlaced, bool transparency) {
  Picture p;
  p.colourType = colourType;
  p.bitDepth = bitDepth;
  p.interlaced = interlaced;
  const int channels = Channels(colourType);
  const int levels = colourType == PNG_COLOR_TYPE_PALETTE ? (1 << bitDepth) : 0;
  if (colourType == PNG_COLOR_TYPE_PALETTE) {
    for (int i = 0; i < levels; ++i) {
      // The casts wrap modulo 256, so entry 24 has green 255 - 264 = -9, stored as 247. Red
      // differs for every entry, as 37 is odd, so a wrong index shows up.
      p.palette.push_back({static_cast<png_byte>(i * 37 % 256), static_cast<png_byte>(255 - i * 11),
                           static_cast<png_byte>(i * 5 + 3)});
      if (transparency) p.paletteAlpha.push_back(static_cast<png_byte>(i * 50 % 256));
    }
  }
  for (int y = 0; y < kHeight; ++y) {
    std::vector<uint16_t> row;
    for (int x = 0; x < kWidth; ++x) {
      // Fixed arithmetic keeps the picture the same on each run. Pixel 0, 0 has seed 13, which in
      // a 4-bit palette is entry 13: red 225, green 112, blue 68.
      const int seed = x * 29 + y * 71 + 13;
      Pixel e{};
      if (colourType == PNG_COLOR_TYPE_PALETTE) {
        const int index = seed % levels;
        row.push_back(static_cast<uint16_t>(index));
        const png_color& c = p.palette[index];
        const uint8_t a = transparency ? p.paletteAlpha[index] : 255;
        e = {c.red, c.green, c.blue, a};
      } else {
        std::vector<uint16_t> s(channels);
        for (int c = 0; c < channels; ++c) s[c] = Sample((seed * (c + 3) * 17) % 256, bitDepth);
        row.insert(row.end(), s.begin(), s.end());
        const int depth = bitDepth;
        if (channels <= 2) {
          const uint8_t g = To8(s[0], depth);
          e = {g, g, g, channels == 2 ? To8(s[1], depth) : uint8_t(255)};
        } else {
          e = {To8(s[0], depth), To8(s[1], depth), To8(s[2], depth),
               channels == 4 ? To8(s[3], depth) : uint8_t(255)};
        }
      }
      p.expected.push_back(e);
    }
    p.samples.push_back(row);
  }
  // A transparent colour makes exactly the pixels of that colour clear.
  if (transparency && (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_RGB)) {
    p.hasTransparentColour = true;
    // Taking the colour of pixel 0, 0 ensures that at least one pixel matches. In 4-bit grey its
    // sample is 7, and pixel 4, 4 has the same, so both turn clear.
    const auto& first = p.samples[0];
    if (colourType == PNG_COLOR_TYPE_GRAY) {
      p.transparentColour.gray = first[0];
    } else {
      p.transparentColour.red = first[0];
      p.transparentColour.green = first[1];
      p.transparentColour.blue = first[2];
    }
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        bool same = true;
        for (int c = 0; c < channels; ++c) same = same && p.samples[y][x * channels + c] == first[c];
        // Only alpha changes: the decoder must keep the colour of a clear pixel.
        if (same) p.expected[y * kWidth + x].a = 0;
      }
    }
  }
  return p;
}

struct FormCase {
  const char* name;
  int colourType;
  int bitDepth;
  bool interlaced;
  bool transparency;
};

// Without interlace the table has all 15 pairs of colour type and bit depth that PNG allows; the
// other rows add transparency, interlace or both.
const FormCase kForms[] = {
    {"grey 1-bit", PNG_COLOR_TYPE_GRAY, 1, false, false},
    {"grey 2-bit", PNG_COLOR_TYPE_GRAY, 2, false, false},
    {"grey 4-bit", PNG_COLOR_TYPE_GRAY, 4, false, false},
    {"grey 8-bit", PNG_COLOR_TYPE_GRAY, 8, false, false},
    {"grey 16-bit", PNG_COLOR_TYPE_GRAY, 16, false, false},
    {"grey 4-bit with a transparent grey", PNG_COLOR_TYPE_GRAY, 4, false, true},
    {"grey 8-bit with a transparent grey", PNG_COLOR_TYPE_GRAY, 8, false, true},
    {"grey 16-bit with a transparent grey, interlaced", PNG_COLOR_TYPE_GRAY, 16, true, true},
    {"grey with alpha 8-bit", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
    {"grey with alpha 16-bit", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false},
    {"truecolour 8-bit", PNG_COLOR_TYPE_RGB, 8, false, false},
    {"truecolour 16-bit", PNG_COLOR_TYPE_RGB, 16, false, false},
    {"truecolour 8-bit with a transparent colour", PNG_COLOR_TYPE_RGB, 8, false, true},
    {"truecolour 16-bit with a transparent colour", PNG_COLOR_TYPE_RGB, 16, false, true},
    {"truecolour with alpha 8-bit", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false},
    {"truecolour with alpha 16-bit", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false},
    {"truecolour with alpha 8-bit, interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, false},
    {"palette 1-bit", PNG_COLOR_TYPE_PALETTE, 1, false, false},
    {"palette 2-bit", PNG_COLOR_TYPE_PALETTE, 2, false, false},
    {"palette 4-bit", PNG_COLOR_TYPE_PALETTE, 4, false, false},
    {"palette 8-bit", PNG_COLOR_TYPE_PALETTE, 8, false, false},
    {"palette 2-bit with alpha per entry", PNG_COLOR_TYPE_PALETTE, 2, false, true},
    {"palette 8-bit with alpha per entry", PNG_COLOR_TYPE_PALETTE, 8, false, true},
    {"palette 4-bit with alpha per entry, interlaced", PNG_COLOR_TYPE_PALETTE, 4, true, true},
    {"grey 1-bit, interlaced", PNG_COLOR_TYPE_GRAY, 1, true, false},
    {"grey with alpha 16-bit, interlaced", PNG_COLOR_TYPE_GRAY_ALPHA, 16, true, false},
    {"truecolour 16-bit, interlaced", PNG_COLOR_TYPE_RGB, 16, true, false},
};

TEST(PngDecoder, EveryColourTypeAndDepthBecomesEightBitRgba) {
  for (const FormCase& form : kForms) {
    // Names the form in the message of a failure inside the loop.
    SCOPED_TRACE(form.name);
    const Picture picture = MakePicture(form.colourType, form.bitDepth, form.interlaced, form.transparency);
    const std::vector<uint8_t> file = Encode(picture);
    ASSERT_FALSE(file.empty());
    RgbaImage image;
    ASSERT_TRUE(DecodePng(file.data(), file.size(), image)) << "a valid PNG did not decode";
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, kHeight);
    // Must hold before the loop below, which indexes 140 bytes unchecked.
    ASSERT_EQ(image.pixels.size(), size_t(kWidth * kHeight * 4));
    for (int i = 0; i < kWidth * kHeight; ++i) {
      const Pixel got{image.pixels[i * 4], image.pixels[i * 4 + 1], image.pixels[i * 4 + 2],
                      image.pixels[i * 4 + 3]};
      const Pixel& want = picture.expected[i];
      ASSERT_TRUE(got == want) << "pixel " << i % kWidth << ", " << i / kWidth << " decoded as RGBA "
                               << int(got.r) << " " << int(got.g) << " " << int(got.b) << " " << int(got.a)
                               << " instead of " << int(want.r) << " " << int(want.g) << " "
                               << int(want.b) << " " << int(want.a);
    }
  }
}

// Has no palette or transparency, so the image data chunk directly follows the header. The byte
// offsets in the tests below depend on that.
std::vector<uint8_t> SmallRgbaPng() {
  return Encode(MakePicture(PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false));
}

// The file with the header's width and height replaced, its checksum made good.
std::vector<uint8_t> WithClaimedSize(std::vector<uint8_t> file, uint32_t width, uint32_t height) {
  // Width is at bytes 16 to 19 and height at 20 to 23, high byte first: 16000 is written as 00 00
  // 3e 80.
  for (int i = 0; i < 4; ++i) {
    file[16 + i] = static_cast<uint8_t>(width >> (24 - 8 * i));
    file[20 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
  }
  // The checksum covers the 4 type bytes from 12 and the 13 header bytes after them, and is itself
  // stored at 29 to 32. Without the new value the file would be refused for its checksum, not its
  // size.
  const uLong crc = crc32(crc32(0, nullptr, 0), file.data() + 12, 17);  // chunk type and data
  for (int i = 0; i < 4; ++i) file[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  return file;
}

void ExpectRejected(const std::vector<uint8_t>& file, const std::string& what) {
  RgbaImage image;
  image.width = 3;  // a failed decode must leave the image empty, not half filled
  image.pixels.assign(12, 1);
  EXPECT_FALSE(DecodePng(file.data(), file.size(), image)) << what << " was decoded";
  EXPECT_EQ(image.width, 0) << what;
  EXPECT_EQ(image.height, 0) << what;
  EXPECT_TRUE(image.pixels.empty()) << what;
}

TEST(PngDecoder, EveryTruncationOfAFileFailsSafely) {
  const std::vector<uint8_t> file = SmallRgbaPng();
  // Length 0 passes an empty vector, whose data() may be null. The longest cut loses just the
  // final checksum byte, after all the pixels, so a decoder must read to the end of the file
  // before it reports success.
  for (size_t length = 0; length < file.size(); ++length) {
    ExpectRejected(std::vector<uint8_t>(file.begin(), file.begin() + length),
                   "a PNG cut to " + std::to_string(length) + " of " + std::to_string(file.size()) +
                       " bytes");
  }
}

TEST(PngDecoder, CorruptDataFailsSafely) {
  const std::vector<uint8_t> good = SmallRgbaPng();
  // Byte 33 on is the first chunk after the header: the image data.
  std::vector<uint8_t> badData = good;
  // Bytes 33 to 40 are the chunk's length and type, and the last 16 are its checksum and the
  // 12-byte end chunk. The loop changes only the compressed data between them.
  for (size_t i = 41; i < badData.size() - 16; ++i) badData[i] ^= 0x5a;
  std::vector<uint8_t> badHeaderCrc = good;
  badHeaderCrc[29] ^= 0xff;
  // Headers with a valid checksum that claim more pixels than the decoder takes.
  const std::vector<uint8_t> hugeHeader = WithClaimedSize(good, 100000, 100000);
  // That is 256 million pixels, or 1,024,000,000 bytes as RGBA.
  const std::vector<uint8_t> largeHeader = WithClaimedSize(good, 16000, 16000);  // each side allowed
  // Longer than the 8-byte signature, so it must be refused for its content and not its length.
  std::vector<uint8_t> notPng(200, 0x42);
  std::vector<uint8_t> badSignature = good;
  badSignature[1] = 'Q';

  ExpectRejected(badData, "a PNG with scrambled image data");
  ExpectRejected(badHeaderCrc, "a PNG whose header checksum is wrong");
  ExpectRejected(hugeHeader, "a PNG claiming 100000 x 100000 pixels");
  ExpectRejected(largeHeader, "a PNG claiming 16000 x 16000 pixels");
  ExpectRejected(notPng, "data that is no PNG");
  ExpectRejected(badSignature, "a PNG with a broken signature");

  RgbaImage image;
  // The nonzero size matters: the decoder has to check the pointer itself.
  EXPECT_FALSE(DecodePng(nullptr, 100, image)) << "a null buffer was decoded";
}

}  // namespace
