/*
 * Finds the closest points of a curve and a segment, and the largest curvature of a curve. The
 * first is cast as a gap in two parameters, whose descent is left to `DistanceProblem`. The second
 * climbs by comparing curvatures alone, from several starts, since a single climb may end on a
 * lower peak.
 */
#include "kernel/nurbs/projection/extremal.h"

#include "kernel/nurbs/geometry/curvature.h"
#include "kernel/nurbs/projection/distance_problem.h"

namespace {

class CFindPointOnCurveAndSegment : public DistanceProblem {
 public:
  CFindPointOnCurveAndSegment(const CParametricGeometry& curve, const Point3d& a, const Point3d& b)
      : DistanceProblem({curve.getRange(kDirU)}, {Interval(0, 1)}),
        m_curve(curve),
        m_a(a),
        m_b(b) {}

 private:
  DerivTable gap(int order, const Params& x) const override {
    const DerivTable onCurve = m_curve.evalDerivatives(order, x[0], 0);
    DerivTable table;
    table[0][0] = onCurve[0][0] - Vec3d(interpolatePoint(x[1], m_a, m_b));
    table[1][0] = onCurve[1][0];
    table[2][0] = onCurve[2][0];
    // The segment's point a + s (b - a) is subtracted, so the derivative in s is a - b. It is
    // constant and independent of the curve, so no second derivative in s and no mixed one is
    // filled in.
    table[0][1] = m_a - m_b;
    return table;
  }

  const CParametricGeometry& m_curve;
  Point3d m_a;
  Point3d m_b;
};

// 0 where it is undefined.
double curvatureAt(const CParametricGeometry& curve, double fraction) {
  const DerivTable d = curve.evalDerivatives(2, curve.getRange(kDirU).at(fraction), 0);
  const double curvature = curvatureFromDerivatives(d[1][0], d[2][0]);
  return std::isnan(curvature) ? 0 : curvature;
}

// Without derivatives, as the curvature has a corner at every knot of a cubic.
double peakCurvatureFrom(const CParametricGeometry& curve, double fraction) {
  double largest = curvatureAt(curve, fraction);
  double step = 0.05;
  // The step is halved only when neither side is higher. On a straight line that happens every
  // round, and 19 halvings take 0.05 below 1e-7.
  for (int i = 0; i < 200 && step > 1e-7; ++i) {
    const double from = fraction;
    // Both trials are measured from `from`, not from `fraction`, which the first may already have
    // moved; the higher of the two wins.
    for (const double trial : {std::max(from - step, 0.0), std::min(from + step, 1.0)}) {
      const double curvature = curvatureAt(curve, trial);
      if (curvature <= largest) continue;
      largest = curvature;
      fraction = trial;
    }
    if (fraction == from) step /= 2;
  }
  return largest;
}

}  // namespace

CurveSegmentApproach closestPointsOfCurveAndSegment(const CParametricGeometry& curve, double t,
                                                    const Vector& a, const Vector& b) {
  DistanceProblem::Params x{t, 0.5};
  const double distance =
      CFindPointOnCurveAndSegment(curve, a.toVertex(), b.toVertex()).minimize(x, 100);
  return {x[0], x[1], distance};
}

double findMaxCurvature(const CParametricGeometry& curve) {
  return std::max({peakCurvatureFrom(curve, 0.5), peakCurvatureFrom(curve, 0.2),
                   peakCurvatureFrom(curve, 0.8)});
}

double maxCurvatureBySampling(const CParametricGeometry& curve) {
  double largest = 0;
  for (int i = 1; i <= 20; ++i) largest = std::max(largest, curvatureAt(curve, i / 21.0));
  return largest;
}
