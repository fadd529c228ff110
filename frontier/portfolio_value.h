// Valuation of one portfolio of the seven classes in single precision, as
// the stored frontiers were valued.
#pragma once

namespace frontier {

// Sum of weight x expected return; each product in double, each partial sum
// rounded to single.
float PortfolioReturn(const float weights[7], const double returns[7]);

// Standard deviation in percent. Every ordered pair of distinct classes adds
// a cross term (so a symmetric correlation counts each pair twice); the
// correlation diagonal is never read. Accumulated in single precision.
float PortfolioRisk(const float weights[7], const double std_devs_percent[7], const double correlations[49]);

}  // namespace frontier
