/*
 * Accumulates count, sums and extremes one value at a time, so that mean and spreads follow at any
 * moment without a second pass over the data.
 */
#include "kernel/base/statistics.h"

#include <algorithm>
#include <cmath>
#include <ostream>

void ValueStatistics::add(double value) {
  sum += value;
  sumOfSquares += value * value;
  // The first value replaces the unbounded limits, which would otherwise win every comparison.
  minimum = count == 0 ? value : std::min(minimum, value);
  maximum = count == 0 ? value : std::max(maximum, value);
  ++count;
  if (keepValues) values.Add(value);
}

double ValueStatistics::mean() const { return count > 0 ? sum / count : 0; }

double ValueStatistics::rms() const {
  return count > 1 ? std::sqrt(sumOfSquares / (count - 1)) : 0;
}

double ValueStatistics::standardDeviation() const {
  // For 1, 2, 3 this is sqrt((14 - 6 * 2) / 2) = 1. Rounding can push the difference slightly
  // below zero for nearly equal values, hence the floor before the root.
  return count > 1 ? std::sqrt(std::max(0.0, sumOfSquares - sum * mean()) / (count - 1)) : 0;
}

std::ostream& writeStatistics(std::ostream& stream, const ValueStatistics& statistics) {
  const ValueStatistics unbounded;
  stream << "n=" << statistics.count << " in [";
  if (statistics.count > 0 && statistics.minimum > unbounded.minimum &&
      statistics.maximum < unbounded.maximum) {
    stream << statistics.minimum << ',' << statistics.maximum;
  } else {
    stream << "-infty,infty";
  }
  stream << ']';
  if (statistics.count > 0) stream << " mean=" << statistics.mean();
  if (statistics.count > 1) stream << " rms=" << statistics.rms();
  return stream;
}
