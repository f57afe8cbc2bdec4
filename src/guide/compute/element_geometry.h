#pragma once

#include <QString>

#include <memory>
#include <vector>

#include "guide/compute/guide_snapshot.h"
#include "kernel/mesh/geometry/solid_faults.h"

class CFlatMesh;
class oxaStent;

namespace iTorv {
class NurbsSurf;
}

using NurbsCurves = std::vector<std::unique_ptr<iTorv::NurbsSurf>>;

struct ElementBuildOptions {
  /// The final build: each part closed and united, finer. Otherwise the preview: all parts
  /// appended coarsely into one mesh.
  bool final = true;
  /// The wires follow the reduction surface of a split template.
  bool reductionSurface = false;
  /// The partner edition leaves out the feet of a wire that stand along it.
  bool partnerEdition = false;
  /// The model scan that the template fits, in the element's coordinates; see `mendUnitedElement`.
  const CFlatMesh* scan = nullptr;
};

struct ElementBuild {
  /// Null when the element gives no solid, such as a clamp of one point.
  std::unique_ptr<CFlatMesh> mesh;
  /// Why a part that should be there could not be made; then there is no mesh.
  QString failure;
  /// What the user must know of a solid that was made, but not as designed.
  std::vector<QString> warnings = {};

  bool failed() const { return !failure.isEmpty(); }
};

/// The solid of an element: feet along the picked normals, a tube through the points (a series of
/// clamps of four points, a closed loop for a mucosal support), or the arches of a bridge.
/// `curves` receives each centre line when it is given.
ElementBuild buildElementGeometry(const GuideElementSnapshot& element,
                                  const ElementBuildOptions& options,
                                  NurbsCurves* curves = nullptr);

/// The final build of an element of the design, from its node; no mesh for a node without points.
ElementBuild buildElementMesh(const oxaStent& stent, int kind, const tinyxml2::XMLElement* node,
                              NurbsCurves* curves = nullptr);

/// Mends the facets of an element's parts that still cross where they were united. With `scan`,
/// a patch within twice the clearance of it, where the element may be the template's fitting side,
/// lies on the surface it replaces as `fillsOnTheFit` bounds the template's own; where none does,
/// those crossings are left for the template's mending, which tells of any it cannot close so.
/// Returns the faults that are left.
Mesh::SolidFaults mendUnitedElement(CFlatMesh& element, const CFlatMesh* scan);
