#pragma once

#include <memory>
#include <string>

#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

/// The band across a mesh along a curve near it: u follows the curve, v runs from the curve moved
/// `offsetA` along the mesh's normal to the curve moved `offsetB`. Null where the curve does not
/// lie on the mesh.
std::unique_ptr<iTorv::NurbsSurf> curveBand(const Mesh::CBaseMesh& mesh,
                                            const iTorv::NurbsSurf& curve, double offsetA,
                                            double offsetB);

/// The part of the mesh that a closed curve drawn on it encloses, as a new open mesh. The curve is
/// laid onto the mesh within `projectionTolerance` (or taken as it is, where that strays in length
/// by more than half), and cut along by a band `halfWidth` to either side of the surface.
///
/// Null, with the reason in `failure`, for a missing curve and when the cut fails.
std::unique_ptr<CFlatMesh> splitMeshWithCurve(const CFlatMesh& mesh, const iTorv::NurbsSurf* curve,
                                              double halfWidth, double projectionTolerance,
                                              std::string* failure = nullptr);
