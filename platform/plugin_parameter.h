// One plug-in parameter: its definition (name, range, step, unit label), its
// real value and the host's normalized 0..1 view of it.
//
// Thread rule: after construction every method is called with the owning
// instance's mutex held; during construction no lock is needed.
#pragma once

#include <string>

class PluginParameter {
 public:
  // Construction thread. A continuous parameter; the value becomes the default.
  void DefineDouble(const char* name, double defaultValue, double minValue, double maxValue,
                    double step, const char* label);
  // Construction thread. An integer parameter, step 1; the value becomes the default.
  void DefineInteger(const char* name, int defaultValue, int minValue, int maxValue,
                     const char* label);

  // Instance mutex held. The real value in the units of the range.
  double Value() const { return value_; }
  // Instance mutex held. Conformed to the parameter (see Conform); a value that
  // is not finite is ignored.
  void SetValue(double value);

  // Instance mutex held. From the host's view: clamped to 0..1, mapped linearly
  // onto the range, integer parameters rounded to whole steps; NaN is ignored.
  void SetNormalized(double normalized);
  // Instance mutex held. The current value in the host's 0..1 view.
  double ToNormalized() const { return ToNormalized(value_); }
  // Any thread. The real value that a normalized value maps to.
  double FromNormalized(double normalized) const;
  // Any thread. The normalized position of a real value, clamped to 0..1.
  double ToNormalized(double value) const;
  // Any thread. The value clamped to the range (not rounded).
  double Constrain(double value) const;
  // Any thread. The value clamped to the range and, for an integer parameter,
  // rounded to the nearest whole step, halves up: what the parameter holds,
  // whether the value comes from the host's 0..1 view, from text or from a
  // stored state, so that its display, its editor control and the sound agree.
  double Conform(double value) const;

  // Any thread, fixed after the definition.
  double DefaultValue() const { return default_; }
  double MinValue() const { return min_; }
  double MaxValue() const { return max_; }
  double Step() const { return step_; }
  bool IsInteger() const { return integer_; }
  const char* Name() const { return name_.c_str(); }
  const char* Label() const { return label_.c_str(); }
  // Any thread. Decimals shown: as many as the step has, none for integers.
  int DisplayDecimals() const { return decimals_; }

  // Instance mutex held. The value as the host shows it, always terminated
  // within size bytes (nothing is written when size is below 1).
  void GetDisplayText(char* buffer, int size) const;
  // Instance mutex held. Parses a decimal number (surrounding blanks allowed)
  // and sets the value conformed to the parameter: continuous parameters take
  // it unrounded, integer ones to the nearest whole step. False, with the
  // value unchanged, for text that is not a finite number.
  bool SetFromText(const char* text);

 private:
  std::string name_;
  std::string label_;
  double value_ = 0.0;
  double default_ = 0.0;
  double min_ = 0.0;
  double max_ = 1.0;
  double step_ = 0.001;
  int decimals_ = 3;
  bool integer_ = false;
};
