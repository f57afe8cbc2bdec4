/*
 * Draws the device in a given pose as a debug scene of curves and surfaces, and writes a mesh to a
 * second file beside it. Small helpers build tubes and legs by interpolating circles, and one
 * writer passes the entities to the stream and skips those that could not be made. The scene shows
 * the fixed base with the drill point, then the platform with what it carries, which is moved from
 * the device's current pose into the given one.
 */
#include "guide/device/device_geometry.h"

#include <fstream>
#include <string>

#include <QString>

#include "catalogue/pol_meshes.h"
#include "guide/device/stewart_platform.h"
#include "kernel/base/log.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/tools/transform_mesh.h"
#include "kernel/nurbs/approximation/re_interpolation.h"
#include "kernel/nurbs/construction/loft.h"
#include "kernel/nurbs/reshape/transform.h"
#include "kernel/nurbs/shapes/arcs.h"
#include "kernel/nurbs/shapes/planes.h"
#include "kernel/nurbs/shapes/turned_surfaces.h"
#include "kernel/nurbs/spline/polylines.h"

namespace {

// Spaces the circles evenly from p0 to p1: radii {6, 10, 6} put them at 0, 1/2 and 1 of the way.
// At least two radii are needed, since the fraction is divided by their count less one.
std::unique_ptr<iTorv::NurbsSurf> surfaceThroughCircles(const Vector& p0, const Vector& p1,
                                                        std::initializer_list<double> radii) {
  Vector axis = p1 - p0;
  // The floor keeps the division finite when p0 and p1 coincide; the axis is then the zero vector.
  axis.divideBy(std::max(axis.norm(), 2.2e-16));
  // Owns the circles that sections only points to, so it has to live until interpolCurves returns.
  // Growing this vector moves the owners and not the circles, which keeps the borrowed pointers
  // valid.
  std::vector<std::unique_ptr<iTorv::NurbsSurf>> circles;
  std::vector<const iTorv::NurbsSurf*> sections;
  const int last = static_cast<int>(radii.size()) - 1;
  int i = 0;
  for (const double radius : radii) {
    Vector centre = p0;
    centre.addScaled(static_cast<double>(i++) / last, p1 - p0);
    circles.push_back(circleCurve(centre, axis, radius));
    sections.push_back(circles.back().get());
  }
  return interpolCurves(sections);
}

void writeEntity(std::ostream& out, std::unique_ptr<iTorv::NurbsSurf> entity, bool lineFeed,
                 const Vec3d* colour = nullptr) {
  if (!entity) return;
  if (colour) entity->setBkColour(colour->x(), colour->y(), colour->z());
  entity->write(out);
  if (lineFeed) out << '\n';
}

std::unique_ptr<iTorv::NurbsSurf> line(const Point3d& a, const Point3d& b) {
  return makeNurbsLineFromVertices(a, b);
}

// The name up to its last dot, and ".pol".
std::string polNameOf(std::string_view fileName) {
  // Without a dot, rfind gives npos and substr keeps the whole name: "scene.out" and "scene" both
  // become "scene.pol".
  const std::size_t dot = fileName.rfind('.');
  return std::string(fileName.substr(0, dot)) + ".pol";
}

}  // namespace

std::unique_ptr<iTorv::NurbsSurf> makeTubeSurface(const Vector& p0, const Vector& p1, double r0,
                                                  double r1) {
  return surfaceThroughCircles(p0, p1, {r0, r1 < 0 ? r0 : r1});
}

std::unique_ptr<iTorv::NurbsSurf> makeLegSurface(const Vector& p0, const Vector& p1) {
  return surfaceThroughCircles(p0, p1, {6, 10, 6});
}

void CSPlatform::writeDeviceGeometry(const C3DTransformation& configuration,
                                     std::string_view fileName) {
  // The legs drawn are those kept, whether or not the scene is written.
  computeLegLengths(configuration);
  std::ofstream out;
  if (!logfile::openDebugStream(out, fileName)) return;
  const Vec3d green(0, 1, 0);
  const Vec3d red(1, 0, 0);
  const Point3d origin;
  const double drillHeight = z0 + drillPointHeight;

  // E carries the current platform into `configuration`; d is the drill point seen from there.
  const Matrix3 turn = configuration.rotation * trafo.inverse().rotation;
  const C3DTransformation carried(turn, Vector(configuration.translation), {});
  // When the configuration equals trafo, turn is the identity and platformOrigin + toDrill is (0,
  // 0, drillHeight) again. In another pose the two planes drawn at these points lie apart by as
  // much as the platform has carried the point away.
  const Vec3d toDrill = turn * (Point3d(0, 0, drillHeight) - trafo.transformVertex(origin));
  const Point3d platformOrigin = configuration.transformVertex(origin);

  writeEntity(out, line(origin, Point3d(10, 0, 0)), false, &green);
  writeEntity(out, line(origin, Point3d(0, 10, 0)), false, &red);
  writeEntity(out, makeTubeSurface(Vector(0, 0, drillHeight - 5), Vector(0, 0, drillHeight + 5), 3),
              false);
  writeEntity(out, planeSurface(Vector(0, 0, drillHeight), Vector(0, 0, 1), 10), true);
  writeEntity(out, makeTubeSurface(Vector(origin), Vector(platformOrigin), 1), false);
  std::array<Point3d, 6> joints;
  for (int k = 0; k < 6; ++k) {
    joints[k] = configuration.transformVertex(platformJoints[k]);
    writeEntity(out, makeLegSurface(Vector(baseJoints[k]), Vector(joints[k])), true);
    writeEntity(out, line(baseJoints[k], joints[k]), true);
  }
  writeEntity(out, line(platformOrigin, carried.transformVertex(Point3d(10, 0, 0))), false, &green);
  writeEntity(out, line(platformOrigin, carried.transformVertex(Point3d(0, 10, 0))), false, &red);
  writeEntity(out,
              circleCurve(Vector(platformOrigin), Vector(configuration.rotation * Vec3d(0, 0, 1)),
                          platformRadius),
              true);
  writeEntity(out, line(platformOrigin, platformOrigin + toDrill), true);
  writeEntity(out, planeSurface(Vector(platformOrigin + toDrill), Vector(0, 0, 1), 10), true);
  for (int k = 0; k < 6; ++k) {
    writeEntity(out, line(origin, baseJoints[k]), false);
    writeEntity(out, line(platformOrigin, joints[k]), false);
    writeEntity(out, sphereSurface(Vector(baseJoints[k]), 10), false);
    writeEntity(out, sphereSurface(Vector(joints[k]), 10), false);
  }
  writeEntity(out, circleCurve(Vector(origin), Vector(0, 0, 1), baseRadius), true);

  // The drill point's frame: what the platform carries is drawn relative to it.
  C3DTransformation atDrill = carried;
  // The shift is applied after the turn, so the origin of the carried geometry lands on
  // platformOrigin + toDrill.
  atDrill.combineWith(C3DTransformation(Matrix3(), Vector(toDrill), {}));
  for (const CParametricGeometry* curve : attachedCurves) {
    if (!curve) continue;
    // The attached curve itself stays where it is, because only this copy is moved. A curve that
    // cannot be copied or transformed is left out, and the others are still drawn.
    std::unique_ptr<iTorv::NurbsSurf> copy = reInterpolate(*curve, 0.1, 3, true);
    if (!copy || !transformNurbsSurf(copy.get(), atDrill)) continue;
    writeEntity(out, std::move(copy), true);
  }

  // Reached only when the scene's stream could be opened, so the mesh file does not appear without
  // a scene.
  if (std::unique_ptr<CFlatMesh> brick = loadPolMeshFromResource("brick3002VolumeView")) {
    transformMesh(*brick, atDrill);
    brick->writePolFile(logfile::debugPath(polNameOf(fileName)));
  }
}
