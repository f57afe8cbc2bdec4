/*
 * Moves data points to their feet on a NURBS and records how each lies there. A polyline is solved
 * directly by scanning its legs; other shapes go through `invert`, which searches freely or along
 * a line in the parameter plane, as the point's `uvMode` asks. The line search wraps the free one
 * and applies the chain rule to its derivatives. Points are handled in parallel unless one is
 * selected twice, and cyclic parameters are wrapped as the last step of `invert`.
 */
#include "kernel/nurbs/projection/point_inversion.h"

#include "kernel/base/lines.h"
#include "kernel/base/parallel.h"
#include "kernel/nurbs/projection/projection.h"

namespace iTorv {
namespace {

using Params = DistanceProblem::Params;
using Axes = std::array<SearchAxis, 2>;

constexpr int kPointsPerBlock = 64;

// Decides whether the points may be handled in parallel, as a repeated index would let two threads
// write the same point. The indices must lie within the list.
bool selectsEachOnce(const CDataPointSubset& points) {
  std::vector<bool> seen(points.list ? points.list->count() : 0);
  for (const int index : points.indices) {
    if (seen[index]) return false;
    seen[index] = true;
  }
  return true;
}

class FreeInversion : public DistanceProblem {
 public:
  FreeInversion(const NurbsSurf& surface, const Axes& axes, const Point3d& point)
      : DistanceProblem(axes[0], axes[1]), m_surface(surface), m_point(point) {}

  // Public here, unlike in the base, because `InversionOnLine` and `invert` call it directly. At
  // order 0 only the position is filled in.
  DerivTable gap(int order, const Params& x) const override {
    DerivTable table;
    if (order > 0) {
      table = m_surface.computeDerivatives(order, x[0], x[1]);
    } else {
      table[0][0] = m_surface.evalPoint(x[0], x[1]).toVertex();
    }
    table[0][0] -= m_point;
    return table;
  }

 private:
  const NurbsSurf& m_surface;
  Point3d m_point;
};

// The same search, confined to the parameters origin + s direction.
class InversionOnLine : public DistanceProblem {
 public:
  // Keeps a reference to `free`, which must outlive this. The base is initialised before the
  // members, so the bounds come from a static function that is given all it needs.
  InversionOnLine(const FreeInversion& free, const Axes& axes, Params origin, Params direction)
      : DistanceProblem({stretchInside(axes, origin, direction)}),
        m_free(free),
        m_origin(origin),
        m_direction(direction) {}

  Params paramsAt(double s) const {
    return {m_origin[0] + s * m_direction[0], m_origin[1] + s * m_direction[1]};
  }

 private:
  static Interval stretchInside(const Axes& axes, const Params& origin, const Params& direction) {
    Interval inside;
    for (const int i : {0, 1}) {
      // A component this small hardly moves its parameter, so it sets no bound, and the division
      // below is avoided.
      if (std::abs(direction[i]) < 1e-12) continue;
      const auto& [range, periodic] = axes[i];
      // Bounds are offsets from the origin and include 0, so the search can start at s = 0 even
      // from an origin outside the range. For the range [0, 1], origin 0.25 and direction 0.5, s
      // runs from -0.5 to 1.5. A periodic direction allows one whole period either way, and the
      // result is wrapped later.
      const double low = periodic ? -range.length() : std::min(range.start - origin[i], 0.0);
      const double high = periodic ? range.length() : std::max(range.end - origin[i], 0.0);
      const Interval own(low / direction[i], high / direction[i]);
      inside = inside.isSet
                   ? Interval(std::max(inside.start, own.start), std::min(inside.end, own.end))
                   : own;
    }
    return inside;
  }

  DerivTable gap(int order, const Params& x) const override {
    const DerivTable d = m_free.gap(order, paramsAt(x[0]));
    const auto [du, dv] = m_direction;
    DerivTable table;
    table[0][0] = d[0][0];
    table[1][0] = du * d[1][0] + dv * d[0][1];
    // The mixed derivative counts twice, as u and v change together along the line.
    table[2][0] = du * du * d[2][0] + 2 * du * dv * d[1][1] + dv * dv * d[0][2];
    return table;
  }

  const FreeInversion& m_free;
  Params m_origin;
  Params m_direction;
};

int dominantCtrlPt(const knots& k, double t) {
  const int span = k.findSpan(t);
  const knots::BasisValues basis = k.basisFunctions(span, t);
  const auto largest = std::max_element(basis.begin(), basis.begin() + k.degree() + 1);
  // The basis values belong to the control points span - degree to span, in that order. With
  // degree 3, span 5 and the largest value at entry 1, the answer is 3; the first of equals wins.
  return span - k.degree() + static_cast<int>(largest - basis.begin());
}

// In a corner, v decides.
int boundaryAt(const Axes& axes, const Params& x) {
  for (const int dir : {kDirV, kDirU}) {
    const auto& [range, periodic] = axes[dir];
    // Neither a seam nor a direction without length counts as a boundary.
    if (periodic || range.length() == 0) continue;
    const double margin = 1e-12 * range.length();
    const bool inU = dir == kDirU;
    if (x[dir] <= range.start + margin) return inU ? CDataPoint::kStartU : CDataPoint::kStartV;
    if (x[dir] >= range.end - margin) return inU ? CDataPoint::kEndU : CDataPoint::kEndV;
  }
  return CDataPoint::kInterior;
}

void invert(const NurbsSurf& surface, const Axes& axes, CDataPoint& point, int maxIterations) {
  const FreeInversion problem(surface, axes, point.Point.toVertex());
  Params x{point.uv[0], point.uv[1]};
  if (point.uvMode == CDataPoint::kUvFixed) {
    // A fixed point gets a fresh `dist2`, while its other results stay as they were.
    point.dist2 = problem.gap(0, x)[0][0].squaredLength();
    return;
  }
  const auto [lockU, lockV] = point.uvLockDir;
  if (point.uvMode == CDataPoint::kUvOnLine && (lockU != 0 || lockV != 0)) {
    // The line passes through the present uv at right angles to `uvLockDir`: a lock of (1, 0)
    // holds u and lets v move. If both lock components are 0 there is no line, and the search is
    // free.
    const InversionOnLine line(problem, axes, x, {-lockV, lockU});
    Params s{};
    line.minimize(s, maxIterations);
    x = line.paramsAt(s[0]);
  } else {
    problem.minimize(x, maxIterations);
  }

  const DerivTable d = problem.gap(surface.isSurface() ? 1 : 0, x);
  point.dist2 = d[0][0].squaredLength();
  // The gap runs from the point to the surface, so `side` is 1 if the point lies against the
  // normal Su x Sv. With the normal along +z and a point 2 above the surface, the product is
  // negative and `side` is -1.
  if (surface.isSurface()) point.side = dot(cross(d[1][0], d[0][1]), d[0][0]) > 0 ? 1 : -1;
  point.indexU = dominantCtrlPt(surface.uKnots(), x[0]);
  point.indexV = dominantCtrlPt(surface.vKnots(), x[1]);
  point.boundary = boundaryAt(axes, x);
  point.uv = Vector(x[0], x[1]);
  // Comes after the boundary and the indices, which are taken from x as the search left it.
  wrapCyclicParams(surface, point.uv);
}

void projectOnLegs(const NurbsSurf& polyline, std::span<const Point3d> corners, CDataPoint& point) {
  const Point3d target = point.Point.toVertex();
  int leg = 0;
  double share = 0;
  point.dist2 = std::numeric_limits<double>::infinity();
  for (int i = 0; i + 1 < std::ssize(corners); ++i) {
    double foot = 0;
    const double dist2 = pointSegmentDistanceSquared(corners[i], corners[i + 1], target, &foot);
    if (!(dist2 < point.dist2)) continue;
    point.dist2 = dist2;
    leg = i;
    share = std::clamp(foot, 0.0, 1.0);
  }
  // Unequal weights shift the parameter along the leg.
  const double ahead = share * polyline.ctrlPt(leg)[3];
  // Inverts the rational blend of the two ends. Halfway along a leg with weights 1 and 3, `ahead`
  // is 0.5 and the share becomes 0.5 / (0.5 + 1.5) = 0.25.
  share = ahead / (ahead + (1 - share) * polyline.ctrlPt(leg + 1)[3]);

  const knots& k = polyline.uKnots();
  const double t = std::lerp(k[leg + 1], k[leg + 2], share);
  point.uv[0] = t;
  point.boundary = CDataPoint::kInterior;
  // An end is reported only for an open polyline and a point more than 0.01 away from it, since
  // `dist2` is squared.
  if (k.isCyclic() || point.dist2 <= 1e-4) return;
  if (t < k.start() + knots::kTolerance) point.boundary = CDataPoint::kStartU;
  if (t > k.end() - knots::kTolerance) point.boundary = CDataPoint::kEndU;
}

}  // namespace

void invertPoints(const NurbsSurf& surface, const CDataPointSubset& points, int maxIterations) {
  // Done for all points first, as both searches index into `uv`.
  for (CDataPoint& point : points.points()) point.uv.resize(2);
  if (surface.isCurve() && surface.getDegreeU() == 1) {
    std::vector<Point3d> corners;
    for (int i = 0; i <= surface.getLastIndexU(); ++i) {
      corners.push_back(euclidean(surface.ctrlPt(i)));
    }
    for (CDataPoint& point : points.points()) projectOnLegs(surface, corners, point);
    return;
  }
  const Axes axes{searchAxisOf(surface, kDirU), searchAxisOf(surface, kDirV)};
  // Steps are held short, and meeting a bound costs one, so slow points get as many again.
  const auto invertAt = [&](int position) {
    invert(surface, axes, points[position], 2 * maxIterations);
  };
  // Each point is found on its own; a point selected twice goes on from where it was left.
  if (selectsEachOnce(points)) {
    parallelFor(points.count(), invertAt, kPointsPerBlock);
  } else {
    for (int position = 0; position < points.count(); ++position) invertAt(position);
  }
}

void wrapCyclicParams(const NurbsSurf& surface, Vector& uv) {
  constexpr double kBand = 0.01;
  for (const int dir : {kDirU, kDirV}) {
    const auto [range, periodic] = searchAxisOf(surface, dir);
    if (!periodic || dir >= uv.size()) continue;
    // Subtracts whole periods until the value lies above start - 0.01 and at most at end - 0.01.
    // On [0, 1], 0.995 becomes -0.005, 2.3 becomes 0.3 and 0.99 stays. The band is in parameter
    // units, not a share of the range.
    uv[dir] -= range.length() * std::ceil((uv[dir] - (range.end - kBand)) / range.length());
  }
}

}  // namespace iTorv
