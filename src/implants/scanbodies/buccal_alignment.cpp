/*
 * Turns parts about an implant's axis until a chosen direction faces the cheek. The angle is
 * measured in the implant's frame, rounded to the steps that the connection permits, and applied
 * to the placement. Without an arch the placement comes back unturned.
 */
#include "implants/scanbodies/buccal_alignment.h"

#include <cmath>
#include <numbers>

#include "implants/implant.h"
#include "implants/implant_environment.h"
#include "kernel/base/rotation.h"

namespace {

constexpr ON_3dVector kAxis{0, 0, 1};

Vector vector(const ON_3dVector& v) { return Vector(v.x, v.y, v.z); }

}  // namespace

std::optional<double> angleToBuccal(const oxaImplant& implant, const ON_Xform& placement,
                                    const ON_3dVector& reference) {
  const auto arch = implant.getArchDirections();
  if (!arch) return std::nullopt;
  // The arch's direction is brought into the implant's frame, where `reference` and the axis are
  // given.
  const ON_3dVector buccal = placement.Inverse() * arch->buccal;
  return angleAroundAxis(vector(reference), vector(buccal), vector(kAxis));
}

double snapToStep(double angle, double step) {
  if (step <= 0) return angle;
  // Counts whole half steps and moves an odd count on to the next even one. With a step of 60°,
  // 100° holds 3 halves, which become 4 and give 120°; 80° holds 2 and gives 60°.
  auto halves = static_cast<long>(angle / (step / 2));
  if (halves % 2 != 0) halves += halves > 0 ? 1 : -1;
  return static_cast<double>(halves / 2) * step;
}

ON_Xform alignToBuccal(const oxaImplant& implant, const ON_Xform& placement,
                       const ON_3dVector& reference, double step) {
  const auto angle = angleToBuccal(implant, placement, reference);
  if (!angle) return placement;
  const ON_Xform turn = ON_Xform::Rotation(snapToStep(*angle, step), kAxis);
  return turn == ON_Xform::Identity() ? placement : placement * turn;
}

ON_Xform computeScanBodyTransform(const oxaImplant& implant, const ON_3dVector& oralBuccal) {
  const ON_Xform placement = implant.getPlacement();
  ON_3dVector ofConnection;
  int positions = 0;
  if (!implant.readConnectionGeometry(ofConnection, positions) || positions <= 0) return placement;
  // The lower bound prevents a division by zero for a zero vector.
  const double length =
      std::max(std::sqrt(std::max(0.0, ON_DotProduct(oralBuccal, oralBuccal))), 2.2e-16);
  return alignToBuccal(implant, placement, oralBuccal / length, 2 * std::numbers::pi / positions);
}
