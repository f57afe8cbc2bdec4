#pragma once

#include <functional>
#include <span>
#include <vector>

#include "kernel/base/box.h"
#include "kernel/base/vertex.h"
#include "kernel/mesh/geometry/solid_faults.h"

class CFlatMesh;

/// Mends the local faults of a closed triangle mesh that `Mesh::findSolidFaults` finds in its float
/// coordinates: around each pair of intersecting triangles, each degenerate one and each pinched
/// vertex a patch of the surface is taken out and its hole closed again from its rim, a ring of
/// polygons wider in each of `rounds` attempts. The mesh changes only when an attempt leaves a
/// closed solid, or one with fewer faults where none does; its parts stay, for the caller to
/// choose from. An attempt that flattens a part, thins a wall or cuts a piece away is no mend and
/// is not kept, nor is a relax that draws the surface off where it lay, as across an edge. A patch
/// closed anew is drawn onto the surface that it replaces; with `offBy`, one that still lies
/// farther from it than `offBy` gives for the points of that surface nearest to points over it is
/// no mend either, nor is a relax that draws it that far, unless `offFills` is given: that receives
/// where such a one was kept. Returns
/// the faults of the mesh as it is then. An attempt is kept only if `keeps` accepts the mesh with
/// the polygons that it changed; with `mended`, that receives the boxes of the patches that were
/// kept. `stopped` is asked before each attempt at a patch: once it answers true the mending ends
/// there, with the mesh as the attempts before left it and its faults as they judged them.
using MendCheck = std::function<bool(const CFlatMesh& mesh, std::span<const int> changed)>;
using FillBound = std::function<std::vector<double>(std::span<const Point3d> onSurface)>;
using MendStop = std::function<bool()>;
/// The point of the replaced surface where a filling lies farthest beyond its bound, and how far
/// it lies from the surface there.
struct FillOff {
  Point3d at;
  double off = 0;
};
Mesh::SolidFaults mendSolidFaults(CFlatMesh& mesh, int rounds = 4, const MendCheck& keeps = {},
                                  std::vector<Box3f>* mended = nullptr, const FillBound& offBy = {},
                                  std::vector<FillOff>* offFills = nullptr,
                                  const MendStop& stopped = {});

/// Parts the sheets of a mesh where they meet at pinched vertices, as `mendSolidFaults` does before
/// it patches: each fan of polygons about one is drawn a step apart, where that leaves fewer
/// faults, no open edge, and `keeps` accepts it; `mended` receives the boxes of the places parted.
/// Returns the faults of the mesh as it is then.
Mesh::SolidFaults partPinchedSheets(CFlatMesh& mesh, const Mesh::SolidFaults& faults,
                                    const MendCheck& keeps = {},
                                    std::vector<Box3f>* mended = nullptr);
