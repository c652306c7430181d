// The cache as the editor uses it, through the images embedded in this test
// program the way a plug-in embeds its own (see CMakeLists.txt for the numbers).
#include "platform/graphics/image_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Exercises LoadImageResource by resource number and file name, with a null module handle. The
// table describes the images as vertical strips of equal frames, and the first two tests walk it
// to check sizes, caching and alpha. The later tests cover refused names, failed loads and
// simultaneous loads. The cache and its decode counter outlive a single test, so decodes are
// measured as a difference from a count taken just before the loads.
struct EmbeddedCase {
  int number;
  const char* file;
  int width;
  int height;
  int frames;
  int frameHeight;
};

// Varnok's images: the frame sizes and counts its editor layout relies on.
const EmbeddedCase kVarnokImages[] = {
    {100, "resources/img/background.png", 800, 312, 1, 312},
    {101, "resources/img/knob.png", 62, 62 * 151, 151, 62},
    {102, "resources/img/switch.png", 15, 36, 2, 18},
    {103, "resources/img/channelled.png", 16, 124, 2, 62},
    {104, "resources/img/modeled.png", 16, 64, 2, 32},
    {105, "resources/img/redled.png", 16, 32, 2, 16},
    {106, "resources/img/greenredled.png", 16, 64, 2, 32},
};

TEST(ImageCache, VarnokImagesLoadWithTheirFrameSizes) {
  for (const EmbeddedCase& c : kVarnokImages) {
    SCOPED_TRACE(c.file);
    const RgbaImage* image = LoadImageResource(nullptr, c.number, c.file);
    ASSERT_NE(image, nullptr) << "image " << c.number << " did not load from the embedded resources";
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
    // The remainder is checked separately because the division below drops leftover rows: a switch
    // strip 37 high would still give 37 / 2 = 18.
    EXPECT_EQ(image->height % c.frames, 0) << "the strip does not divide into whole frames";
    EXPECT_EQ(image->height / c.frames, c.frameHeight);
    EXPECT_EQ(image->pixels.size(), size_t(c.width) * c.height * 4);
    // Compares addresses, not contents, so an equal but separately decoded copy fails.
    EXPECT_EQ(LoadImageResource(nullptr, c.number, c.file), image)
        << "a second load returned another copy instead of the cached image";
  }
}

// Every control image is blended over the panel: its corners must be clear,
// and the panel itself must be opaque everywhere.
TEST(ImageCache, ControlImagesHaveTransparentSurroundings) {
  for (const EmbeddedCase& c : kVarnokImages) {
    SCOPED_TRACE(c.file);
    const RgbaImage* image = LoadImageResource(nullptr, c.number, c.file);
    ASSERT_NE(image, nullptr);
    // Alpha is the last of a pixel's four bytes. In the 15 by 36 switch strip, pixel (14, 35)
    // gives (35 * 15 + 14) * 4 + 3 = 2159, the final byte of 2160.
    auto alpha = [&](int x, int y) { return image->pixels[(size_t(y) * image->width + x) * 4 + 3]; };
    if (c.number == 100) {
      // ASSERT leaves the whole test at the first pixel that is not opaque, instead of reporting
      // up to 800 * 312 failures.
      for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) ASSERT_EQ(alpha(x, y), 255) << "the panel is not opaque at " << x << ", " << y;
      continue;
    }
    for (int frame = 0; frame < c.frames; ++frame) {
      // Frames are stacked downwards, so frame 1 of the switch covers rows 18 to 35.
      const int top = frame * c.frameHeight;
      const int right = c.width - 1;
      const int bottom = top + c.frameHeight - 1;
      EXPECT_EQ(alpha(0, top), 0) << "frame " << frame << " covers its top left corner";
      EXPECT_EQ(alpha(right, top), 0) << "frame " << frame << " covers its top right corner";
      EXPECT_EQ(alpha(0, bottom), 0) << "frame " << frame << " covers its bottom left corner";
      EXPECT_EQ(alpha(right, bottom), 0) << "frame " << frame << " covers its bottom right corner";
    }
  }
}

// Number 105 is a resource that loads, so only the name decides the result. The match ignores
// case, needs nothing before the extension, and looks at the end of the whole string, so a folder
// called folder.png does not count.
TEST(ImageCache, OnlyFileNamesEndingInPngAreLoaded) {
  struct Case {
    const char* fileName;
    bool loads;
  };
  const Case cases[] = {
      {"resources/img/redled.png", true},
      {"RESOURCES/IMG/REDLED.PNG", true},
      {"redled.Png", true},
      {".png", true},
      {"redled.png.bak", false},
      {"redled.bmp", false},
      {"redled.pn", false},
      {"redled.pngx", false},
      {"redled.", false},
      {"redled", false},
      {"folder.png/redled", false},
      {"", false},
      {nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName ? c.fileName : "(null)");
    const RgbaImage* image = LoadImageResource(nullptr, 105, c.fileName);
    EXPECT_EQ(image != nullptr, c.loads) << (c.loads ? "a PNG file name was refused"
                                                     : "a file name without the png extension loaded");
  }
}

TEST(ImageCache, RefusedFileNameDecodesNothing) {
  const int before = ImageDecodeCount();
  EXPECT_EQ(LoadImageResource(nullptr, 104, "resources/img/modeled.gif"), nullptr);
  EXPECT_EQ(ImageDecodeCount(), before) << "an image was decoded for a file name that is not a PNG";
}

TEST(ImageCache, MissingAndDamagedImagesGiveNullOnce) {
  struct Case {
    int number;
    const char* what;
    int decodes;  // a missing resource is never decoded
  };
  const Case cases[] = {
      {150, "a number with no resource", 0},
      {-1, "a negative number", 0},
      {70000, "a number beyond the resource range", 0},
      {200, "a truncated PNG", 1},
      {201, "a PNG with garbage image data", 1},
      {202, "text with a .png name", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken afresh for each case, so earlier cases do not add to the difference.
    const int before = ImageDecodeCount();
    EXPECT_EQ(LoadImageResource(nullptr, c.number, "resources/img/broken.png"), nullptr);
    // The repeat must be answered from the remembered failure. For 200 the first load adds one
    // decode and this one none; a load of 200 earlier in the process would make the difference 0.
    EXPECT_EQ(LoadImageResource(nullptr, c.number, "resources/img/broken.png"), nullptr);
    EXPECT_EQ(ImageDecodeCount() - before, c.decodes)
        << "the cache did not remember the failure and decoded again";
  }
}

// Two plug-in instances created on two threads at once: the image is decoded
// once and both get the same copy.
TEST(ImageCache, ConcurrentLoadsDecodeOnce) {
  constexpr int kThreads = 8;
  const int before = ImageDecodeCount();
  // Holds the threads back until all are started, so that their loads overlap.
  std::atomic<bool> go{false};
  std::vector<const RgbaImage*> results(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // The index is captured by value because the loop changes it while threads run; the rest is
    // captured by reference and outlives them through the joins.
    threads.emplace_back([&, i] {
      while (!go.load()) std::this_thread::yield();
      // Each thread writes only its own element of a vector sized beforehand, so no lock is
      // needed.
      results[i] = LoadImageResource(nullptr, 300, "resources/img/switch.png");
    });
  }
  go.store(true);
  // Joining first makes the results and the decode count final before they are read.
  for (std::thread& t : threads) t.join();
  // Needs a number that nothing loaded earlier, or the difference would be 0.
  EXPECT_EQ(ImageDecodeCount() - before, 1) << "concurrent loads decoded the same image more than once";
  // Without this, eight null results would pass as equal.
  ASSERT_NE(results[0], nullptr);
  for (int i = 1; i < kThreads; ++i) {
    EXPECT_EQ(results[i], results[0]) << "thread " << i << " got a different copy of the image";
  }
}

}  // namespace
