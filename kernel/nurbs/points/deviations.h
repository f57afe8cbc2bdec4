#pragma once

#include <iosfwd>
#include <string_view>

#include "kernel/base/data_point.h"
#include "kernel/base/statistics.h"

// The deviation of a projected point is the root of its `dist2`.

enum OutlierFilter {
  /// Drops the worst `filterValue` per cent and sorts the others; with 0 it does nothing.
  kQuantileFilter = 0,
  /// Drops what lies beyond `filterValue` (by default 2.5) times the root mean square.
  kSigmaFilter = 1
};

/// Takes the outliers out of the selection and sums up the deviations of the rest. `out`, if given,
/// receives the histogram, and again after filtering.
ValueStatistics fitStatistics(CDataPointSubset& points, std::ostream* out = nullptr,
                              std::string_view prefix = {}, double filterValue = 0,
                              OutlierFilter filter = kQuantileFilter);

/// Mean, spread, `bins` + 1 counters from the least to the largest value, and five classes that end
/// at 1, 2, 3 and 5 times `classWidth`. Writes nothing without values.
void printDeviationHistogram(const Vector& deviations, int bins, double classWidth,
                             std::ostream& out, std::string_view prefix);

/// The best `share` of the points, rounded up, the best first; for a negative share the worst.
CDataPointSubset bestShareSubset(const CDataPointSubset& points, double share);

/// The deviation of the first point after the best |share|, or of the worst; -1 without points.
double deviationQuantile(const CDataPointSubset& points, double share);
