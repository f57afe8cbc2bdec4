#include "analysis/pin_check.h"

#include <cmath>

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
