#pragma once

#include <iosfwd>
#include <limits>

#include "kernel/base/containers.h"

/// A running summary of a series of values.
struct ValueStatistics {
  int count = 0;
  double sum = 0;
  double sumOfSquares = 0;
  /// Unbounded until the first value comes.
  double minimum = std::numeric_limits<double>::lowest();
  double maximum = std::numeric_limits<double>::max();
  bool keepValues = false;
  MK::List<double> values;  ///< In order, with `keepValues`.

  ValueStatistics() = default;
  explicit ValueStatistics(bool keep) : keepValues(keep) {}

  void add(double value);
  void reset() { *this = ValueStatistics(keepValues); }

  /// 0 without values.
  double mean() const;
  /// sqrt(sumOfSquares / (count - 1)): the spread about ZERO, not about the mean. 0 for fewer
  /// than two values.
  double rms() const;
  /// The sample standard deviation about the mean; 0 for fewer than two values.
  double standardDeviation() const;
};

/// Writes "n=3 in [1,3] mean=2 rms=2.64575", without a line end.
std::ostream& writeStatistics(std::ostream& stream, const ValueStatistics& statistics);

inline std::ostream& operator<<(std::ostream& stream, const ValueStatistics& statistics) {
  return writeStatistics(stream, statistics);
}
