// A stand-in for a plug-in library: it embeds its own images and loads them
// through its own module handle, as a plug-in's editor does.
#include "tests/graphics/image_module.h"

#include "platform/graphics/image_cache.h"

extern "C" IMAGE_MODULE_EXPORT int ImageModuleImageHeight(int number) {
  const RgbaImage* image = LoadImageResource(OwnModuleHandle(), number, "resources/img/image.png");
  return image != nullptr ? image->height : -1;
}
