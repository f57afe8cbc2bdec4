#include "kernel/modelling/net_face_fitting.h"

#include "kernel/modelling/face_patch_approximation.h"
#include "kernel/modelling/mesh_patch_fit.h"
#include "kernel/modelling/patch_approximation.h"

std::unique_ptr<iTorv::NurbsSurf> NetFaceFitting::approximateFacePatch(
    ConstNurbsSpan curves, const Mesh::CBaseMesh* mesh, CDataPointList& boundarySamples,
    MK::List<float>* deviations, std::unique_ptr<iTorv::NurbsSurf> startSurface,
    CColorCoding* colourScale, bool complex, CProgress* progress, double tol, bool draft) const {
  return ::approximateFacePatch(curves, mesh, boundarySamples, std::move(startSurface),
                                {.tol = tol,
                                 .complex = complex,
                                 .draft = draft,
                                 .progress = progress,
                                 .colourScale = colourScale,
                                 .deviations = deviations});
}

bool NetFaceFitting::fitPatch(iTorv::NurbsSurf& surface, const Mesh::CBaseMesh& mesh,
                              bool sampleMesh, bool planar, MK::List<float>* deviations) const {
  PatchDeviations report;
  const bool fitted = approxPatchConstrained(
      &surface, &mesh, {.collectOnly = planar, .flatten = planar, .skipPreFit = !sampleMesh},
      deviations ? &report : nullptr);
  if (deviations) *deviations = std::move(report.values);
  return fitted;
}

bool NetFaceFitting::orientToMesh(iTorv::NurbsSurf& surface, const Mesh::CBaseMesh& mesh) const {
  return ::orientToMesh(surface, &mesh);
}

std::unique_ptr<iTorv::NurbsSurf> NetFaceFitting::patchThroughCurves(const Mesh::CBaseMesh& mesh,
                                                                     NurbsSpan curves,
                                                                     int controlPoints,
                                                                     CProgress* progress,
                                                                     double tolerance) const {
  return fitPatchToMesh(mesh, curves,
                        {.controlPoints = controlPoints,
                         .autoCount = controlPoints < 2,
                         .tolerance = tolerance,
                         .progress = progress});
}
