// The bodies that come from the implant's sleeve definition, and what is cut into them.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "implants/bodies/mesh_steps.h"
#include "implants/bodies/sleeve_body_stages.h"
#include "implants/kits/kit_table.h"
#include "implants/sleeves/sleeve_definition.h"
#include "kernel/base/transformation.h"
#include "kernel/boolean/mesh_boolean.h"
#include "kernel/boolean/repair/clean_mesh.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/search/forward_hit.h"
#include "kernel/mesh/tools/box_mesh.h"
#include "kernel/mesh/tools/transform_mesh.h"
#include "kernel/nurbs/spline/nurbs_surf.h"
#include "kernel/nurbs/tessellation/cylinder_mesh.h"

namespace {

using std::numbers::pi;

/// The sleeve's length after a trim from below, where the definition allows one.
double trimmedLength(const SleeveBodySnapshot& implant) {
  // The implant's own sleeve length is loaded first, so it is the answer wherever the definition
  // does not allow a trim from below.
  const CSleeveDefinition definition(implant.definition);
  double length = implant.sleeve.length;
  if (definition.canBeTrimmedFromBelow()) definition.getDouble("L", length);
  return length;
}

/// Copies of a slot about the axis, the first turned by `start`, each next by `step`.
std::unique_ptr<CFlatMesh> slotRing(const Vec3d& size, const Vec3d& at, double start, double step,
                                    int count) {
  // The slot is shifted away from the axis before it is turned. In the other order the turn about
  // z would spin the box in place and the shift would then put it at the same angle for each
  // `start`.
  auto slot = makeBoxMesh(size);
  slot->subdivide(true);
  slot->subdivide(true);
  moveMesh(*slot, at);
  rotateMeshAboutZ(start, *slot);
  auto cutter = std::make_unique<CFlatMesh>();
  for (int i = 0; i < count; ++i) {
    cutter->appendMesh(*slot);
    // The slot itself is turned on after it has been copied, so copy i stands at start + i * step.
    // A start of pi/6 with a step of pi/3 and six copies gives 30, 90, 150, 210, 270 and 330
    // degrees.
    rotateMeshAboutZ(step, *slot);
  }
  cutter->mergeDuplicateVertices(1e-8);
  return cutter;
}

}  // namespace

// Returns null for an implant without a definition, which `buildSleeveSupport` takes as the sign
// to draw the ring's section from the kit's sizes instead. The plan's values are written into a
// local definition, so the implant's text stays as it is.
std::unique_ptr<iTorv::NurbsSurf> buildSleeveSurface(const SleeveBodySnapshot& implant,
                                                     double topEx, double apexEx,
                                                     bool catchSleeveBelow) {
  if (implant.definition.empty()) return nullptr;
  CSleeveDefinition definition(implant.definition);
  definition.setDouble("H", implant.sleeve.distance);
  definition.setDouble("topEx", topEx);
  definition.setDouble("apexEx", apexEx);
  definition.setDouble("catchSleeveBelow", catchSleeveBelow ? 1 : 0);
  // The planned length goes in only where the definition allows a trim from below; a fixed sleeve
  // keeps the length that it defines.
  if (definition.canBeTrimmedFromBelow()) definition.setDouble("L", implant.sleeve.length);
  return definition.getSurface();
}

// The definition builds the body, which is brought to the planned height, appended to `out` and
// then given its glue channels and slots there. Those last steps work on the whole of `out`,
// including what it held before the call. A false return after the append leaves the new body in
// `out`, and an empty definition returns false without a text in `failure`.
bool buildSleeveHousingMesh(const SleeveBodySnapshot& implant, CFlatMesh& out, double offset,
                            bool catchSleeveBelow, const SleeveBodyOptions& options,
                            std::string* failure) {
  if (implant.definition.empty()) return false;
  CSleeveDefinition definition(implant.definition);
  definition.setDouble("catchSleeveBelow", catchSleeveBelow ? 1 : 0);
  definition.setDouble("extraLengthForFixationPin", implant.length + 3.32);
  const bool trimmable = definition.canBeTrimmedFromBelow();
  const double distance = implant.sleeve.distance;
  definition.setDouble("H", distance);
  auto body = definition.buildBodyMesh(offset, failure);
  if (!body) return false;
  // A definition may hold its own height; its body is then brought to the implant's.
  double height = distance;
  // A planned distance of 9 against a height of 10 held by the definition moves the body by 9 - 10
  // = -1, that is, downwards.
  if (trimmable && definition.getDouble("H", height)) moveMesh(*body, {0, 0, distance - height});
  out.appendMesh(*body, true);
  if (!addSleeveSupportCutouts(implant, out, options)) {
    if (failure) *failure = "the sleeve's housing could not take its glue channels or slots";
    return false;
  }
  cleanMesh(&out);
  return true;
}

// Glue channels come first, then the slots that belong to the kit. Each is combined with kUnion,
// and the first one that fails ends the work, with the earlier ones already in the mesh.
bool addSleeveSupportCutouts(const SleeveBodySnapshot& implant, CFlatMesh& mesh,
                             const SleeveBodyOptions& options) {
  if (CSleeveDefinition(implant.definition).printSleeveHousing() &&
      !addSleeveGlueChannels(implant, mesh, options, true)) {
    return false;
  }
  const double a = options.topThickness + 2.7;
  const double r = implant.sleeve.innerRadius;
  const double D = implant.sleeve.distance;
  const double L = implant.sleeve.length;
  if (isKitWithNarrowSleeve(implant)) {
    // With a top thickness of 1, a is 3.7; for an inner radius of 2.5 the slot is then moved to y
    // = 0.2 - 2.5 - 1.85 = -4.15. The three copies stand 120 degrees apart.
    const auto ring =
        slotRing({0.8, a, 1.25}, {0, 0.2 - r - a / 2, L + D - 0.23 + 0.375}, 0, 2 * pi / 3, 3);
    if (!combineInto(mesh, *ring, kUnion)) return false;
  }
  if (implant.kit == oxaSurgicalKit::Merrowin) {
    // The height comes from `trimmedLength` and not from L, so where the definition can be trimmed
    // these slots follow the length it holds.
    const auto ring = slotRing(
        {0.8, a, 0.5}, {0, 0.2 - r - a / 2, trimmedLength(implant) + D - 0.23}, pi / 6, pi / 3, 6);
    if (!combineInto(mesh, *ring, kUnion)) return false;
  }
  return true;
}

// Rays sent outwards from near the axis find the wall of the mesh, and a cylinder is placed at
// each hit. The cylinders are gathered first and combined with the mesh in one step, so a ray does
// not meet a channel made earlier in the same call.
bool addSleeveGlueChannels(const SleeveBodySnapshot& implant, CFlatMesh& mesh,
                           const SleeveBodyOptions& options, bool unite) {
  // Nothing asked for counts as success. The test on the count also keeps n above zero for the
  // divisions below.
  if (!(options.glueVertical || options.glueHorizontal) || options.glueCount <= 0) return true;
  const int n = options.glueCount;
  const double rho = options.glueDiameter / 2;
  const double D = implant.sleeve.distance;
  const double L = implant.sleeve.length;
  // This is half the groove's height. For L = 5 it is 1.85: a groove centred that far above a hit
  // at D + 1.5 ends at D + 5.2, which is 0.2 beyond the sleeve's top at D + L.
  const double c = (0.7 * L + 0.2) / 2;
  // The number of sides follows the height within limits: 2c = 3.7 is cut to 3 and raised to 7,
  // and a very long groove stops at 27.
  const int around = std::clamp(static_cast<int>(2 * c), 7, 27);
  const auto groove = makeCylinderMesh(rho / 2 + 0.002, c + 0.002, true, around, 7);

  CFlatMesh cutters;
  for (int i = 0; i < n; ++i) {
    const double theta = pi / 7 + 2 * pi * i / n;
    const Vec3f d(static_cast<float>(std::cos(theta)), static_cast<float>(std::sin(theta)), 0);
    if (options.glueVertical) {
      const Point3f from = Point3f(0, 0, static_cast<float>(D + 0.3 * L)) + 0.25f * d;
      const auto hit = findNearestForwardHit(mesh, from, d);
      if (!hit) continue;
      CFlatMesh copy = *groove;
      // The groove's axis is drawn back from the wall towards the sleeve's axis by a tenth of rho,
      // so that the cylinder lies across the wall.
      const Point3f at =
          *hit + Vec3f(0, 0, static_cast<float>(c)) - static_cast<float>(0.1 * rho) * d;
      moveMesh(copy, Vec3d(Point3d(at)));
      cutters.appendMesh(copy, true);
    }
    if (options.glueHorizontal) {
      // Half a step further round than the vertical groove, so the two kinds alternate: with n = 4
      // the grooves are 90 degrees apart and the holes lie 45 degrees from them.
      const double thetaH = theta + pi / n;
      const Vec3f dh(static_cast<float>(std::cos(thetaH)), static_cast<float>(std::sin(thetaH)), 0);
      const Point3f from = Point3f(0, 0, static_cast<float>(D + 0.6 * L)) + 0.25f * dh;
      const auto hit = findNearestForwardHit(mesh, from, dh);
      if (!hit) continue;
      auto hole = makeCylinderMesh(rho + 0.002, 2.002, true, 37, 7);
      // The cylinder is turned from z to the ray's direction and its centre set 1.8 beyond the
      // hit, so it runs outwards through the wall.
      C3DTransformation place;
      place.rotation = RotationMatrix(Vector(0, 0, 1), Vector(dh[0], dh[1], dh[2]));
      place.translation = Vec3d(Point3d(*hit + 1.8f * dh));
      transformMesh(*hole, place);
      cutters.appendMesh(*hole, true);
    }
  }
  // When no ray has met the mesh there is nothing to combine; that is success and leaves the mesh
  // as it was.
  if (cutters.getNumberOfPolygons() == 0) return true;
  return combineInto(mesh, cutters, unite ? kUnion : kDifference);
}
