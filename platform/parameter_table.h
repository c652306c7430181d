// A plug-in's parameters as one table of definitions in index order, the way
// both plug-in classes define theirs: continuous parameters step by 0.001,
// switches are integer parameters, and no parameter has a unit label.
#pragma once

#include "platform/iplug_base.h"

struct ParameterDefinition {
  const char* name;
  bool isInteger;
  double defaultValue;
  double minValue;
  double maxValue;
};

inline constexpr double kContinuousParameterStep = 0.001;

// Construction thread, no lock. Defines parameter i from table[i] for every
// entry; each definition sets the parameter's value to its default.
template <int N>
void DefineParameters(IPlugBase& plug, const ParameterDefinition (&table)[N]) {
  for (int i = 0; i < N; ++i) {
    const ParameterDefinition& d = table[i];
    if (d.isInteger) {
      plug.GetParam(i)->DefineInteger(d.name, static_cast<int>(d.defaultValue),
                                      static_cast<int>(d.minValue),
                                      static_cast<int>(d.maxValue), "");
    } else {
      plug.GetParam(i)->DefineDouble(d.name, d.defaultValue, d.minValue, d.maxValue,
                                     kContinuousParameterStep, "");
    }
  }
}
