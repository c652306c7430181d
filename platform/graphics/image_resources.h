// The raw bytes of the PNG images a module carries, found by number.
#pragma once

#include <cstddef>
#include <cstdint>

// Any thread, no lock. Finds the module's resource `number` of type "PNG" and
// gives its bytes, which stay valid while the module is loaded; false if the
// module has no such resource. On Windows `moduleHandle` is the module's
// HINSTANCE (null means the executable); elsewhere the images are a table
// linked into the same binary and `moduleHandle` is not needed.
bool FindImageResource(void* moduleHandle, int number, const uint8_t*& data, size_t& size);
