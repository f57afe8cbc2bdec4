// The window through the support of a sleeve that is open at one side.

#include <numbers>

#include "implants/bodies/mesh_steps.h"
#include "implants/bodies/sleeve_body_stages.h"
#include "implants/sleeves/sleeve_definition.h"
#include "kernel/base/rotation.h"
#include "kernel/boolean/mesh_boolean.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/tools/box_mesh.h"
#include "kernel/nurbs/construction/loft.h"
#include "kernel/nurbs/shapes/arcs.h"
#include "kernel/nurbs/tessellation/tessellation.h"

// Builds the window on the +y side with the sleeve's lower end at z = 0, shapes its floor, and
// only then turns it and lifts it to the sleeve's distance. Null means that the floor could not be
// made or cut.
std::unique_ptr<CFlatMesh> buildUCutoutMesh(const SleeveBodySnapshot& implant, double width,
                                            double depth, bool oppositeSide, double turnDegrees) {
  const CSleeveDefinition definition(implant.definition);
  const double Ls = implant.sleeve.length;
  double floor = definition.getHeightOfUCutout();
  double definedLength = 0;
  if (definition.canBeTrimmedFromBelow() && definition.getDouble("L", definedLength)) {
    // The floor is measured from the defined lower end. A sleeve defined as 6 long and planned as
    // 5 has lost 1 below, so a floor at 3 comes down to 2.
    floor -= definedLength - Ls;
  }
  const double reach = depth * 1.31;
  // The box reaches 0.5 past both ends of the sleeve, so that no thin skin is left there.
  auto window =
      makeBoxMeshFromBounds(-0.9 * width, 0.9 * width, 0.02 * width, reach, -0.5, Ls + 0.5);
  window->subdivide(true);
  window->subdivide(true);

  // A floor outside the sleeve's length leaves the box whole, and the window is then open from end
  // to end.
  if (0 < floor && floor < Ls) {
    // For Ls = 5 and a floor at 2 the shoulders lie at 3.5, which makes the window's floor a
    // hollow with its middle at x = 0.
    const double shoulder = 0.3 * Ls + floor;
    const auto arch = makeQuadraticCurve(Vector(-width, 0, shoulder), Vector(0, 0, floor),
                                         Vector(width, 0, shoulder));
    auto sheet = extrudeCurveBand(arch.get(), Vector(0, 1, 0), 1.1 * reach, 0);
    if (!sheet) return nullptr;
    const Interval u = sheet->getRange(kDirU);
    const Interval v = sheet->getRange(kDirV);
    // The sheet is open, so its facing decides which part of the box the difference removes. The
    // normal at its middle is made to point up.
    if (sheet->computeNormal((u.start + u.end) / 2, (v.start + v.end) / 2)[2] < 0)
      sheet->reverseDir(kDirU);
    CFlatMesh floorMesh;
    meshFromNurbsSurfPerSpan(sheet.get(), floorMesh, 10, 10);
    floorMesh.mergeDuplicateVertices(1e-8);
    if (!combineInto(*window, floorMesh, kDifference)) return nullptr;
  }
  rotateMeshAboutZ(turnDegrees * std::numbers::pi / 180, *window);
  moveMesh(*window, {0, 0, implant.sleeve.distance});
  if (implant.across && implant.across->length() > 1e-9) {
    const Vec3d side = oppositeSide ? -*implant.across : *implant.across;
    // The angle is taken from -y while the window lies on +y, so it ends on the side opposite to
    // `side`. Without a usable `across` it stays on +y, apart from the turn already made.
    rotateMeshAboutZ(
        angleAroundAxis(Vector(0, -1, 0), Vector(side[0], side[1], side[2]), Vector(0, 0, 1)),
        *window);
  }
  return window;
}
