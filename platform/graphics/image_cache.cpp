// The process-wide cache of decoded editor images, keyed by resource number.
#include "platform/graphics/image_cache.h"

#include <atomic>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/graphics/image_resources.h"
#include "platform/graphics/png_decoder.h"

namespace {

struct ImageCache {
  std::mutex lock;
  // A null entry records an image that is missing or did not decode.
  std::map<int, std::unique_ptr<RgbaImage>> images;
  std::atomic<int> decodes{0};
};

ImageCache& Cache() {
  static ImageCache cache;
  return cache;
}

bool HasPngExtension(const char* fileName) {
  if (fileName == nullptr) {
    return false;
  }
  const char* point = std::strrchr(fileName, '.');
  if (point == nullptr) {
    return false;
  }
  const char* extension = point + 1;
  static const char kPng[] = "png";
  for (int i = 0; i < 3; ++i) {
    if (std::tolower(static_cast<unsigned char>(extension[i])) != kPng[i]) {
      return false;
    }
  }
  return extension[3] == '\0';
}

}  // namespace

const RgbaImage* LoadImageResource(void* moduleHandle, int number, const char* sourceFileName) {
  if (!HasPngExtension(sourceFileName)) {
    return nullptr;
  }
  ImageCache& cache = Cache();
  // Decoding runs under the lock: a second instance created at the same time
  // waits for the first decode instead of repeating it.
  std::lock_guard<std::mutex> guard(cache.lock);
  auto found = cache.images.find(number);
  if (found != cache.images.end()) {
    return found->second.get();
  }
  std::unique_ptr<RgbaImage> image;
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (FindImageResource(moduleHandle, number, data, size)) {
    cache.decodes.fetch_add(1);
    image = std::make_unique<RgbaImage>();
    if (!DecodePng(data, size, *image)) {
      image.reset();
    }
  }
  return cache.images.emplace(number, std::move(image)).first->second.get();
}

int ImageDecodeCount() { return Cache().decodes.load(); }
