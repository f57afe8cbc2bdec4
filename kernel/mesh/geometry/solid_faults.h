#pragma once

#include <array>
#include <span>
#include <vector>

#include "kernel/base/vertex.h"

namespace Mesh {

class CBaseMesh;

/// What keeps a triangle mesh, as it would be read back from a file of its coordinates, from being
/// the surface of one solid. Corners at the same place are one vertex, as a reader welds them;
/// polygons count as the triangles that a file gets.
struct SolidFaults {
  int triangles = 0;
  int openEdges = 0;          ///< Sides of one triangle only.
  int overfullEdges = 0;      ///< Sides of more than two.
  int misorientedEdges = 0;   ///< Sides whose two triangles run the same way along them.
  int parts = 0;              ///< Connected through shared sides.
  int pinchedVertices = 0;    ///< Where sheets meet at a point, not along a side.
  int degenerateFacets = 0;   ///< Corners on one line, or a corner twice.
  int intersectingPairs = 0;  ///< Meeting elsewhere than in what they share, by exact predicates.
  /// The polygons of the mesh in the intersecting pairs and the degenerate facets, each once.
  std::vector<int> faultyPolygons;
  /// Where the pinched vertices are.
  std::vector<Point3d> pinches;
  /// The polygons of each intersecting pair of triangles, the lower first.
  std::vector<std::array<int, 2>> crossings;

  /// Closed solids, one or several apart.
  bool isClosedSolids() const {
    return triangles > 0 && openEdges == 0 && overfullEdges == 0 && misorientedEdges == 0 &&
           pinchedVertices == 0 && degenerateFacets == 0 && intersectingPairs == 0;
  }
  bool isClosedSolid() const { return parts == 1 && isClosedSolids(); }
};

/// Checks the mesh with exact predicates on its float coordinates. The search for intersecting
/// triangles runs on all cores.
SolidFaults findSolidFaults(const CBaseMesh& mesh);

/// The same for a mesh that differs from one whose faults were `before` only in the polygons
/// `changed`, new or with corners that moved; `remap` takes each polygon of that mesh to its index
/// in this one, or -1 where it went, and is empty where they kept their places. All else is counted
/// anew; for crossings only the changed polygons are looked at, against every other.
SolidFaults findSolidFaultsAfter(const CBaseMesh& mesh, const SolidFaults& before,
                                 std::span<const int> changed, std::span<const int> remap = {});

/// The triangles of the mesh joined by shared sides, as `findSolidFaults` counts its parts: the
/// polygons of each part. Sheets that meet at a vertex only are apart.
std::vector<std::vector<int>> partsBySharedSides(const CBaseMesh& mesh);

}  // namespace Mesh
