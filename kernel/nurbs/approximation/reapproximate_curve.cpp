/*
 * Reduces the control points of an open curve by a linear least-squares fit. The curve is sampled
 * evenly in its parameter, the samples are given chord-length parameters, and the end points are
 * fixed beforehand, so only the inner control points are unknowns. One factorized matrix then
 * serves x, y and z.
 */
#include "kernel/nurbs/approximation/reapproximate_curve.h"

#include "kernel/base/solvers/matrix.h"

using iTorv::NurbsSurf;

namespace {

// The two lists run in parallel, one parameter for each point.
struct Samples {
  std::vector<Vector> points;
  std::vector<double> params;  ///< Chord length, over the range of the curve.
};

// `count` must be at least 2, because the steps are divided by `count - 1`.
Samples samplesOf(const NurbsSurf& curve, int count) {
  const Interval range = curve.getRange(kDirU);
  Samples samples;
  std::vector<double> lengths{0};
  for (int i = 0; i < count; ++i) {
    samples.points.push_back(curve.pointAt(range.at(static_cast<double>(i) / (count - 1))));
    if (i > 0) {
      lengths.push_back(lengths.back() + distanceBetween(samples.points[i], samples.points[i - 1]));
    }
  }
  for (const double length : lengths) {
    // Summed chords 0, 1 and 4 over the range [0, 2] become the parameters 0, 0.5 and 2. A curve
    // shrunk to a point has no length to divide by, so all its samples get the start.
    samples.params.push_back(lengths.back() > 0 ? range.at(length / lengths.back()) : range.start);
  }
  return samples;
}

}  // namespace

std::unique_ptr<NurbsSurf> reapproximateCurve(const NurbsSurf& curve, int maxControlPoints) {
  if (maxControlPoints < 2 || !curve.isComplete() || !curve.isCurve() ||
      curve.uKnots().isCyclic()) {
    return nullptr;
  }
  if (curve.getNumCtrlPtsU() <= maxControlPoints) return std::make_unique<NurbsSurf>(curve);

  const int last = maxControlPoints - 1;
  // The degree cannot exceed the last index: two control points give a line, three a quadratic,
  // four or more a cubic.
  const int degree = std::min(3, last);
  const Interval range = curve.getRange(kDirU);
  auto result = std::make_unique<NurbsSurf>(knots(last, degree, range.start, range.end));
  const knots& along = result->uKnots();
  const Samples samples = samplesOf(curve, std::max(200, 20 * maxControlPoints));
  result->setCtrlPt(0, 0, samples.points.front());
  result->setCtrlPt(last, 0, samples.points.back());
  // With two control points the ends are the whole result and no unknown is left to solve for.
  if (last == 1) return result;

  // The ends are kept; the inner control points take the rest in each coordinate.
  const int rows = static_cast<int>(samples.points.size());
  Matrix basis(rows, last - 1);
  std::vector<Vector> rightSides(3, Vector(rows));
  for (int r = 0; r < rows; ++r) {
    double t = samples.params[r];
    const int span = along.findSpan(t);
    const knots::BasisValues values = along.basisFunctions(span, t);
    Vector rest = samples.points[r];
    for (int k = 0; k <= degree; ++k) {
      // Only control points `span - degree` to `span` act at t. In span 3 of a cubic these are 0
      // to 3: the known point 0 moves to the right side, and 1 to 3 fill the columns 0 to 2.
      const int i = span - degree + k;
      if (i == 0) {
        rest = rest - values[k] * samples.points.front();
      } else if (i == last) {
        rest = rest - values[k] * samples.points.back();
      } else {
        basis(r, i - 1) = values[k];
      }
    }
    for (int c = 0; c < 3; ++c) rightSides[c][r] = rest[c];
  }
  if (!basis.factorize()) return nullptr;
  std::vector<Vector> coordinates;
  for (const Vector& b : rightSides) coordinates.push_back(basis.solve(b));
  for (int i = 1; i < last; ++i) {
    result->setCtrlPt(i, 0,
                      Vector(coordinates[0][i - 1], coordinates[1][i - 1], coordinates[2][i - 1]));
  }
  return result;
}
