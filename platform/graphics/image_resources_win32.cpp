// Windows: the images are resources of type "PNG", numbered, in the module's
// resource section (a resource script from cmake/EmbedImages.cmake).
#include "platform/graphics/image_resources.h"

#include <windows.h>

bool FindImageResource(void* moduleHandle, int number, const uint8_t*& data, size_t& size) {
  if (number < 0 || number > 0xffff) {
    return false;
  }
  HMODULE module = static_cast<HMODULE>(moduleHandle);
  HRSRC info = FindResourceA(module, MAKEINTRESOURCEA(number), "PNG");
  if (info == nullptr) {
    return false;
  }
  HGLOBAL loaded = LoadResource(module, info);
  DWORD length = SizeofResource(module, info);
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (bytes == nullptr || length == 0) {
    return false;
  }
  data = static_cast<const uint8_t*>(bytes);
  size = length;
  return true;
}
