#include "guide/compute/moved_design.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

#include "kernel/base/rotation.h"
#include "kernel/base/solvers/matrix.h"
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

// Spreads nearer than this share no axis that the scan's shape tells apart from the others.
constexpr double kSpreadsApart = 0.02;
// A scan skewed less along an axis than this tells neither sense of it.
constexpr double kLeastSkew = 1e-3;
// A cast's plinth is flat and its walls stand upright: along its own axes those planes would lie
// along the planes of the computation's grids, where a few nanometres of rounding decide on which
// side of one a facet falls. A fixed oblique turn after the scan's axes keeps them off: over the
// casts' seeded designs, the fitting sides stood up to 47 µm from the origin's without it, 12 µm
// with it.
const RotationMatrix kOblique(Vector(0.3, -0.7, 0.5), 0.41);

// The scan's own axes as the rows of a rotation: along its spreads from the widest, each pointing
// where it reaches farther (its third moment), the last so that the frame is not mirrored. None
// where two spreads are alike or an axis is hardly skewed: there the scan's shape does not tell
// its axes, and a placement's rounding could turn them.
std::optional<Matrix3> axesOfScan(std::span<const Point3f> vertices, const Point3d& mean) {
  Matrix covariance(3, Matrix::Type::Symmetric);
  for (const Point3f& vertex : vertices) {
    const Vec3d d = Point3d(vertex) - mean;
    for (int row = 0; row < 3; ++row) {
      for (int column = 0; column <= row; ++column) covariance(row, column) += d[row] * d[column];
    }
  }
  const std::vector<Matrix::Eigenpair> pairs = covariance.eigenpairs();
  if (pairs.size() != 3 || pairs[0].value <= 0) return std::nullopt;
  for (int k = 0; k < 2; ++k) {
    if (pairs[k + 1].value - pairs[k].value < kSpreadsApart * pairs[k + 1].value)
      return std::nullopt;
  }
  std::array<Vec3d, 2> axes;
  for (int k = 0; k < 2; ++k) {
    const Vector& v = pairs[2 - k].vector;
    const Vec3d axis(v[0], v[1], v[2]);
    double third = 0;
    for (const Point3f& vertex : vertices) third += std::pow(dot(Point3d(vertex) - mean, axis), 3);
    const double n = static_cast<double>(vertices.size());
    const double skew = third / n / std::pow(pairs[2 - k].value / n, 1.5);
    if (std::abs(skew) < kLeastSkew) return std::nullopt;
    axes[k] = skew > 0 ? axis : -axis;
  }
  return Matrix3(axes[0], axes[1], cross(axes[0], axes[1]));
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
  moved.caseZ = motion.rotateVector(Point3d(moved.caseZ));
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
  if (const std::optional<Matrix3> axes = axesOfScan(vertices, Point3d(mean))) {
    frame.rotation = kOblique * *axes;
    frame.centre = Point3d(mean);
    return frame;
  }
  // Each coordinate is a multiple of the spacing of floats as far out, and so is the move.
  const Box3f& box = design.scan->getBoundingBox();
  const float farthest = std::max(box.min.maxAbsComponent(), box.max.maxAbsComponent());
  const double step = std::nextafter(farthest, INFINITY) - farthest;
  for (int axis = 0; axis < 3; ++axis)
    frame.translation[axis] = -step * std::round(mean[axis] / step);
  return frame;
}
