// What a plug-in tells the platform about itself, once, at construction: the
// identity a host reads and the shape of the instance.
#pragma once

#include <cstdint>

// One channel configuration the plug-in accepts: inputs and outputs.
struct ChannelConfiguration {
  int inputs;
  int outputs;
};

struct PluginDescriptor {
  // As hosts list it: the effect's name, a product name (may be empty) and
  // the vendor.
  const char* effectName = "";
  const char* productName = "";
  const char* vendor = "";
  // 0xMMMMmmrr: major, minor, revision.
  int version = 0;
  // The four-character code by which hosts tell plug-ins apart, and the
  // maker's code, which stays with the instance and no host call reports.
  int32_t uniqueId = 0;
  int32_t makerId = 0;

  int paramCount = 0;
  int presetCount = 1;

  // Every configuration the plug-in accepts; the effect record announces the
  // largest counts, and a configuration of one input and one output makes
  // the plug-in mono-capable.
  const ChannelConfiguration* channels = nullptr;
  int channelCount = 0;

  // Frames of delay the plug-in adds.
  int latency = 0;

  bool receivesMidi = false;
  // Whether the host is told to store the state as one chunk.
  bool announcesStateChunks = false;
  bool isInstrument = false;
};
