#pragma once

#include <memory>

#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

/// The cubic strip that leaves one boundary side tangentially and arrives so at another; u runs
/// from `first` to `second`. Null if the sides run the same way or the strip would fold back.
std::unique_ptr<iTorv::NurbsSurf> buildBridgeStrip(const CFlatMesh& mesh,
                                                   const Mesh::CPolygonEdge& first,
                                                   const Mesh::CPolygonEdge& second);

/// Joins the boundary sides nearest to two points: by two triangles, with an undo record, or by a
/// tessellated strip, which is left for the caller to weld. False, and no change, unless two sides
/// that can be joined were found.
bool bridgeBoundaryEdges(CFlatMesh& mesh, const Point3f& a, const Point3f& b, bool triangles);

/// Closes the seams of a mesh that was put together from a patch, a tessellated fillet and a second
/// patch. The start of v of each strip follows the rim of a patch; the fillet's start and end of v
/// lie along the first and the second. Bridges the gaps and closes the holes between the bridges,
/// or with `fillAll` every hole. Does nothing if a surface is null.
void combineMeshes(CFlatMesh& mesh, const iTorv::NurbsSurf* fillet,
                   const iTorv::NurbsSurf* firstStrip, const iTorv::NurbsSurf* secondStrip,
                   bool triangles, bool fillAll);
