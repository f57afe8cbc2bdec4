/*
 * Chooses the u and v values of a grid over a surface and turns such a grid into quads. One way
 * steps by the length of the first derivatives, the other by the curvature of iso-curves; in both,
 * the sample values of one direction serve as the places at which the steps of the other are
 * measured and averaged. The mesher takes the curvature way over the surface's full ranges,
 * evaluates each grid point once and then welds the quads.
 */
#include "kernel/nurbs/faces/param_sampling.h"

#include <cmath>
#include <memory>
#include <vector>

#include "kernel/base/log.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/on_surface/iso_parametric_curve.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

namespace {

// The march runs while its counter is at most this, so 2001 passes at most; reaching the cap
// leaves the values short of the surface's end.
constexpr int kMaxDerivativeSteps = 2000;

/// The mean parameter step that moves `distance` along `dir` at `a`, over the other parameters.
double derivativeStep(const CParametricGeometry& surface, int dir, double a, const Vector& others,
                      double distance) {
  double sum = 0;
  for (const double other : others) {
    const double u = dir == kDirU ? a : other;
    const double v = dir == kDirU ? other : a;
    const DerivTable derivatives = surface.evalDerivatives(1, u, v);
    // Dividing the distance by the speed gives a parameter step: for distance 1, speeds of 2 and 4
    // give 0.5 and 0.25, and the mean returned is 0.375.
    sum += distance / (dir == kDirU ? derivatives[1][0] : derivatives[0][1]).length();
  }
  return sum / std::max(others.size(), 1);
}

/// From `start` to the end of the surface in `dir`, in steps of about `distance`.
Vector derivativeMarch(const CParametricGeometry& surface, int dir, const Vector& own,
                       const Vector& others, double distance) {
  const double end = dir == kDirU ? surface.getEndU() : surface.getEndV();
  // A five-hundredth of the stretch covered by the knots, so that fast spots cannot shrink the
  // steps without bound.
  const double minimumStep = (own[own.size() - 1] - own[0]) / 500;
  Vector values{own[0]};
  for (int step = 0; values[values.size() - 1] < end && step <= kMaxDerivativeSteps; ++step) {
    const double a = values[values.size() - 1];
    const double s = std::max(derivativeStep(surface, dir, a, others, distance), minimumStep);
    if (a + s > end) {
      // In u the remainder is halved: from 0.8 with a step of 0.3 and the end at 1, the values 0.9
      // and 1 follow.
      if (dir == kDirU) values.append(0.5 * a + 0.5 * end);
      values.append(end);
      break;
    }
    values.append(a + s);
  }
  const int n = values.size();
  // In v the last inner value moves midway between its neighbours instead, so that no thin strip
  // is left at the end: 0, 0.4, 0.8, 1 becomes 0, 0.4, 0.7, 1.
  if (dir == kDirV && n >= 3) values[n - 2] = 0.5 * values[n - 3] + 0.5 * values[n - 1];
  return values;
}

using IsoCurves = std::vector<std::unique_ptr<CIsoParametricCurve>>;

IsoCurves isoCurves(const CParametricGeometry& surface, const Vector& at, IsoDirection direction,
                    const Interval& range) {
  IsoCurves curves;
  for (const double value : at) {
    auto curve = std::make_unique<CIsoParametricCurve>(surface, value, direction);
    // An iso-curve's own parameter is its U, whichever direction of the surface it follows.
    curve->trimRange(kDirU, range);
    curves.push_back(std::move(curve));
  }
  return curves;
}

/// The parameter step along the curves at c that keeps a chord within `tolerance` of them.
double curvatureStep(const IsoCurves& curves, double c, double tolerance) {
  double sum = 0;
  for (const auto& curve : curves) {
    const DerivTable derivatives = curve->evalDerivatives(2, c, 0);
    const Vec3d first = derivatives[1][0];
    const double speed = first.length();
    // The floor keeps the step finite on straight curves. It has to be the first argument: where
    // the curve stands still the quotient is NaN, and std::max then returns the first.
    const double kappa =
        std::max(1e-4, cross(first, derivatives[2][0]).length() / (speed * speed * speed));
    // The root is a length in space, and the speed turns it into a parameter step. With tolerance
    // 0.01, curvature 0.5 and speed 2 it is about 0.2, so the step is 0.1; an arc of that length
    // strays some 0.0025 from its chord.
    sum += std::sqrt(2 * tolerance / kappa + tolerance * tolerance) / std::max(speed, 2.2e-16);
  }
  return sum / std::max<std::size_t>(curves.size(), 1);
}

/// Marches from the middle of `seeds` out to both ends of `range`.
Vector curvatureMarch(const IsoCurves& curves, const Vector& seeds, const Interval& range,
                      double tolerance) {
  const double middle = 0.5 * seeds[0] + 0.5 * seeds[seeds.size() - 1];
  // Bounds the result to roughly 500 values for a middle within the range.
  const double minimumStep = std::abs(range.end - range.start) / 500;
  Vector values{middle};
  const auto stepAt = [&](double c) {
    return std::max(curvatureStep(curves, c, tolerance), minimumStep);
  };
  // A step that stops short of an end by rounding alone reaches it.
  const double slack = 1e-9 * std::abs(range.end - range.start);
  for (double c = middle; c < range.end;) {
    const double s = stepAt(c);
    // Negated so that NaN, which std::max passes on from its first argument, also ends the march,
    // as does a step of zero.
    if (!(s > 0)) break;
    c = c + s >= range.end - slack ? range.end : c + s;
    values.append(c);
  }
  for (double c = middle; c > range.start;) {
    const double s = stepAt(c);
    if (!(s > 0)) break;
    c = c - s <= range.start + slack ? range.start : c - s;
    // Index -1 inserts at the front, which keeps the values ascending while the march goes down.
    values.insertAfter(c, -1);
  }
  return values;
}

}  // namespace

void restrictToRange(Vector& values, const Interval& range) {
  // The ends go in before the filter: for the range 1 to 3, the values 0, 2, 4 become 1, 0, 2, 4,
  // 3 and then 1, 2, 3. A value that already equals an end stays beside the added one.
  values.insertAfter(range.start, -1);
  values.append(range.end);
  Vector kept;
  const bool point = range.end - range.start < 2.2e-15;
  for (const double x : values) {
    if (point ? std::abs(x - range.start) < 1.1e-15 : range.start <= x && x <= range.end)
      kept.append(x);
  }
  values = kept;
}

void sampleParamsByDerivative(const CParametricGeometry* surface, double distance, Vector& u,
                              Vector& v, const Interval& uRange, const Interval& vRange) {
  if (!surface) return;
  if (const iTorv::NurbsSurf* nurbs = asNurbsSurf(surface)) {
    // Both knot lists are complete before either march, since each march also needs the other
    // direction's list.
    Vector u0 = nurbs->uKnots().getDistinctKnots(true);
    Vector v0 = nurbs->vKnots().getDistinctKnots(true);
    restrictToRange(u0, uRange);
    restrictToRange(v0, vRange);
    u = derivativeMarch(*surface, kDirU, u0, v0, distance);
    v = derivativeMarch(*surface, kDirV, v0, u0, distance);
    return;
  }
  u = surface->getSampleParamsU();
  v = surface->getSampleParamsV();
  restrictToRange(u, uRange);
  restrictToRange(v, vRange);
  for (int round = 0; round < 2; ++round) {
    if (u.size() < 15) u = refineVector(u, 7);
    if (v.size() < 15) v = refineVector(v, 7);
  }
}

void subdivideWithCurvature(const CParametricGeometry* surface, double tolerance, Vector& u,
                            Vector& v, const Interval& uRange, const Interval& vRange,
                            bool restrict) {
  if (!surface) return;
  Vector u0 = surface->getSampleParamsU();
  Vector v0 = surface->getSampleParamsV();
  if (restrict) {
    restrictToRange(u0, uRange);
    restrictToRange(v0, vRange);
  }
  if (u0.size() < 3) u0 = refineVector(u0, 4);
  if (v0.size() < 3) v0 = refineVector(v0, 4);
  // The marches read the first and last seed, so empty seeds must stop here; u and v then keep
  // their contents.
  if (u0.empty() || v0.empty()) return;
  u = curvatureMarch(isoCurves(*surface, v0, kAlongU, uRange), u0, uRange, tolerance);
  v = curvatureMarch(isoCurves(*surface, u0, kAlongV, vRange), v0, vRange, tolerance);
  // Three values are just the middle and the two ends, one step each way.
  if (u.size() <= 3) u = refineVector(u, 1);
  if (v.size() <= 3) v = refineVector(v, 1);
  logfile::sstream() << "subdivide with curvature " << u.size() << ' ' << v.size() << '\n';
}

int meshSurfaceGrid(const CParametricGeometry* surface, CFlatMesh* mesh, double tolerance) {
  if (!surface || !mesh) return 0;
  Vector u;
  Vector v;
  subdivideWithCurvature(surface, tolerance, u, v, surface->getRange(kDirU),
                         surface->getRange(kDirV), false);
  const int before = mesh->getNumberOfPolygons();
  const int nU = u.size();
  const int nV = v.size();
  std::vector<Point3f> grid;
  grid.reserve(static_cast<std::size_t>(nU) * nV);
  for (int j = 0; j < nV; ++j) {
    for (int i = 0; i < nU; ++i) grid.push_back(surface->pointAt(u[i], v[j]).toVertex<float>());
  }
  // Rows of constant v lie one after another: with nU = 4, at(1, 2) is element 9. The index is
  // computed in size_t so that large grids do not overflow an int.
  const auto at = [&](int i, int j) { return grid[i + static_cast<std::size_t>(j) * nU]; };
  for (int j = 0; j + 1 < nV; ++j) {
    for (int i = 0; i + 1 < nU; ++i) {
      if (mesh->addQuad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)) < 0)
        logfile::diagnostics() << "Virtual Call addQuad is not Supported !\n";
    }
  }
  // Each quad brings its own four corners, so neighbours share vertices only after this merge.
  mesh->mergeDuplicateVertices(1e-8);
  mesh->changed = true;
  return mesh->getNumberOfPolygons() - before;
}
