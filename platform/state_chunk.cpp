// Writing and defensive reading of the program and bank state chunks.
#include "platform/state_chunk.h"

#include <cmath>
#include <cstring>

namespace state_chunk {
namespace {

constexpr uint8_t kMagic[4] = {'t', 'f', 'f', 'p'};
constexpr uint32_t kVersion = 0x10000;

// Least significant byte first whatever the machine's byte order: kVersion goes out as 00 00 01
// 00.
void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// Stores the bit pattern itself, so a finite value reads back exactly.
void PutDouble(std::vector<uint8_t>& out, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  for (int shift = 0; shift < 64; shift += 8) out.push_back(static_cast<uint8_t>(bits >> shift));
}

void PutHeader(std::vector<uint8_t>& out) {
  // assign drops whatever out held, so both writers start a fresh chunk.
  out.assign(kMagic, kMagic + 4);
  PutU32(out, kVersion);
}

// Bounds-checked little-endian reading over one chunk.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // Each read checks this before it advances, so position_ never passes size_ and the subtraction
  // cannot wrap.
  size_t Remaining() const { return size_ - position_; }
  bool U8(uint8_t& value) {
    if (Remaining() < 1) return false;
    value = data_[position_++];
    return true;
  }
  bool U32(uint32_t& value) {
    if (Remaining() < 4) return false;
    value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(data_[position_++]) << (8 * i);
    return true;
  }
  // An infinity or NaN still consumes its eight bytes and overwrites value, so callers give up the
  // whole read on false.
  bool FiniteDouble(double& value) {
    if (Remaining() < 8) return false;
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(data_[position_++]) << (8 * i);
    std::memcpy(&value, &bits, sizeof(value));
    return std::isfinite(value);
  }
  bool Bytes(size_t count, std::string& text) {
    // Comparing with what remains, instead of adding count to the position, keeps a huge stored
    // length from overflowing.
    if (Remaining() < count) return false;
    const char* begin = reinterpret_cast<const char*>(data_ + position_);
    text.assign(begin, strnlen(begin, count));  // a name ends at its first zero byte
    // Skips the full stored length even if the name ended earlier, so that the next field is read
    // from its right place.
    position_ += count;
    return true;
  }
  // Has to be the first read, since it compares the start of the data and sets the position
  // itself.
  bool Header() {
    if (Remaining() < 4 || std::memcmp(data_, kMagic, 4) != 0) return false;
    position_ = 4;
    uint32_t version = 0;
    return U32(version) && version == kVersion;
  }
  bool Doubles(size_t count, std::vector<double>& values) {
    values.resize(count);
    for (double& value : values) {
      if (!FiniteDouble(value)) return false;
    }
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

}  // namespace

// No count is stored, so the reader must know it: three values make 8 header bytes plus 24, 32 in
// all.
void WriteProgram(const std::vector<double>& values, std::vector<uint8_t>& out) {
  PutHeader(out);
  for (double value : values) PutDouble(out, value);
}

void WriteBank(const std::vector<PluginPreset>& presets, std::vector<uint8_t>& out) {
  PutHeader(out);
  for (const PluginPreset& preset : presets) {
    PutU32(out, static_cast<uint32_t>(preset.name.size()));
    out.insert(out.end(), preset.name.begin(), preset.name.end());
    out.push_back(preset.initialized ? 1 : 0);
    // An uninitialized slot ends after its flag. An initialized one named "Lead" with two values
    // takes 4 + 4 + 1 + 16 = 25 bytes.
    if (preset.initialized) {
      for (double value : preset.values) PutDouble(out, value);
    }
  }
}

bool ReadProgram(const uint8_t* data, size_t size, size_t paramCount, std::vector<double>& values) {
  if (!data) return false;
  Reader reader(data, size);
  std::vector<double> read;
  // Bytes left over are refused too, so a chunk written for another parameter count does not load.
  if (!reader.Header() || !reader.Doubles(paramCount, read) || reader.Remaining() != 0) {
    return false;
  }
  values.swap(read);
  return true;
}

bool ReadBank(const uint8_t* data, size_t size, size_t presetCount, size_t paramCount,
              std::vector<PluginPreset>& presets) {
  if (!data) return false;
  Reader reader(data, size);
  if (!reader.Header()) return false;
  std::vector<PluginPreset> read(presetCount);
  for (PluginPreset& preset : read) {
    uint32_t nameLength = 0;
    uint8_t stored = 0;
    // The reads follow the field order of WriteBank, and the first failure stops the rest.
    if (!reader.U32(nameLength) || !reader.Bytes(nameLength, preset.name) || !reader.U8(stored) ||
        stored > 1) {
      return false;
    }
    preset.initialized = stored == 1;
    if (preset.initialized && !reader.Doubles(paramCount, preset.values)) return false;
  }
  if (reader.Remaining() != 0) return false;
  // presets changes only after the whole bank has been read, so a refused chunk leaves it as it
  // was.
  presets.swap(read);
  return true;
}

}  // namespace state_chunk
