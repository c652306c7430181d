// Comparing a computed value with a figure written to a given number of digits.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace ampdsp_test {

// True when actual rounds to the written figure: it lies within half a unit of
// the figure's last written digit ("1.765021725e-05" allows 5e-15).
inline ::testing::AssertionResult MatchesFigure(double actual, const char* figure) {
  const double expected = std::strtod(figure, nullptr);
  const char* point = std::strchr(figure, '.');
  const char* exponent = std::strpbrk(figure, "eE");
  int decimals = 0;
  if (point != nullptr) {
    const char* end = exponent != nullptr ? exponent : figure + std::strlen(figure);
    decimals = static_cast<int>(end - point - 1);
  }
  const int scale = exponent != nullptr ? std::atoi(exponent + 1) : 0;
  const double tolerance = 0.5 * std::pow(10.0, scale - decimals);
  if (std::fabs(actual - expected) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "got " << ::testing::PrintToString(actual) << ", expected "
                                       << figure << " (to within " << tolerance << ")";
}

}  // namespace ampdsp_test
