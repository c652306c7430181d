// One plug-in parameter: ranges, the host's normalized view, display and text.
#include "platform/plugin_parameter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Decimals of a step: the fewest that show it exactly (0.001 -> 3, 0.5 -> 1).
int DecimalsOf(double step) {
  constexpr int kMaxDecimals = 6;
  double scaled = step;
  for (int decimals = 0; decimals < kMaxDecimals; ++decimals) {
    // The tolerance absorbs the rounding error of the repeated multiplication by ten, so a step of
    // 0.001 counts as whole after three passes. A step such as 1/3 never does and gets the cap of
    // six.
    if (std::fabs(scaled - std::round(scaled)) <= 1e-9 * std::max(1.0, std::fabs(scaled))) {
      return decimals;
    }
    scaled *= 10.0;
  }
  return kMaxDecimals;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

void PluginParameter::DefineDouble(const char* name, double defaultValue, double minValue,
                                   double maxValue, double step, const char* label) {
  name_ = name ? name : "";
  label_ = label ? label : "";
  min_ = minValue;
  max_ = maxValue;
  step_ = step;
  integer_ = false;
  // A step of zero or less has no decimals to count, so the display uses three.
  decimals_ = step > 0.0 ? DecimalsOf(step) : 3;
  // The range must be set before this, because Constrain reads min_ and max_.
  default_ = Constrain(defaultValue);
  value_ = default_;
}

void PluginParameter::DefineInteger(const char* name, int defaultValue, int minValue, int maxValue,
                                    const char* label) {
  name_ = name ? name : "";
  label_ = label ? label : "";
  min_ = minValue;
  max_ = maxValue;
  step_ = 1.0;
  integer_ = true;
  decimals_ = 0;
  default_ = Constrain(defaultValue);
  value_ = default_;
}

// NaN passes through both comparisons unchanged, so the setters filter it out first.
double PluginParameter::Constrain(double value) const {
  return std::min(std::max(value, min_), max_);
}

double PluginParameter::Conform(double value) const {
  // Steps are counted from min_, not from zero: in a range of 1 to 5, 2.5 gives floor(1.5 + 0.5) =
  // 2 steps and so 3.
  if (integer_) value = min_ + std::floor((value - min_) / step_ + 0.5) * step_;
  return Constrain(value);
}

void PluginParameter::SetValue(double value) {
  if (std::isfinite(value)) value_ = Conform(value);
}

// An integer parameter ranging from 0 to 4 turns 0.6 into 2.4 and then 2, so ToNormalized reports
// 0.5 afterwards, not the 0.6 that came in.
double PluginParameter::FromNormalized(double normalized) const {
  const double position = std::min(std::max(normalized, 0.0), 1.0);
  return Conform(min_ + position * (max_ - min_));
}

double PluginParameter::ToNormalized(double value) const {
  // A range without width would divide by zero below.
  if (!(max_ > min_)) return 0.0;
  return std::min(std::max((value - min_) / (max_ - min_), 0.0), 1.0);
}

void PluginParameter::SetNormalized(double normalized) {
  // Infinities need no check here, as FromNormalized clamps them to an end of the range.
  if (!std::isnan(normalized)) value_ = FromNormalized(normalized);
}

void PluginParameter::GetDisplayText(char* buffer, int size) const {
  if (!buffer || size < 1) return;
  // Wide enough for any double in fixed notation; adding 0.0 turns -0 into 0.
  char text[400];
  const auto result = std::to_chars(text, text + sizeof(text) - 1, value_ + 0.0,
                                    std::chars_format::fixed, decimals_);
  // A failed conversion counts as empty text, so the buffer still gets its terminator.
  const size_t length = result.ec == std::errc() ? static_cast<size_t>(result.ptr - text) : 0;
  const size_t copied = std::min(length, static_cast<size_t>(size - 1));
  std::memcpy(buffer, text, copied);
  buffer[copied] = '\0';
}

bool PluginParameter::SetFromText(const char* text) {
  if (!text) return false;
  // Host texts are short; bounding the scan keeps an unterminated one from running on.
  constexpr size_t kMaxTextLength = 256;
  const char* begin = text;
  const char* end = text + strnlen(text, kMaxTextLength);
  while (begin < end && IsBlank(*begin)) ++begin;
  while (end > begin && IsBlank(end[-1])) --end;
  // from_chars takes no leading plus sign.
  if (begin < end && *begin == '+') ++begin;
  double value = 0.0;
  const auto result = std::from_chars(begin, end, value);
  // from_chars stops at the first character it cannot use, so the end check rejects "3 dB". It
  // does accept "inf" and "nan", which the finiteness check turns away.
  if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) return false;
  value_ = Conform(value);
  return true;
}
