/*
 * Finds a cylindrical pin in a scan and gives its place as a motion of the planned frame.
 * findCheckPin places a cylinder at the plan, fits it to the scan and adds the fitted motion to
 * the placement. computePinAxisCorrection uses no cylinder: it gathers the facets around the
 * planned axis, takes the principal axis of the largest piece and maps the planned axis and top
 * onto those found. The radius tables and matrix conversions are plain helpers.
 */
#include "analysis/pin_check.h"

#include <cmath>
#include <limits>

#include "kernel/base/point_fit.h"
#include "kernel/base/vector.h"

#include "kernel/mesh/tools/transform_mesh.h"
#include "kernel/nurbs/reshape/transform.h"
#include "kernel/nurbs/shapes/turned_surfaces.h"
#include "kernel/nurbs/tessellation/tessellation.h"
#include "registration/mesh_fit.h"

namespace {

// The pin must be seen over its length to count: the fit pairs about 200 places of it with the
// scan within 2 mm, and 70 of them at least.
constexpr MeshFitOptions kPinFit{.sampleBudget = 200,
                                 .pairingDistance = 2.0,
                                 .passLimit = 12,
                                 .normalCheck = true,
                                 .pointToPoint = false,
                                 .minPoints = 70};

}  // namespace

// Kit 51 alone looks at the implant's diameter, within 0.001 so that a slightly rounded 3.3 still
// matches: 3.3004 gives 1.76, 4.1 gives 2.26.
double standardCheckPinRadius(int kitEnum, double implantDiameter, double innerRadiusSleeve) {
  switch (kitEnum) {
    case 1:
    case 21:
      return 2.65;
    case 6:
      return 2.25;
    case 51:
      return std::abs(implantDiameter - 3.3) < 0.001 ? 1.76 : 2.26;
    default:
      return innerRadiusSleeve;
  }
}

// Not interchangeable with standardCheckPinRadius: kit 51 gets the sleeve's inner radius here,
// while kits 44 and 52 have radii of their own.
double sleevePinRadius(int kitEnum, double innerRadiusSleeve) {
  switch (kitEnum) {
    case 1:
    case 21:
      return 2.65;
    case 6:
      return 2.25;
    case 44:
      return 1.05;
    case 52:
      return 1.15;
    default:
      return innerRadiusSleeve;
  }
}

ON_Xform toXform(const C3DTransformation& motion) {
  const std::array<double, 16> rows = motion.getMatrix4x4();
  ON_Xform xform;
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) xform[row][column] = rows[4 * row + column];
  return xform;
}

C3DTransformation toTransformation(const ON_Xform& xform) {
  return C3DTransformation(xform.data());
}

std::optional<FoundCheckPin> findCheckPin(const CFlatMesh& scan, const ON_Xform& planned,
                                          const CheckPinModel& model,
                                          const C3DTransformation& preAlignment) {
  const auto surface =
      coneSurface(model.radius, model.radius, model.top, model.top - model.length, true, false);
  if (!surface) return std::nullopt;
  C3DTransformation placement = toTransformation(planned);
  // Motions are combined in the order they apply: the plan, the pre-alignment and, after the fit,
  // the fitted motion. Another order would move the pin elsewhere.
  placement.combineWith(preAlignment);
  transformNurbsSurf(surface.get(), placement);
  iTorv::NurbsSurf* moving[] = {surface.get()};
  const std::optional<MeshFit> fit = MeshNurbsBestFit(scan, moving, kPinFit);
  if (!fit) return std::nullopt;

  FoundCheckPin found;
  meshFromNurbsSurfPerSpan(surface.get(), found.pin, 2, 2);
  found.pin.mergeDuplicateVertices(1e-6);
  // The pin moved with the implant's frame: its top stays on the axis at the same height.
  placement.combineWith(fit->motion);
  found.realised = toXform(placement);
  return found;
}

C3DTransformation computePinAxisCorrection(const CFlatMesh& scan, const ON_Xform& pinPlacement,
                                           double radius) {
  const ON_3dPoint top = pinPlacement * ON_3dPoint(0, 0, 0);
  ON_3dVector down = pinPlacement * ON_3dVector(0, 0, -1);
  down.Unitize();
  const Point3f P0(top.x, top.y, top.z);
  const Vec3f d(down.x, down.y, down.z);
  MK::List<int> near;
  const float reach = static_cast<float>(5 * radius);
  for (int polygon = 0; polygon < scan.getNumberOfPolygons(); ++polygon) {
    const Vec3f off = scan.getPolygonCentroid(polygon) - P0;
    // Without its part along d, off is the distance from an endless axis line: off (3, 4, 10) and
    // d (0, 0, -1) give 5, within the reach of 10 for radius 2.
    if ((off - dot(off, d) * d).squaredLength() < reach * reach) near.push_back(polygon);
  }
  if (near.size() <= 30) return {};

  CFlatMesh selected;
  scan.copyPolygonsTo(near, selected);
  auto pieces = selected.splitIntoComponents();
  const CFlatMesh* patch = &selected;
  for (const auto& piece : pieces) {
    // The first piece replaces the whole selection whatever its size, since by count no piece
    // could beat it. Of equal pieces the earlier stays.
    if (piece->getNumberOfPolygons() > patch->getNumberOfPolygons() || patch == &selected)
      patch = piece.get();
  }
  std::vector<Point3f> centroids;
  for (int polygon = 0; polygon < patch->getNumberOfPolygons(); ++polygon)
    centroids.push_back(patch->getPolygonCentroid(polygon));
  const PrincipalAxes axes = principalAxesOfPoints(std::span<const Point3f>(centroids));
  Vec3d n = axes.direction().normalized();
  // The top of the pin is the place of the patch farthest up the planned axis.
  float highest = std::numeric_limits<float>::max();
  Point3d pinTop;
  for (const Point3f& centroid : centroids) {
    if (const float along = dot(centroid - P0, d); along < highest) {
      highest = along;
      pinTop = Point3d(centroid);
    }
  }
  // A principal axis may come out pointing either way. Both axes must point down, or the motion
  // would turn the pin over.
  if (dot(n, Vec3d(d)) < 0) n = -n;
  // pinTop is a facet's centroid and may lie off the axis; its foot on the fitted axis is the
  // point that matches P0.
  const Point3d O1 = axes.centre + dot(pinTop - axes.centre, n) * n;
  const auto frameOf = [](const Point3d& origin, const Vec3d& axis) {
    const Vector z(axis[0], axis[1], axis[2]);
    Vector x = orthogonalVector(z);
    x.normalize();
    return C3DCooSys(Vector(origin[0], origin[1], origin[2]), x, cross(z, x));
  };
  return C3DTransformation(frameOf(Point3d(P0), Vec3d(d)), frameOf(O1, n));
}
