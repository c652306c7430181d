// Linux: the images are a table that the build compiles into the same library
// (see cmake/EmbedImages.cmake). The reference is weak and hidden, so a binary
// without images links and finds none, and each plug-in library finds its own
// table even when several are loaded into one process.
#include "platform/graphics/embedded_images.h"
#include "platform/graphics/image_resources.h"

extern const EmbeddedImageTable ostrelEmbeddedImages __attribute__((weak, visibility("hidden")));

bool FindImageResource(void*, int number, const uint8_t*& data, size_t& size) {
  const EmbeddedImageTable* table = &ostrelEmbeddedImages;
  if (table == nullptr) {
    return false;
  }
  for (int i = 0; i < table->count; ++i) {
    if (table->images[i].number == number) {
      data = table->images[i].data;
      size = table->images[i].size;
      return true;
    }
  }
  return false;
}
