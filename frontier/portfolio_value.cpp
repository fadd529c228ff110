/*
 * Values one portfolio's return and risk, casting each running sum back to float, so reordering
 * the additions can change the last digits.
 */
#include "frontier/portfolio_value.h"

#include <cmath>

namespace frontier {

float PortfolioReturn(const float weights[7], const double returns[7]) {
  float sum = 0.0f;
  for (int i = 0; i < 7; ++i) sum = static_cast<float>(sum + static_cast<double>(weights[i]) * returns[i]);
  return sum;
}

float PortfolioRisk(const float weights[7], const double std_devs_percent[7], const double correlations[49]) {
  float s[7];
  for (int i = 0; i < 7; ++i) s[i] = static_cast<float>(std_devs_percent[i] / 100.0);
  float v = 0.0f;
  for (int i = 0; i < 7; ++i) {
    const double sw = static_cast<double>(s[i]) * weights[i];
    v = static_cast<float>(v + sw * sw);
  }
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 7; ++j) {
      // The loop above has already added this class's own variance.
      if (j == i) continue;
      v = static_cast<float>(v + static_cast<double>(s[j]) * s[i] * weights[j] * weights[i] *
                                     correlations[i * 7 + j]);
    }
  // Rounding can leave v slightly below zero when holdings offset each other, and sqrt would then
  // give NaN.
  const float r = v > 0.0f ? std::sqrt(v) : 0.0f;
  return static_cast<float>(static_cast<double>(r) * 100.0);
}

}  // namespace frontier
