#pragma once

#include <cmath>
#include <vector>

#include "kernel/base/containers.h"
#include "kernel/base/interval.h"
#include "kernel/base/vector.h"

/// The quotient and the remainder in 0 ... count - 1 of a cyclic index.
inline int floorDiv(int index, int count) { return index / count - (index % count < 0 ? 1 : 0); }
inline int wrapIndex(int index, int count) {
  return index >= 0 && index < count ? index : index - floorDiv(index, count) * count;
}

/// Wraps x into [start, end). What lies within 1e-8 after the start becomes the start.
inline double wrapIntoRange(double x, double start, double end) {
  if (x >= start + 1e-8 && x < end) return x;
  const double rest = std::fmod(x - start, end - start);
  if (!(std::abs(rest) >= 1e-8)) return start;
  return rest + (x >= start ? start : end);
}

/// The parameter that x becomes when `range` is run backwards; its ends map exactly.
inline double mirrorInRange(double x, const Interval& range) {
  return x == range.start ? range.end : range.start + (range.end - x);
}

/// Whether x lies in the closed range. A range too short to tell allows for rounding.
bool isInRange(double x, const Interval& range);

/// Whether both ends of b lie within `tolerance` of those of a.
bool rangesMatch(const Interval& a, const Interval& b, double tolerance);

/// The values in ascending order, without exact repeats.
Vector sortedDistinct(std::vector<double> values);

/// The ends of `range` and the values inside it, ascending and without repeats.
Vector withinRange(const Vector& values, const Interval& range);

/// Ascending parameters as they are when `range` is run backwards, again ascending.
Vector mirrorInRange(Vector values, const Interval& range);

/// Puts `count` evenly spaced values between all neighbours. Returns how many it added.
int refineParamList(MK::List<double>& params, int count);
