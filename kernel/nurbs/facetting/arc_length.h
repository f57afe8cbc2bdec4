#pragma once

#include "kernel/nurbs/geometry/parametric_geometry.h"

/// Converts between a curve's parameter and the fraction of its length, by a table of chords. The
/// curve is not kept.
class CArcLengthParametrisation {
 public:
  /// With `intervals` equal steps of the parameter, at least two. Below 1, with chords that follow
  /// the curve to 0.01 and are at most a fortieth of it long.
  explicit CArcLengthParametrisation(const CParametricGeometry& curve, int intervals = 0);

  /// The length of the chords.
  double total() const { return m_pairs.back().length; }
  /// Arguments beyond the curve give its ends.
  double getParameter(double fraction) const;
  double getLengthFraction(double t) const;

 private:
  struct CLengthParameterPair {
    double parameter;
    double length;
  };

  void appendChords(const CParametricGeometry& curve, const Interval& stretch, double maxChord);

  std::vector<CLengthParameterPair> m_pairs;  // Never empty; both columns rise strictly.
};

/// The length of `intervals` chords, or with `useArcs` of cubic arcs that also match the tangents.
double approximateArcLength(const CParametricGeometry& curve, int intervals, bool useArcs);

/// `count` + 1 parameters at equal arc length from end to end; `count` is at least 1.
MK::List<double> arcLengthSamples(const CParametricGeometry& curve, int count);

/// The same with `count` at most `maxCount`, except that those of a closed curve are spread evenly
/// round it, so that the last does not repeat the start.
MK::List<double> arcLengthParams(const CParametricGeometry& curve, int count, int maxCount = 10000);
