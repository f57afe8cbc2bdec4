#pragma once

#include <memory>

#include "kernel/base/data_point.h"
#include "kernel/mesh/base_mesh.h"
#include "kernel/nurbs/construction/curve_list.h"

class CColorCoding;
class CProgress;

// The patch of one face of a surface net: the boundary is sampled on the mesh, a start surface is
// found (given, a plane fit, or a fit to the scattered boundary points), and the surface is then
// corrected towards the mesh points inside the boundary.

struct FacePatchOptions {
  double tol = 0.1;
  bool complex = false;  ///< A second selection and a fine correction.
  bool draft = false;    ///< Stop after the first correction.
  CProgress* progress = nullptr;
  CColorCoding* colourScale = nullptr;    ///< Gets the range of the deviations.
  MK::List<float>* deviations = nullptr;  ///< u, v, signed distance, x, y, z of each mesh point.
};

/// The patch, or null. `boundarySamples` receives the boundary's mesh points with their `uv` on
/// the patch and, in `group`, the index of the curve they came from. The start surface is taken.
std::unique_ptr<iTorv::NurbsSurf> approximateFacePatch(ConstNurbsSpan curves,
                                                       const Mesh::CBaseMesh* mesh,
                                                       CDataPointList& boundarySamples,
                                                       std::unique_ptr<iTorv::NurbsSurf> start,
                                                       const FacePatchOptions& options);
