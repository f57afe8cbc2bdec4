#pragma once

#include <algorithm>
#include <cmath>

/// A closed range of parameters. An unset one holds no value until the first is included.
struct Interval {
  double start = 0;
  double end = 0;
  bool isSet = false;

  Interval() = default;
  /// The ends may come in either order.
  Interval(double a, double b) : start(std::min(a, b)), end(std::max(a, b)), isSet(true) {}

  void include(double value) {
    *this = isSet ? Interval(std::min(start, value), std::max(end, value)) : Interval(value, value);
  }

  double length() const { return end - start; }
  bool contains(double value) const { return isSet && start <= value && value <= end; }
  /// The value at a fraction of the way; exact at both ends.
  double at(double fraction) const { return std::lerp(start, end, fraction); }

  /// Equal up to rounding.
  bool operator==(const Interval& other) const {
    return std::abs(start - other.start) < 1.1e-15 && std::abs(end - other.end) < 1.1e-15;
  }
};
