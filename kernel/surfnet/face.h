#pragma once

#include <optional>

#include <iosfwd>
#include <vector>

#include "kernel/nurbs/faces/face.h"
#include "kernel/nurbs/spline/nurbs_surf.h"
#include "kernel/surfnet/grid_point.h"

class CCoEdge;
class COffset_PointList;

namespace Qsn {

class Face;

/// The stretch of a point list between two neighbouring nodes, in one direction.
struct LoopEdge {
  GridPointPtr origin;
  GridPointPtr target;
  const COffset_PointList* polyline = nullptr;

  /// The list's points from the origin to the target, with both. None when it has lost one of them.
  MK::List<GridPointPtr> points() const;
};

/// The edges round a region of the mesh, counter-clockwise as seen against its normals.
class Loop : public CGeoObject {
 public:
  explicit Loop(Face* owner = nullptr) : face(owner) {}

  MK::List<GridPointPtr> getNodePoints() const;
  /// Edge after edge, each from its target back to its origin.
  MK::List<GridPointPtr> collectBoundaryPoints() const;

  std::vector<LoopEdge> halfEdges;
  MK::Set<int> corners;  ///< The serials of the nodes at which two sides meet.
  bool stale = false;    ///< The running search for loops has not found it again.
  bool fitFailed = false;
  /// The loop's sides between its corners, which the net owns and neighbours share.
  std::vector<CCoEdge*> coEdges;
  Face* face;
};

enum class FaceState {
  Naked,
  Initial,
  Draft,
  SimpleApprox,
  ComplexApprox,
  Frozen,
  Refresh,
  Blending,
  Trimmed,
  Ribbon,
  Imprint,
  Planar
};

/// Consumes a word. "Unknown", which stands for a state out of range, is `Naked`; any other word
/// than the states' own is damage and gives none.
std::optional<FaceState> readFaceState(std::istream& in);
void writeFaceState(std::ostream& out, FaceState state);

class Face : public CGeoObject {
 public:
  Face() = default;
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  /// The surface, or the base surface of the trimmed face.
  iTorv::NurbsSurf* patch() const {
    return surface ? surface.get() : trimmedFace ? trimmedFace->getNurbsSurface() : nullptr;
  }

  Loop loop{this};
  std::unique_ptr<iTorv::NurbsSurf> surface;
  /// A Trimmed face's patch, cut to the loop; its base surface is the patch's surface.
  std::unique_ptr<CFace> trimmedFace;
  FaceState state = FaceState::ComplexApprox;  ///< What the face is to become.
  FaceState builtState = FaceState::Naked;     ///< What `surface` was built for; `Naked`: rebuild.
  int nu = -1;                                 ///< The sample counts of an Imprint face.
  int nv = -1;
  /// The deviations of the last fit from the mesh: u, v, the signed distance, x, y, z.
  MK::List<float> drawData;
};

}  // namespace Qsn
