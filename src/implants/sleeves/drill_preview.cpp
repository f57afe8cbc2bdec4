// Implants that are shown as the drill that prepares their bed.

#include "implants/sleeves/drill_preview.h"

#include <vtkPolyData.h>

#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "casefile/meshes/mesh_conversions.h"
#include "catalogue/pol_meshes.h"
#include "implants/implant.h"
#include "implants/implant_environment.h"
#include "implants/kits/size_classes.h"
#include "kernel/base/transformation.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/tools/transform_mesh.h"
#include "kernel/nurbs/shapes/arcs.h"
#include "kernel/nurbs/shapes/turned_surfaces.h"
#include "kernel/nurbs/tessellation/tessellation.h"
#include "support/dental/surgical_kits.h"
#include "support/texts/strings.h"

// The profile lists radius and height in turn, from the tip up. With L = 10, h = 1, r = 2 and e =
// 3.2 it runs (0.04, -11), (1.6, -10), (1.6, -3), (2, -3), (2, 0), (2, g), (0.2, g).
std::unique_ptr<CFlatMesh> makeDrillMesh(double L, double g, double r, double e, double h,
                                         bool depthRings) {
  std::vector<double> profile = {r / 50, -L - h, e / 2, -L};
  // When the final diameter equals the drill's full width there is no step, and the wall runs
  // straight from -L to the shoulder. The exact comparison holds for e = 2 * r, the value
  // showFaltrumDrill starts from.
  if (e / 2 != r) profile.insert(profile.end(), {e / 2, -3, r, -3});
  profile.insert(profile.end(), {r, 0, r, g, r / 10, g});
  auto mesh = std::make_unique<CFlatMesh>();
  meshFromNurbsSurfPerSpan(coneSurfaceMulti(profile, true, true, false).get(), *mesh, 3, 1);
  if (depthRings) {
    const auto section =
        circleCurveCyclic(Vector(1.1, 0, 5), Vector(0, 1, 0), Vector(1, 0, 0), 1, 0.2);
    const auto ring = iTorv::revolve(*section, Vector(0, 0, 0), Vector(0, 0, 1));
    for (int depth = 0; depth < 4; ++depth) {
      CFlatMesh copy;
      meshFromNurbsSurfPerSpan(ring.get(), copy, 1, 1);
      C3DTransformation up;
      up.translation = {0, 0, static_cast<double>(depth)};
      transformMesh(copy, up);
      mesh->appendMesh(copy);
    }
  }
  // Both steps follow the appending, so that they treat the rings as well as the drill.
  mesh->triangulate();
  mesh->mergeDuplicateVertices(1e-8);
  return mesh;
}

namespace {

/// Of the Pif pilot drills, the one whose length is nearest to the implant's, the shorter on a tie.
int nearestPilotDrill(double implantLength) {
  constexpr std::array<double, 5> kLengths = {6, 8, 10, 11, 13};
  int best = 0;
  for (int i = 1; i < static_cast<int>(kLengths.size()); ++i) {
    // The strict comparison keeps the earlier entry on a tie: a length of 12 is 1 from both 11 and
    // 13, and stays at 11.
    if (std::abs(implantLength - kLengths[i]) < std::abs(implantLength - kLengths[best])) best = i;
  }
  return best;
}

void showFaltrumDrill(oxaImplant& implant) {
  double r = implant.getDiameter() / 2;
  if (const QString drill = implant.getImplantDrillDiameter(); !drill.isEmpty()) {
    // The text is a diameter, limited before it is halved, so this radius lies between 0.05 and
    // 10.
    r = std::clamp(toDoubleCLocaleQString(drill), 0.1, 20.0) / 2;
  }
  double e = 2 * r;
  double h = 0;
  getImplantSizeClassDrillValues(implant, e, h);
  const bool rings = ImplantEnvironment::current().showsImplantAxis();
  // Series X with guide number 4, length 10, radius 2.1, rings and e = 3.5 gives
  // "X-4-10,2.10,1,3.50".
  const QString key =
      QString::asprintf("%s-%1i-%1i,%1.2f,%1i,%1.2f", implant.getSeries().c_str(),
                        implant.getGuideNumber(), implant.getLengthRounded(), r, rings ? 1 : 0, e);
  const auto drill =
      makeDrillMesh(implant.getLengthRounded(), implant.getGuideNumber(), r, e, h, rings);
  implant.mesh.setPolyData(meshToPolyData(drill.get()), key);
}

}  // namespace

// The result speaks of the pilot drill alone: a Faltrum drill may have been set although false
// comes back. When the drill's resource does not load, the pilot step leaves the mesh as it is.
bool oxaImplant::updatePilotDrills() {
  if (isFaltrumImplant(*this)) showFaltrumDrill(*this);
  if (getSurgicalKitEnum() != oxaSurgicalKit::Pif_pilot_sleeve) return false;
  const int number = nearestPilotDrill(getLength());
  // Indexed by the result of nearestPilotDrill, so the order must follow its kLengths.
  static constexpr const char* kNames[] = {"Pif_pilot_drill_06", "Pif_pilot_drill_08",
                                           "Pif_pilot_drill_10", "Pif_pilot_drill_11",
                                           "Pif_pilot_drill_13"};
  const auto drill = loadPolMeshFromResource(kNames[number]);
  if (!drill) return false;
  const QString key = mesh.getLibraryReference().key + "_pilot_" + QString::number(number);
  mesh.setPolyData(meshToPolyData(drill.get()), key);
  return true;
}
