#include "guide/compute/moved_design.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "kernel/base/transformation.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/tools/transform_mesh.h"

namespace {

std::shared_ptr<const CFlatMesh> movedMesh(const std::shared_ptr<const CFlatMesh>& mesh,
                                           const C3DTransformation& motion) {
  if (!mesh) return nullptr;
  auto moved = std::make_shared<CFlatMesh>(*mesh);
  transformMesh(*moved, motion);
  return moved;
}

GuideXform movedPlacement(const GuideXform& placement, const C3DTransformation& motion) {
  const std::array<double, 16> m = motion.getMatrix4x4();
  GuideXform moved{};
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += m[4 * row + k] * placement[4 * k + column];
      moved[4 * row + column] = sum;
    }
  }
  return moved;
}

ON_Xform movedPlacement(const ON_Xform& placement, const C3DTransformation& motion) {
  GuideXform rows{};
  std::copy(placement.data(), placement.data() + 16, rows.begin());
  const GuideXform moved = movedPlacement(rows, motion);
  return ON_Xform(moved.data());
}

void moveRequest(ReductionSurfaceRequest& request, const C3DTransformation& motion) {
  for (ReductionImplant& implant : request.implants) {
    implant.placement = movedPlacement(implant.placement, motion);
    implant.buccal = motion.rotateVector(Point3d(implant.buccal));
    implant.mesial = motion.rotateVector(Point3d(implant.mesial));
  }
  for (Point3d& point : request.archSamples) point = motion.transformVertex(point);
  request.vertical = motion.rotateVector(Point3d(request.vertical));
}

}  // namespace

GuideSnapshot movedDesign(const GuideSnapshot& design, const C3DTransformation& motion) {
  GuideSnapshot moved = design;
  for (GuideElementSnapshot& element : moved.elements) {
    for (GuidePoint& point : element.points) {
      point.position = motion.transformVertex(Point3d(point.position));
      if (point.normal) point.normal = motion.rotateVector(Point3d(*point.normal));
    }
  }
  moved.scan = movedMesh(design.scan, motion);
  moved.reductionSurface = movedMesh(design.reductionSurface, motion);
  if (moved.workingDirection)
    moved.workingDirection = motion.rotateVector(Point3d(*moved.workingDirection));
  for (GuideImplantSnapshot& implant : moved.implants) {
    implant.placement = movedPlacement(implant.placement, motion);
  }
  for (Point3d& point : moved.arch) point = motion.transformVertex(point);
  if (moved.reductionRequest) moveRequest(*moved.reductionRequest, motion);
  for (ConnectorImplant& implant : moved.connectorImplants) {
    implant.origin = motion.transformVertex(Point3d(implant.origin));
    implant.axis = motion.rotateVector(Point3d(implant.axis));
    implant.buccal = motion.rotateVector(Point3d(implant.buccal));
  }
  return moved;
}

C3DTransformation frameOfDesign(const GuideSnapshot& design) {
  C3DTransformation frame;
  if (!design.scan || design.scan->getNumberOfVertices() == 0) return frame;
  const std::span<const Point3f> vertices = design.scan->vertices();
  Vec3d sum;
  for (const Point3f& vertex : vertices) sum += Vec3d(Point3d(vertex));
  const Vec3d mean = sum / static_cast<double>(vertices.size());
  // Each coordinate is a multiple of the spacing of floats as far out, and so is the move.
  const Box3f& box = design.scan->getBoundingBox();
  const float farthest = std::max(box.min.maxAbsComponent(), box.max.maxAbsComponent());
  const double step = std::nextafter(farthest, INFINITY) - farthest;
  for (int axis = 0; axis < 3; ++axis)
    frame.translation[axis] = -step * std::round(mean[axis] / step);
  return frame;
}
