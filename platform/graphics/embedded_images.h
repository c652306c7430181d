// The table of images that cmake/EmbedImages.cmake generates for a binary on
// systems without resource sections.
#pragma once

#include <cstddef>
#include <cstdint>

struct EmbeddedImage {
  int number;
  const uint8_t* data;
  size_t size;
};

struct EmbeddedImageTable {
  const EmbeddedImage* images;
  int count;
};
