/*
 * Fits a surface, or just a plane, to a set of points. A surface starts as a flat patch in the
 * plane of the points, and projecting the points onto it gives them their first parameters. The
 * choice of control counts and kernel reads this flat patch, so both come before the imprint that
 * bends it. If the bent control net folds, the saved start is restored for a linear try and,
 * failing that, returned flat. The plane helpers at the end work on their own.
 */
#include "kernel/nurbs/construction/point_surfaces.h"

#include "kernel/base/min_area_rectangle.h"
#include "kernel/base/numeric.h"
#include "kernel/base/point_fit.h"
#include "kernel/base/rotation.h"
#include "kernel/base/solvers/rbf.h"
#include "kernel/base/statistics.h"
#include "kernel/nurbs/fitting/control_net_checks.h"
#include "kernel/nurbs/fitting/surface_imprint.h"
#include "kernel/nurbs/points/fit_points.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/projection/start_params.h"
#include "kernel/nurbs/shapes/planes.h"

using iTorv::NurbsSurf;

namespace {

Vector axisOfSmallestRectangle(const CDataPointSubset& points, const Ray3D& plane) {
  const Vector u = orthogonalVector(plane.direction).normalized();
  const Vector v = cross(plane.direction, u);
  std::vector<CVertex<double, 2>> flat;
  for (const CDataPoint& point : points.points()) {
    flat.emplace_back(dot(point.Point - plane.origin, u), dot(point.Point - plane.origin, v));
  }
  // u, v and the normal are right-handed, so an angle from u towards v in the flat picture is a
  // turn about the normal.
  return RotationMatrix(plane.direction, degToRad(minAreaRectangle(flat)->degrees)) * u;
}

std::unique_ptr<NurbsSurf> startPatch(const CDataPointSubset& points, const Ray3D& plane) {
  const PointSetFrame frame = fitPlaneToPointSet(
      points, {plane.origin, plane.direction, axisOfSmallestRectangle(points, plane)});
  // Points on one line or in one spot span no area, and a patch over them would have no usable
  // normal.
  if (!(std::min(frame.u.length(), frame.v.length()) > knots::kTolerance)) return nullptr;
  // The patch reaches 0.6 of each length to both sides of the centre: a length of 10 gives 12,
  // with 1 to spare at each end.
  auto patch = parallelogramSurface(
      frame.origin + frame.u.at(0.5) * frame.firstAxis + frame.v.at(0.5) * frame.secondAxis,
      0.6 * frame.u.length() * frame.firstAxis, 0.6 * frame.v.length() * frame.secondAxis);
  patch->rescale(kDirU, frame.u.start, frame.u.end);
  patch->rescale(kDirV, frame.v.start, frame.v.end);
  // These offsets are only first guesses. With u from 0 to 10 the patch covers -1 to 11 on
  // parameters 0 to 10, so a point at offset 0 belongs near 0.83; the projection corrects that.
  for (CDataPoint& point : points.points()) {
    const Vector offset = point.Point - frame.origin;
    point.uv = Vector(dot(offset, frame.firstAxis), dot(offset, frame.secondAxis));
  }
  projectPoints(*patch, points, 10);
  return patch;
}

// The longer side gets `count`, the shorter its share, at least 3; or both `count`.
std::pair<int, int> controlCounts(const NurbsSurf& patch, int count, bool fixed) {
  if (fixed) return {count, count};
  // Range lengths stand for side lengths because startPatch rescaled both ranges to the extents of
  // the points. With count 10 and sides of 20 and 8, the shorter side gets 4.
  const double d = patch.getRange(kDirU).length(), c = patch.getRange(kDirV).length();
  const auto share = [count](double shorter, double longer) {
    return std::max(3, static_cast<int>(std::ceil(count * shorter / longer)));
  };
  return c > d ? std::pair{share(d, c), count} : std::pair{count, share(c, d)};
}

// Where some normal nearly lies in the patch's plane the points wrap round its edge, and a linear
// field follows them without swinging out.
int kernelForNormals(const NurbsSurf& patch, const CDataPointSubset& points) {
  // The patch is still flat here, so the normal at one corner holds for all of it.
  const Vector normal = patch.getNormal(patch.getRange(kDirU).start, patch.getRange(kDirV).start);
  ValueStatistics leans;
  for (const CDataPoint& point : points.points()) {
    if (point.Normal.size() == 3) leans.add(std::abs(dot(normal, point.Normal)));
  }
  // For unit normals, 0.3 means one within about 17° of the plane. Fewer than three normals decide
  // nothing and leave the cubic kernel.
  return leans.count >= 3 && leans.minimum < 0.3 ? iPolScatteredDataRBF::kLinear
                                                 : iPolScatteredDataRBF::kCubic;
}

}  // namespace

std::unique_ptr<NurbsSurf> fitSurfaceToPoints(CDataPointSubset& points,
                                              const Vector& preferredNormal, int count,
                                              bool fixedCounts, bool reassign) {
  if (points.empty()) return nullptr;
  Ray3D plane = fitPlaneToIndexedPoints(points);
  // A vector that is not of unit length, such as a zero one, leaves the least-squares plane in
  // force.
  if (std::abs(preferredNormal.norm() - 1) < 0.01) plane.setDirection(preferredNormal);
  auto patch = startPatch(points, plane);
  if (!patch || count <= 1) return patch;
  const auto [nU, nV] = controlCounts(*patch, count, fixedCounts);
  const int kernel = kernelForNormals(*patch, points);
  const NurbsSurf start(*patch);
  imprintSurface(*patch, points, kernel, nU, nV, 120, reassign);
  if (!iTorv::isControlNetFolded(*patch)) return patch;
  patch->copyFrom(start);
  if (kernel != iPolScatteredDataRBF::kLinear &&
      imprintSurface(*patch, points, iPolScatteredDataRBF::kLinear, nU, nV, 50, true) &&
      !iTorv::isControlNetFolded(*patch)) {
    return patch;
  }
  // Both tries are dropped for the flat start. The points get fresh parameters so that these
  // belong to the surface returned and not to an abandoned one.
  patch->copyFrom(start);
  iTorv::assignStartParams(*patch, points, 2, 2, false);
  projectPoints(*patch, points, 20);
  return patch;
}

std::optional<Ray3D> planeOfPointList(std::span<const Vector> points) {
  if (points.size() < 3) return std::nullopt;
  const PrincipalAxes axes = principalAxesOfPoints(points);
  return Ray3D(axes.centre, axes.normal());
}

std::optional<Ray3D> planeOfCurveSamples(const CParametricGeometry& curve,
                                         std::span<const double> params) {
  std::vector<Vector> points;
  for (const double t : params) points.push_back(curve.pointAt(t));
  return planeOfPointList(points);
}

bool normalsNearlyInPlane(const CDataPointList& points) {
  const Vector normal = fitPlaneToPoints(points).direction;
  ValueStatistics leans;
  for (const CDataPoint& point : points) {
    if (point.Normal.size() == 3) leans.add(dot(point.Normal, normal));
  }
  // The product is negative only if the normals lean to both sides. The limit is about 0.52: leans
  // of -0.2 and 0.25 pass, -0.3 and 0.3 do not.
  return leans.count >= 3 && leans.minimum * leans.maximum < 0 &&
         leans.maximum - leans.minimum < 2 * std::cos(degToRad(75));
}
