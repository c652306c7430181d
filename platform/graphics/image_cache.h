// The process-wide cache of decoded editor images.
#pragma once

#include "platform/graphics/rgba_image.h"

// Any thread, no lock held by the caller (the cache has its own). Returns the
// decoded image of the module's "PNG" resource `number`, decoding it on the
// first call for that number and returning the same image on every later call,
// from any instance. Null if the extension of sourceFileName (the text after its
// last point) is not "png" in any case, if the resource is missing, or if it
// does not decode; a failure is remembered too, so nothing is decoded twice.
// Images stay until the library is unloaded.
const RgbaImage* LoadImageResource(void* moduleHandle, int number, const char* sourceFileName);

// Any thread. Number of decodes the cache has run in this process (successful
// or not), for tests and diagnostics.
int ImageDecodeCount();
