#pragma once

#include <memory>

#include "kernel/base/progress.h"
#include "kernel/mesh/base_mesh.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

// Patches pulled onto a region of a mesh: the samples of a surface at its Greville points follow
// its normals to the mesh, and a surface with the same knots is laid through the hits.

/// Copies the outermost `rows` rows and columns of control points from a net of the same size.
void copyBoundaryRows(iTorv::NurbsSurf& target, const iTorv::NurbsSurf& source, int rows);

/// The surface through the hits of its normals, one for each control point; a curve goes to
/// `approxCurveToMesh`. `keepBoundary` keeps the outer rows of control points, with
/// `keepSecondRow` the next ones too; `flipCheck` turns the result when most hits face away. Null
/// without a mesh, on a cancel and when no fit comes about.
std::unique_ptr<iTorv::NurbsSurf> approxSurfaceToMesh(const iTorv::NurbsSurf& surface,
                                                      const Mesh::CBaseMesh* mesh,
                                                      bool keepBoundary, bool keepSecondRow,
                                                      CProgress* progress, bool flipCheck);

/// The cubic through the mesh points nearest to the curve's samples.
std::unique_ptr<iTorv::NurbsSurf> approxCurveToMesh(const CParametricGeometry& curve,
                                                    const Mesh::CBaseMesh& mesh);

/// Refits the surface to the mesh and refines its knots where it strays, until 98 % of the
/// distances at the middles of the knot cells lie within `tolerance`. False when that was not
/// reached: after 50 rounds, on a cancel, for a net of more than 160,000 control points, and
/// when no cell lies over the mesh. `maxDeviation` receives the last quantile, or -1 before any.
bool approxSurfaceToMeshIterative(iTorv::NurbsSurf& surface, const Mesh::CBaseMesh& mesh,
                                  double tolerance, CProgress* progress,
                                  double* maxDeviation = nullptr);
