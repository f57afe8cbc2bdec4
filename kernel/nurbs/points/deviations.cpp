/*
 * Measures how well projected points fit, and filters or ranks them by deviation. A selection is a
 * list of indices into a point list, so sorting or dropping points rewrites the indices and leaves
 * the points themselves alone. The quantile filter and the share functions all rank through
 * `bestFirst`. `dist2` is only read here, so the projection has to come first.
 */
#include "kernel/nurbs/points/deviations.h"

#include <ostream>

#include "kernel/base/log.h"
#include "kernel/base/sorting.h"

namespace {

Vector deviationsOf(const CDataPointSubset& points) {
  Vector deviations(points.count());
  for (int i = 0; i < points.count(); ++i) deviations[i] = std::sqrt(points[i].dist2);
  return deviations;
}

ValueStatistics summaryOf(const Vector& values) {
  ValueStatistics summary;
  for (const double value : values) summary.add(value);
  return summary;
}

CDataPointSubset bestFirst(const CDataPointSubset& points) {
  CDataPointSubset sorted;
  sorted.list = points.list;
  // The sort yields positions within the selection, which must be mapped through `indices` to
  // reach the list.
  for (const int i : sortIndicesByValue(deviationsOf(points))) sorted.append(points.indices[i]);
  return sorted;
}

int countOfShare(const CDataPointSubset& points, double share) {
  return static_cast<int>(std::ceil(std::min(1.0, std::abs(share)) * points.count()));
}

// The limit itself is kept, or a perfect fit would lose every point.
void dropBeyond(CDataPointSubset& points, double limit) {
  // The negated comparison also drops a point whose deviation is NaN.
  std::erase_if(points.indices,
                [&](int index) { return !(std::sqrt((*points.list)[index].dist2) <= limit); });
}

void dropWorst(CDataPointSubset& points, double percent) {
  // The caller's selection itself is reordered, so the cut below only has to shorten it.
  points = bestFirst(points);
  const int kept = quantileRank(points.count(), std::clamp(1 - percent / 100, 0.0, 1.0));
  // Must come before the resize: `points[kept]` is the best of the points about to be dropped.
  logfile::diagnostics() << "qVal=" << std::sqrt(points[kept].dist2) << " qindex=" << kept << '\n';
  points.indices.resize(kept);
}

}  // namespace

ValueStatistics fitStatistics(CDataPointSubset& points, std::ostream* out, std::string_view prefix,
                              double filterValue, OutlierFilter filter) {
  const auto report = [&] {
    const Vector deviations = deviationsOf(points);
    if (out) printDeviationHistogram(deviations, 10, 0.2, *out, prefix);
    return summaryOf(deviations);
  };
  const ValueStatistics all = report();
  if (filter == kSigmaFilter && points.count() > 1) {
    // Nine deviations of 0 and one of 10 have a root mean square of 3.16, so the default limit is
    // 7.9 and the 10 goes. No deviation exceeds the root mean square by more than the root of the
    // count, so the default factor drops nothing from six points or fewer.
    dropBeyond(points, (filterValue > 0 ? filterValue : 2.5) * all.rms());
  } else if (filter == kQuantileFilter && filterValue != 0 && !points.empty()) {
    dropWorst(points, filterValue);
  } else {
    return all;
  }
  return report();
}

void printDeviationHistogram(const Vector& deviations, int bins, double classWidth,
                             std::ostream& out, std::string_view prefix) {
  if (deviations.empty()) return;
  const ValueStatistics summary = summaryOf(deviations);
  const std::array bounds{classWidth, 2 * classWidth, 3 * classWidth, 5 * classWidth};
  std::vector<int> counters(bins + 1);
  std::array<int, bounds.size() + 1> classes{};
  double squares = 0;
  for (const double value : deviations) {
    const double share = (value - summary.minimum) / (summary.maximum - summary.minimum);
    // With 10 bins from 0 to 2, the value 0.5 counts in bin 2 and the maximum in the extra bin 10.
    // If all values are equal the share is 0/0, and the failed comparison puts them in bin 0.
    ++counters[share > 0 ? static_cast<int>(std::min(share, 1.0) * bins) : 0];
    // A value on a bound belongs to the class below it: for a width of 0.2, 0.2 falls in class 0
    // and 0.5 in class 2.
    ++classes[std::ranges::lower_bound(bounds, value) - bounds.begin()];
    squares += (value - summary.mean()) * (value - summary.mean());
  }

  out << prefix << " mean-error=" << summary.mean()
      << " sigma=" << std::sqrt(squares / summary.count) << '\n';
  out << prefix << " Histo(" << summary.count << ")=[" << summary.minimum << ',' << summary.maximum
      << "]=[";
  for (int i = 0; i <= bins; ++i) out << counters[i] << (i < bins ? "," : "]\n");
  for (std::size_t i = 0; i < bounds.size(); ++i) {
    out << prefix << " [" << (i > 0 ? bounds[i - 1] : 0) << '-' << bounds[i] << "]:" << classes[i]
        << '\n';
  }
  out << prefix << " [" << bounds.back() << "-infty]:" << classes.back() << '\n';
}

CDataPointSubset bestShareSubset(const CDataPointSubset& points, double share) {
  CDataPointSubset chosen = bestFirst(points);
  if (share < 0) std::ranges::reverse(chosen.indices);
  // Rounding up turns a share of 0.25 of 10 points into 3.
  chosen.indices.resize(countOfShare(points, share));
  return chosen;
}

double deviationQuantile(const CDataPointSubset& points, double share) {
  if (points.empty()) return -1;
  // A share of 1 gives a rank equal to the count, one past the end, hence the cap.
  const int rank = std::min(countOfShare(points, share), points.count() - 1);
  return std::sqrt(bestFirst(points)[rank].dist2);
}
