#pragma once

#include <array>
#include <functional>
#include <span>
#include <vector>

#include "kernel/base/vertex.h"
#include "kernel/boolean/repair/mend_solid.h"
#include "kernel/mesh/geometry/solid_faults.h"

class CFlatMesh;

/// The triangles that a change of `removeFineFacets` takes away and those it puts in their place.
using FacetChangeCheck = std::function<bool(std::span<const std::array<Point3f, 3>> before,
                                            std::span<const std::array<Point3f, 3>> after)>;

/// What `removeFineFacets` did, and the fine triangles that are left.
struct FineFacets {
  int collapsed = 0;  ///< Edges, and corners of three triangles that gave way to one.
  int flipped = 0;    ///< Caps, by a flip or by moving their corner onto their long side.
  int stretched = 0;  ///< Short sides whose end moved away where they could not collapse.
  int replaced = 0;   ///< Patches round fine triangles that no change of one edge took out.
  int left = 0;
  /// Where no patch was put in: the polygons of the mesh as it is left that the changes put in,
  /// each triangle whose corner moved among them, and the place there of each polygon of the mesh
  /// as it was given, or -1 where it went. Both empty where the mesh did not change, or with
  /// patches.
  std::vector<int> changed;
  std::vector<int> remap;
};

/// Takes the fine triangles out of a closed triangle mesh, those with a side shorter than
/// `shortest` or a corner under `leastAngle` radians, which rounding the coordinates to a coarser
/// float grid folds: the short side of a needle collapses into one of its ends, the long side of a
/// cap is flipped across to the corner beyond it; where no collapse leaves the surface manifold, an
/// end of the short side moves a few times `shortest` away from the other. A change is made only
/// where the surface stays manifold round it, no triangle turns over or meets another elsewhere
/// than where they share corners, by exact predicates on the float coordinates, and `keeps`, where
/// given, accepts it.
/// Where that leaves fine triangles in a closed solid, each is cut out with up to three rings of
/// its neighbours and the hole closed again, where that leaves fewer and crosses nothing. With
/// `offBy`, a filling that lies farther from the surface it replaces than `offBy` gives is drawn
/// onto that surface, as `mendSolidFaults` draws one, and where it still lies off it is no change,
/// unless `offFills` is given: that receives where such a one was kept.
/// Polygons that are no triangles and their corners stay as they are.
FineFacets removeFineFacets(CFlatMesh& mesh, double shortest, double leastAngle,
                            const FacetChangeCheck& keeps = {}, const FillBound& offBy = {},
                            std::vector<FillOff>* offFills = nullptr);

/// Takes out, by the local changes of `removeFineFacets`, the triangles that cross others in a
/// closed triangle mesh whose surface rounding its coordinates folded where it was finer than their
/// grid. First all the fine triangles go, by changes that make no crossing but may keep one that
/// the triangles they take away had; then those that still cross, with a ring of their neighbours
/// more in each of up to three rounds: only triangles with a side under 10 µm go, so that the
/// surface moves by no more. Each change is sound and accepted by `keeps`; fine triangles that the
/// changes make go too. A mesh that is not manifold is left as it is. Returns the faults of the
/// mesh as it is then. `judged`, where given, holds the faults of the mesh as it is given: it is
/// judged again only where welding its corners changes it.
Mesh::SolidFaults removeFoldedFacets(CFlatMesh& mesh, double shortest, double leastAngle,
                                     const FacetChangeCheck& keeps = {},
                                     const Mesh::SolidFaults* judged = nullptr);

/// The polygons of the mesh with a triangle that has a side shorter than `shortest` or a corner
/// under `leastAngle` radians, measured in double from its float coordinates.
std::vector<int> findFineFacets(const CFlatMesh& mesh, double shortest, double leastAngle);

/// How many triangles of the mesh have a side shorter than `shortest` or a corner under
/// `leastAngle` radians, measured in double from its float coordinates.
int countFineFacets(const CFlatMesh& mesh, double shortest, double leastAngle);
