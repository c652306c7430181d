// Two libraries in one process, each with its own image under the same
// number, as Varnok and Tolvane both number their panel 100.
#include <gtest/gtest.h>

#include "tests/graphics/image_module.h"
#include "platform/graphics/image_cache.h"

namespace {

using ImageHeight = int (*)(int);

ImageHeight OpenHeightFunction(const char* path) {
  void* module = OpenModule(path);
  if (module == nullptr) return nullptr;
  return reinterpret_cast<ImageHeight>(ModuleFunction(module, "ImageModuleImageHeight"));
}

TEST(ImageModules, EachLibraryLoadsItsOwnImages) {
  ImageHeight first = OpenHeightFunction(IMAGE_MODULE_A);
  ImageHeight second = OpenHeightFunction(IMAGE_MODULE_B);
  ASSERT_NE(first, nullptr) << "could not open " << IMAGE_MODULE_A;
  ASSERT_NE(second, nullptr) << "could not open " << IMAGE_MODULE_B;
  // Library A holds the push-button strip (36 high), library B the red light (32 high).
  EXPECT_EQ(first(100), 36) << "library A did not load its own image 100";
  EXPECT_EQ(second(100), 32) << "library B was given library A's image 100";
  EXPECT_EQ(first(101), -1) << "library A found an image it does not carry";
  // The program itself carries no images.
  EXPECT_EQ(LoadImageResource(nullptr, 100, "resources/img/image.png"), nullptr)
      << "the program found a library's image among its own";
}

}  // namespace
