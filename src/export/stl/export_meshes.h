#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

class CFlatMesh;

/// Appends the frustum about the local z axis from radius 1 at height 1 to radius 2 at height 2,
/// moved by `first` and then by `second` (each the first three rows of a 4 x 4 matrix, row by row).
/// A cap closes its end. A surface that cannot be built adds nothing. Always true.
bool coneIntoMesh(CFlatMesh& target, double height1, double height2, const double* first,
                  const double* second, double radius1, double radius2, bool capStart, bool capEnd);

/// The union of two closed bodies as one closed solid in the float coordinates that a file holds of
/// it, mended where facets of the union cross there. Null, with the reason in `failure`, when the
/// union fails or is not such a solid.
std::unique_ptr<CFlatMesh> uniteIntoOneSolid(const CFlatMesh& a, const CFlatMesh& b,
                                             QString& failure);

namespace iTorv {
class NurbsSurf;
}

/// Appends the surface that `profile` (a curve in the local x-z plane: x the radius, z the height)
/// sweeps in a full turn about the local z axis, moved by `first` and then by `second` (as for
/// `coneIntoMesh`). False, adding nothing, when the profile cannot be turned.
bool revolveProfileIntoMesh(CFlatMesh& target, const iTorv::NurbsSurf& profile, const double* first,
                            const double* second);

/// How far a walk over a mesh's polygon sides has got with each of them.
enum class EdgeWalk : std::uint8_t { NotVisited = 0, Queued = 1, Finished = 2 };

/// Queues the sides of `polygon` for a region-growing walk: every side, indexed as in
/// `polygonEdges()`, that is neither finished nor on the boundary and not queued yet goes into
/// `queued` and is marked so in `states`, which holds one entry a side. A side that the mesh does
/// not have is reported and passed over.
void queuePolygonEdges(int polygon, const CFlatMesh& mesh, std::vector<EdgeWalk>& states,
                       std::set<int>& queued);
