#pragma once

#include "kernel/nurbs/geometry/parametric_geometry.h"

/// Where one parameter of a search may go. On a range without length it is left as it is.
struct SearchAxis {
  Interval range;
  bool periodic = false;  ///< Then results lie in [start, end).
};

/// The base of the local searches for the shortest gap between two things, in one or two
/// parameters: Newton's method within bounds, which never ends on a longer gap than it began with.
class DistanceProblem {
 public:
  using Params = std::array<double, 2>;

  explicit DistanceProblem(const SearchAxis& first, const SearchAxis& second = {})
      : m_axes{first, second} {}
  virtual ~DistanceProblem() = default;

  /// Moves `x` downhill until the gap is least, or no longer than `goodEnough`. Returns its length.
  double minimize(Params& x, int maxIterations, double goodEnough = 0) const;

  double distanceAt(const Params& x) const { return gap(0, x)[0][0].length(); }

 protected:
  /// The vector across the gap and its derivatives, up to order 2.
  virtual DerivTable gap(int order, const Params& x) const = 0;

 private:
  class Search;

  std::array<SearchAxis, 2> m_axes;
};
