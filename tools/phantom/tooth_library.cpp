#include "tools/phantom/tooth_library.h"

#include <vtkImageData.h>

#include "tools/phantom/arch.h"
#include "tools/phantom/contouring.h"
#include "tools/phantom/teeth.h"

namespace phantom {
namespace {

/// Around a crown of the lower jaw, whatever its tilt: cusps lie near z = 0 and no crown is
/// longer than 10 mm.
constexpr double kReach = 8;
constexpr double kBelow = -13, kAbove = 3;

vtkSmartPointer<vtkImageData> sampleCrown(const ToothShape& tooth, double cell) {
  const Vec3 centre = toVec(tooth.landmarks().neck);
  const Vec3 low(centre.x() - kReach, centre.y() - kReach, kBelow);
  const Vec3 high(centre.x() + kReach, centre.y() + kReach, kAbove);
  auto image = makeField(low, high, cell);
  const Eigen::Map<const Eigen::Vector3i> size(image->GetDimensions());
  auto* depths = static_cast<float*>(image->GetScalarPointer());
  forEachIndex(size.z(), [&](int k) {
    for (int j = 0; j < size.y(); ++j) {
      for (int i = 0; i < size.x(); ++i) {
        const double depth = -tooth.crownDistanceAt(low + cell * Vec3(i, j, k));
        // A corner on the surface itself would give triangles without area.
        depths[(static_cast<std::size_t>(k) * size.y() + j) * size.x() + i] =
            static_cast<float>(std::copysign(std::max(std::abs(depth), 0.02 * cell), depth));
      }
    }
  });
  return image;
}

/// The crown above its neck, in one piece.
Scan meshCrown(const ToothShape& tooth, double cell) {
  const auto aboveNeck = [&tooth](const Vec3& point) { return tooth.heightAboveNeck(point); };
  return toScan(largestContourPiece(*sampleCrown(tooth, cell), aboveNeck, cell), Pose{});
}

Scan mirroredInZ(Scan crown) {
  for (auto& vertex : crown.vertices) vertex[2] = -vertex[2];
  for (auto& triangle : crown.triangles) std::swap(triangle[1], triangle[2]);
  return crown;
}

}  // namespace

ToothLibrary makeToothLibrary(double cell) {
  ToothLibrary library;
  constexpr double kEnd = 60;
  library.start = -kEnd;
  for (double along = -kEnd; along <= kEnd; along += library.step) {
    library.arch.push_back(toPoint(archFrame(along).point));
  }
  for (const int lowerQuadrant : {3, 4}) {
    for (int position = 1; position <= 7; ++position) {
      const ToothShape shape(10 * lowerQuadrant + position);
      const Scan crown = meshCrown(shape, cell);
      // The upper quadrant on the same side: 2 over 3, 1 over 4.
      const int upperQuadrant = lowerQuadrant == 3 ? 2 : 1;
      library.teeth.push_back({lowerQuadrant, position, shape.along(), crown});
      library.teeth.push_back({upperQuadrant, position, shape.along(), mirroredInZ(crown)});
    }
  }
  return library;
}

}  // namespace phantom
