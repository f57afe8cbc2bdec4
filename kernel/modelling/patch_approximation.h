#pragma once

#include "kernel/base/containers.h"
#include "kernel/mesh/base_mesh.h"
#include "kernel/modelling/mesh_hits.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

class Canvas;
class CColorCoding;

struct PatchApproxOptions {
  /// Only collect the hits of the control points, which move onto them, and report.
  bool collectOnly = false;
  /// The outer rows of control points stay as they were.
  bool keepBoundary = false;
  /// With `collectOnly`: lay the net into the plane of the hits.
  bool flatten = false;
  /// One fit instead of a short one and then a longer one.
  bool skipPreFit = false;
  /// How the hits are chosen; whether they are taken at the control points is the mode's.
  MeshHitOptions collection = {};
};

/// Where the fit points of a patch lie against it: per point u, v, the signed distance, x, y, z.
struct PatchDeviations {
  MK::List<float> values = {};
  /// With both, each point is drawn in the colour of its distance.
  const CColorCoding* colours = nullptr;
  Canvas* canvas = nullptr;
};

/// Fits the patch to the hits of its normals on the mesh with its weights fixed and every collapsed
/// side held together, leaving out points more than five spreads away; or, with `collectOnly`,
/// only moves the control points onto the mesh. Reports the distances in either case. False only
/// without a surface or a mesh.
bool approxPatchConstrained(iTorv::NurbsSurf* surface, const Mesh::CBaseMesh* mesh,
                            const PatchApproxOptions& options,
                            PatchDeviations* deviations = nullptr);

/// Appends about 4 × (longest side on the surface) / `spacing` random points inside polygon
/// `polygon` of a mesh whose x and y are the surface's (u, v), kept off its sides. The points
/// repeat from call to call.
bool randomFacePoints(const CParametricGeometry& surface, const Mesh::CBaseMesh& domain,
                      int polygon, MK::List<CVertex<float, 2>>& out, double spacing);
