// Names each type of a typed suite by its kName, so that a failure reads
// "PluginClass/Tolvane.Name" rather than "PluginClass/1.Name".
#pragma once

#include <string>

struct NamedByKName {
  template <typename T>
  static std::string GetName(int) {
    return T::kName;
  }
};
