#pragma once

#include "kernel/surfnet/face_fitting.h"

/// The fits of a surface net's faces to its mesh.
class NetFaceFitting : public Qsn::FaceFitting {
 public:
  std::unique_ptr<iTorv::NurbsSurf> approximateFacePatch(
      ConstNurbsSpan curves, const Mesh::CBaseMesh* mesh, CDataPointList& boundarySamples,
      MK::List<float>* deviations, std::unique_ptr<iTorv::NurbsSurf> startSurface,
      CColorCoding* colourScale, bool complex, CProgress* progress, double tol,
      bool draft) const override;
  bool fitPatch(iTorv::NurbsSurf& surface, const Mesh::CBaseMesh& mesh, bool sampleMesh,
                bool planar, MK::List<float>* deviations) const override;
  bool orientToMesh(iTorv::NurbsSurf& surface, const Mesh::CBaseMesh& mesh) const override;
  std::unique_ptr<iTorv::NurbsSurf> patchThroughCurves(const Mesh::CBaseMesh& mesh,
                                                       NurbsSpan curves, int controlPoints,
                                                       CProgress* progress,
                                                       double tolerance) const override;
};
