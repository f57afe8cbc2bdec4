/*
 * Finds start surfaces for a face from boundary points that lie on the mesh. One route fits a
 * small net over the points' mean plane and refines it to a cubic one. The other, makroFit, lays
 * the boundary out in a plane, solves a radial-basis field from plane to space, samples that field
 * over a rectangle and refits the samples with a net sized by how far the surface turns. The
 * routes meet in the points' uv: makroFit can run the bicubic fit just for these and use them as
 * its plane layout. Points must be in boundary order for makroFit, since it walks from each to the
 * next.
 */
#include "kernel/modelling/face_start_surfaces.h"

#include <cmath>
#include <fstream>
#include <numbers>

#include "kernel/base/log.h"
#include "kernel/base/min_area_rectangle.h"
#include "kernel/base/point_fit.h"
#include "kernel/base/solvers/rbf.h"
#include "kernel/nurbs/construction/grid_interpolation.h"
#include "kernel/nurbs/fitting/control_net_checks.h"
#include "kernel/nurbs/fitting/fit_solver.h"
#include "kernel/nurbs/planar/vertex_list.h"
#include "kernel/nurbs/points/fit_points.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/projection/start_params.h"
#include "kernel/nurbs/reshape/reparametrisation.h"

namespace {

using iTorv::NurbsSurf;

CDataPointSubset selectAll(CDataPointList& points) { return CDataPointSubset(points); }

}  // namespace

// Hits behind the start are dropped, while one at distance 0 counts. On false, position and normal
// keep their former values.
bool firstRayHit(const Mesh::CBaseMesh& mesh, const Vector& point, const Vector& direction,
                 Vector& position, Vector* normal) {
  Mesh::HitList hits = mesh.findLineHits(Point3f(point.toVertex()), Vec3f(direction.toVertex()));
  std::erase_if(hits, [](const Mesh::CBaseHitInfo& hit) { return hit.signedT < 0; });
  if (hits.empty()) return false;
  const auto first = std::ranges::min_element(hits, {}, &Mesh::CBaseHitInfo::signedT);
  position = Vector(Point3d(first->position()));
  if (normal) *normal = Vector(Vec3d(first->normal));
  return true;
}

// Limits are exclusive: 45 gives 6, exactly 60 gives 7, and 270 or more gives 12.
int countForAngle(double degrees) {
  constexpr std::pair<double, int> kCounts[] = {{3, 2},  {10, 3},  {15, 4},  {30, 5},
                                                {60, 6}, {120, 7}, {180, 8}, {270, 9}};
  for (const auto& [below, count] : kCounts) {
    if (degrees < below) return count;
  }
  return 12;
}

std::unique_ptr<NurbsSurf> fitBicubicPatch(CDataPointList& points, const Mesh::CBaseMesh* mesh) {
  if (points.count() < 5) return nullptr;
  // The points are the patient's scan: only while logging, and in the debug folder.
  if (std::ofstream file; logfile::openDebugStream(file, "fit0.mp")) {
    for (const CDataPoint& point : points) writeFitPoint(file, point) << '\n';
  }
  const Ray3D plane = fitPlaneToPoints(points);
  Vec3d normal = plane.direction.toVertex() - Point3d();
  // The fitted plane's normal can point to either side, so the mean of the points' normals
  // replaces it when all have one. If they cancel out, the plane's normal stays, which avoids
  // dividing by zero.
  if (std::ranges::all_of(points, [](const CDataPoint& p) { return p.Normal.size() == 3; })) {
    Vec3d sum;
    for (const CDataPoint& point : points) sum += point.Normal.toVertex() - Point3d();
    if (sum.length() > 0) normal = sum.normalized();
  }
  const Vec3d x = orthogonalVector(normal).normalized();
  const Vec3d y = cross(normal, x);
  const Point3d origin = plane.origin.toVertex();
  // The extents start at 0, so the box always contains the plane's origin, where the middle
  // control point goes.
  double minX = 0, maxX = 0, minY = 0, maxY = 0, minDot = 1;
  for (const CDataPoint& point : points) {
    const Vec3d offset = point.Point.toVertex() - origin;
    minX = std::min(minX, dot(offset, x)), maxX = std::max(maxX, dot(offset, x));
    minY = std::min(minY, dot(offset, y)), maxY = std::max(maxY, dot(offset, y));
    if (point.Normal.size() == 3) minDot = std::min(minDot, dot(point.Normal, Vector(normal)));
  }
  auto surface = std::make_unique<NurbsSurf>(knots(2, 2, 0, 1), knots(2, 2, 0, 1));
  // The net reaches 20% past the points: extents of -10 and 20 give control points at -12, 0 and
  // 24.
  const double a[3] = {1.2 * minX, 0, 1.2 * maxX};
  const double b[3] = {1.2 * minY, 0, 1.2 * maxY};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) surface->setCtrlPt(i, j, Vector(origin + x * a[i] + y * b[j]));
  }
  bool withRayPoint = false;
  // A normal more than 36° off the mean (dot below about 0.809) marks a strongly curved face, for
  // which a flat net is a poor start.
  if (minDot < std::cos(36 * std::numbers::pi / 180) && mesh) {
    Vector hit;
    if (firstRayHit(*mesh, Vector(origin), Vector(normal), hit)) {
      // The middle control point has weight 1/4 at the centre of the patch, so it is set at twice
      // the hit's offset: a hit 5 above the origin puts it at 10 and lifts the centre by 2.5
      // before the fit.
      surface->setCtrlPt(1, 1, hit * 2 - Vector(origin));
      points.append(CDataPoint(hit, Vector(0.0, 0.0)));
      withRayPoint = true;
    }
  }
  // Taken after the append, so that the ray point takes part in the fit. It is popped afterwards
  // because callers index the list by their own boundary points.
  CDataPointSubset all = selectAll(points);
  iTorv::assignStartParams(*surface, all, 4, 4, false);
  projectPoints(*surface, all, 20);
  iTorv::solveConstrainedNurbsFit(*surface, all, {});
  if (withRayPoint) points.pop_back();
  // Cubic in both directions, on uniform knots over [0, 1].
  const auto cubic = [](int count) { return knots(count - 1, std::min(3, count - 1), 0, 1); };
  CDataPointSubset fitted = selectAll(points);
  auto refined = std::make_unique<NurbsSurf>(cubic(5), cubic(5));
  iTorv::assignStartParams(*surface, fitted, 2, 2, false);
  projectPoints(*surface, fitted, 20);
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 5; ++j) {
      // The parameters run from -0.05 to 1.05 (-0.05, 0.225, 0.5 and so on), so the new net
      // reaches a little past the first patch. These are only starting positions, which the solve
      // below moves.
      refined->setCtrlPt(i, j, surface->pointAt(-0.05 + 1.1 * i / 4, -0.05 + 1.1 * j / 4));
    }
  }
  iTorv::assignStartParams(*refined, fitted, 2, 2, false);
  projectPoints(*refined, fitted, 20);
  iTorv::solveConstrainedNurbsFit(*refined, fitted, {});
  // The solve moved the surface, so the points are projected again; makroFit reads the uv left
  // here.
  iTorv::assignStartParams(*refined, fitted, 2, 2, false);
  projectPoints(*refined, fitted, 20);
  return refined;
}

namespace {

// A zero vector stays zero instead of becoming NaN.
Vec3d unitOrFloor(const Vec3d& v) { return v / std::max(v.length(), 2.2e-16); }

// Removes the part along the normal, which must have unit length, and rescales: (1, 0, 1) with
// normal (0, 0, 1) gives (1, 0, 0).
Vec3d alongPlane(const Vec3d& v, const Vec3d& normal) {
  return unitOrFloor(v - normal * dot(v, normal));
}

Vec3d normalOf(const CDataPoint& point) { return point.Normal.toVertex() - Point3d(); }

/// The sum of the angles between the normals at u fractions 0.2 ... 0.8, largest over the v
/// fractions 0.2 ... 0.8, in degrees; or the same across.
double largestTurn(const NurbsSurf& surface, bool alongU) {
  const Interval u = surface.getRange(kDirU);
  const Interval v = surface.getRange(kDirV);
  double largest = 0;
  for (int line = 2; line <= 8; ++line) {
    double sum = 0;
    Vector previous;
    for (int step = 2; step <= 8; ++step) {
      const double s = step / 10.0;
      const double t = line / 10.0;
      const Vector normal =
          alongU ? surface.getNormal(u.at(s), v.at(t)) : surface.getNormal(u.at(t), v.at(s));
      // Rounding can push the cosine just past 1, where acos gives NaN, hence the clamp. Angles
      // add up unsigned, so a wave that turns 30° and back counts as 60°.
      if (step > 2) sum += std::acos(std::clamp(cosAngle(previous, normal), -1.0, 1.0));
      previous = normal;
    }
    largest = std::max(largest, sum * 180 / std::numbers::pi);
  }
  return largest;
}

}  // namespace

// Turns by the negative of the rectangle's angle and keeps z. Without a rectangle the curve stays
// as it is and the result is still true.
bool rotateToMinimalBox(NurbsSurf& curve) {
  std::vector<CVertex<double, 2>> points;
  for (int i = 0; i < curve.getNumCtrlPtsU(); ++i) {
    const Vector p = curve.getCtrlPt(i);
    points.push_back({p[0], p[1]});
  }
  const std::optional<TurnedRectangle> box = minAreaRectangle(points);
  if (!box) return true;
  const double angle = -box->degrees * std::numbers::pi / 180;
  for (int i = 0; i < curve.getNumCtrlPtsU(); ++i) {
    const Vector p = curve.getCtrlPt(i);
    curve.setCtrlPt(i, 0,
                    Vector(p[0] * std::cos(angle) - p[1] * std::sin(angle),
                           p[0] * std::sin(angle) + p[1] * std::cos(angle), p[2]));
  }
  return true;
}

// Every point needs a normal, since the tangents and the layout are built from them.
std::unique_ptr<NurbsSurf> makroFit(CDataPointList& points, bool useBicubicParams,
                                    const Mesh::CBaseMesh* mesh) {
  const int n = points.count();
  if (n == 0) return nullptr;
  // A tangent field carried along the boundary both ways, and the mean of the two.
  std::vector<Vec3d> forward(n);
  std::vector<Vec3d> backward(n);
  forward[0] = unitOrFloor(orthogonalVector(normalOf(points[0])));
  for (int i = 1; i < n; ++i) forward[i] = alongPlane(forward[i - 1], normalOf(points[i]));
  // The backward pass also starts from point 0's tangent and enters the loop at its last point.
  // Averaging spreads the mismatch that builds up when a tangent is carried once around a curved
  // boundary.
  backward[0] = forward[0];
  Vec3d carried = forward[0];
  for (int i = n - 1; i >= 1; --i) backward[i] = carried = alongPlane(carried, normalOf(points[i]));
  for (int i = 0; i < n; ++i) {
    const Vec3d tangent = unitOrFloor(forward[i] + backward[i]);
    points[i].Tangent = Vector(tangent);
  }

  // The development: each step of the boundary laid into the plane in the frame of its point.
  NurbsSurf development(knots(std::max(n - 1, 1), 1, 0, 1));
  std::vector<Point3d> laid(n);
  // Keeps the parts of the step along the tangent and across it, and drops the part along the
  // normal.
  const auto stepIn = [&](int from, int to) {
    const Vec3d delta = points[to].Point.toVertex() - points[from].Point.toVertex();
    const Vec3d t = points[to].Tangent.toVertex() - Point3d();
    const Vec3d across = cross(normalOf(points[to]), t);
    return Vec3d(dot(delta, t), dot(delta, across), 0);
  };
  for (int i = 1; i < n; ++i) laid[i] = laid[i - 1] + stepIn(i - 1, i);
  // The first point lies at (0, 0), so the closing step should land there too. If it lands at (2,
  // 0), the gap is (-2, 0), and a point with share 0.5 moves by (-1, 0).
  const Vec3d gap = Point3d() - (laid[n - 1] + stepIn(n - 1, 0));
  for (int i = 0; i < n; ++i) development.setCtrlPt(i, 0, Vector(laid[i]));
  iTorv::chordLengthKnotsU(development);
  const double length = development.getRange(kDirU).end;
  for (int i = 0; i < n && length > 0; ++i) {
    const double share = development.uKnots().knotAt(i + 1) / length;
    development.setCtrlPt(i, 0, Vector(laid[i] + gap * share));
  }
  if (useBicubicParams) {
    // Called for the uv it writes to the points; the patch itself is dropped. With fewer than five
    // points it returns early and the uv stay as the caller set them.
    fitBicubicPatch(points, mesh);
    for (int i = 0; i < n; ++i) {
      development.setCtrlPt(i, 0, Vector(points[i].uv[0], points[i].uv[1], 0.0));
    }
  }
  CVertexList polygon;
  for (int i = 0; i < n; ++i) polygon.append(development.getCtrlPt(i).toVertex());
  // Where the outline crosses itself, one place in the plane would stand for two places in space,
  // and the field could not map it.
  if (polygon.hasSelfIntersection()) {
    logfile::diagnostics() << "vList has SelfIntersections, aborting. \n";
    return nullptr;
  }
  // The sampling rectangle below is parallel to the axes, so turning the outline first keeps it
  // tight.
  rotateToMinimalBox(development);

  // The field from the plane into space, on at most about 500 of the points.
  iPolScatteredDataRBF field;
  field.setKernelType(n > 10 ? iPolScatteredDataRBF::kCubic : iPolScatteredDataRBF::kThinPlate);
  // Integer division: up to 999 points all are used, and 1000 gives a stride of 2 and 500 points.
  const int stride = std::max(1, n / 500);
  for (int i = 0; i < n; i += stride) field.addPoint(development.getCtrlPt(i), points[i].Point);
  if (!field.compute()) return nullptr;

  Point3d low = development.getCtrlPt(0).toVertex();
  Point3d high = low;
  for (int i = 1; i < n; ++i) {
    const Point3d p = development.getCtrlPt(i).toVertex();
    low = Point3d(std::min(low.x(), p.x()), std::min(low.y(), p.y()), 0);
    high = Point3d(std::max(high.x(), p.x()), std::max(high.y(), p.y()), 0);
  }
  const double dx = high.x() - low.x();
  const double dy = high.y() - low.y();
  // An outline without width or height would divide by zero in the grid counts; the negated test
  // also catches NaN.
  if (!(dx > 0) || !(dy > 0)) return nullptr;
  const Point3d from = low - Vec3d(0.1 * dx, 0.1 * dy, 0);
  const Point3d to = high + Vec3d(0.1 * dx, 0.1 * dy, 0);
  // The longer side gets 12 points and the shorter a proportional count, at least 4 as a cubic
  // needs: sides of 5 and 10 give 7 and 12.
  const auto gridCount = [](double shorter, double longer) {
    return std::max(4, static_cast<int>(std::ceil(12 * shorter / longer)) + 1);
  };
  const int nu = dx < dy ? gridCount(dx, dy) : 12;
  const int nv = dx < dy ? 12 : gridCount(dy, dx);
  const auto cubicOn = [](int count) { return knots(count - 1, std::min(count - 1, 3), 0, 1); };
  const auto planeAt = [&](int i, int j, int countU, int countV) {
    return Vector(from.x() + (to.x() - from.x()) * i / (countU - 1),
                  from.y() + (to.y() - from.y()) * j / (countV - 1), 0.0);
  };
  // The field's values serve directly as control points, so this surface follows the field without
  // passing through each value.
  NurbsSurf sampled(cubicOn(nu), cubicOn(nv));
  for (int i = 0; i < nu; ++i) {
    for (int j = 0; j < nv; ++j) sampled.setCtrlPt(i, j, field.evaluate(planeAt(i, j, nu, nv)));
  }
  sampled.setBkColour(0, 1, 0);

  // As many control points as the turns of the sampled surface need.
  const int nuFit = std::max(3, countForAngle(largestTurn(sampled, true)) - 1);
  const int nvFit = std::max(3, countForAngle(largestTurn(sampled, false)) - 1);
  logfile::diagnostics() << "uMaxChange=" << largestTurn(sampled, true)
                         << " vMaxChange=" << largestTurn(sampled, false) << '\n'
                         << "new nu=" << nuFit << " new nv = " << nvFit << '\n';
  CDataPointGrid grid(nuFit, nvFit);
  for (int i = 0; i < nuFit; ++i) {
    for (int j = 0; j < nvFit; ++j) {
      // The same rectangle as before, divided by the new counts. Each sample carries its plane
      // coordinates as parameters.
      const Vector at = planeAt(i, j, nuFit, nvFit);
      grid(i, j) = CDataPoint(field.evaluate(at), Vector(at[0], at[1]));
    }
  }
  std::unique_ptr<NurbsSurf> refit = SolveSparseLScg_MTSAVE(grid);
  if (!refit) return nullptr;
  refit->setBkColour(0, 0, 1);
  // A folded refit gives way to the sampled surface, which is returned even if its own net is
  // folded, so a non-null result does not promise an unfolded net.
  if (iTorv::isControlNetFolded(*refit)) {
    logfile::diagnostics() << "g is a bad surface. using sampled g0 as start surface\n";
    refit = std::make_unique<NurbsSurf>(sampled);
    refit->setBkColour(1, 1, 0);
  }
  if (iTorv::isControlNetFolded(*refit)) {
    logfile::diagnostics() << "g is a bad surface. using g0 as start surface\n";
    refit->copyFrom(sampled);
  }
  return refit;
}
