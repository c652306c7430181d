// The stored-state chunks a host may ask for: a program chunk (the current
// parameter values) and a bank chunk (every program's name and values).
//
// Layout, all numbers little-endian: "tffp", a 32-bit 0x10000; then for a
// program chunk each parameter's real value as an 8-byte double in index
// order; for a bank chunk, per program, its name as a 32-bit byte count and
// the bytes, one byte 1 (stored) or 0, and, if stored, its doubles.
//
// Thread rule: plain functions on the caller's data; the instance calls them
// with its mutex held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PluginPreset {
  std::string name;
  bool initialized = false;
  std::vector<double> values;  // one per parameter once initialized
};

namespace state_chunk {

// Replaces out with the program chunk of these values.
void WriteProgram(const std::vector<double>& values, std::vector<uint8_t>& out);
// Replaces out with the bank chunk of these presets.
void WriteBank(const std::vector<PluginPreset>& presets, std::vector<uint8_t>& out);

// Reads a program chunk of exactly paramCount values. False, with values
// untouched, for a chunk that is short, long, of another magic or version,
// or holds a value that is not finite.
bool ReadProgram(const uint8_t* data, size_t size, size_t paramCount, std::vector<double>& values);
// Reads a bank chunk of exactly presetCount programs of paramCount values.
// False, with presets untouched, on any of the faults above or a name length
// past the end, or a stored mark other than 0 and 1.
bool ReadBank(const uint8_t* data, size_t size, size_t presetCount, size_t paramCount,
              std::vector<PluginPreset>& presets);

}  // namespace state_chunk
