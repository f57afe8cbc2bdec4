#pragma once

#include <memory>

#include "kernel/base/containers.h"
#include "kernel/base/data_point.h"
#include "kernel/nurbs/construction/curve_list.h"

class CColorCoding;
class CProgress;
namespace Mesh {
class CBaseMesh;
}

namespace Qsn {

/// The fits of a net's patches to its mesh, which need the mesh's searches of a floor above; the
/// owner of a net hands it one. A net without fails its face update, saying why.
class FaceFitting {
 public:
  virtual ~FaceFitting() = default;

  /// The patch that follows the mesh inside a loop of boundary curves, from `startSurface` where
  /// given (the call takes it), within `tol`. `boundarySamples` receives the boundary's points on
  /// the mesh with their parameters on the patch and the index of their curve in `segment` (group);
  /// `deviations` the fit's (u, v, signed distance, x, y, z). Complex mode refines further, draft
  /// mode stops after the first correction. Null where no patch comes about or on a cancel.
  virtual std::unique_ptr<iTorv::NurbsSurf> approximateFacePatch(
      ConstNurbsSpan curves, const Mesh::CBaseMesh* mesh, CDataPointList& boundarySamples,
      MK::List<float>* deviations, std::unique_ptr<iTorv::NurbsSurf> startSurface,
      CColorCoding* colourScale, bool complex, CProgress* progress, double tol,
      bool draft) const = 0;

  /// Fits the patch in place to the mesh under it: with `sampleMesh` from a coarse fit on, else as
  /// a refinement; `planar` lays it into the plane of its hits. False without a fit.
  virtual bool fitPatch(iTorv::NurbsSurf& surface, const Mesh::CBaseMesh& mesh, bool sampleMesh,
                        bool planar, MK::List<float>* deviations) const = 0;

  /// Turns the patch round where it faces against the mesh.
  virtual bool orientToMesh(iTorv::NurbsSurf& surface, const Mesh::CBaseMesh& mesh) const = 0;

  /// The patch through four curves fitted to the mesh between them, with `controlPoints` along the
  /// longer sides (0: chosen from the mesh), within `tolerance`.
  virtual std::unique_ptr<iTorv::NurbsSurf> patchThroughCurves(const Mesh::CBaseMesh& mesh,
                                                               NurbsSpan curves, int controlPoints,
                                                               CProgress* progress,
                                                               double tolerance) const = 0;
};

}  // namespace Qsn
