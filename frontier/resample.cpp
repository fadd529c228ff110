#include "frontier/resample.h"

namespace frontier {

int FindRiskSegment(const FrontierRecord* points, double x, std::int32_t m, std::int32_t* k) {
  for (std::int32_t i = m - 1; i >= 0; --i)
    if (points[i].risk <= x) {
      *k = i;
      return 1;
    }
  *k = 0;
  return 0;
}

void CopyFrontierRecord(FrontierRecord* target, const FrontierRecord& source) { *target = source; }

namespace {

// Weights below the floor are dropped; their total is spread over the
// remaining positive weights in proportion.
void FoldSmallWeights(FrontierRecord* rec) {
  double s = 0.0;
  for (double& w : rec->weights)
    if (w < kWeightFloor) {
      s += w;
      w = 0.0;
    }
  if (s > 0.0)
    for (double& w : rec->weights)
      if (w > 0.0) w = w + s * w / (1.0 - s);
}

}  // namespace

int ResampleFrontier(const FrontierRecord* points, FrontierTable& table, std::int32_t m,
                     std::int32_t* count) {
  if (m < 1) return 0;
  const double span = points[m - 1].risk - points[0].risk;
  const double steps = span * kRiskStepsPerUnit;
  // Compared before the conversion to an integer, which a large or NaN
  // product would make undefined. P = trunc(steps) + 1 must lie in 0..50.
  if (!(steps < frontier_format::kTableRecords) || !(steps > -2.0)) return 0;
  const std::int32_t P = static_cast<std::int32_t>(steps) + 1;

  for (std::int32_t i = 0; i < P; ++i) {
    const double x = i * kRiskStep + points[0].risk;
    std::int32_t k = 0;
    FrontierRecord& rec = table[i];
    if (!FindRiskSegment(points, x, m, &k) || k == m - 1) {
      CopyFrontierRecord(&rec, points[m - 1]);
      continue;
    }
    const FrontierRecord& a = points[k];
    const FrontierRecord& b = points[k + 1];
    if (a.risk == b.risk) {
      CopyFrontierRecord(&rec, a);
      continue;
    }
    const double t = (x - a.risk) / (b.risk - a.risk);
    rec.risk = x;
    rec.expected_return = (1 - t) * a.expected_return + t * b.expected_return;
    for (int j = 0; j < frontier_format::kClasses; ++j)
      rec.weights[j] = a.weights[j] * (1 - t) + b.weights[j] * t;
    FoldSmallWeights(&rec);
  }
  *count = P;
  return 1;
}

}  // namespace frontier
