#pragma once

#include "kernel/base/data_point.h"
#include "kernel/base/progress.h"
#include "kernel/mesh/base_mesh.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

struct MeshHitOptions {
  /// Samples at the control points, which at the end move onto their hits; otherwise at five
  /// samples per span of the Greville points.
  bool controlPoints = false;
  /// Moves the control points further, by what their basis lacks of 1, towards the mesh.
  bool degreeCorrection = false;
  /// Two more tries for a sample without a hit, the last from beside a neighbour's record; also
  /// leaves outlying control points unclamped.
  bool extraAttempts = false;
  /// Takes hits on the side of the mesh that the first sample hit.
  bool sideSelection = false;
  /// The further tries may place a hit on a plane beyond the mesh's boundary.
  bool boundaryFallback = false;
  /// Accepts a hit whose normal meets the surface normal with a cosine above acos(angleLimit);
  /// every hit below 0, none at 0.
  double angleLimit = -1;
  CProgress* progress = nullptr;
};

/// Follows the surface normal from each sample to the mesh and appends a record of the chosen hit:
/// `Point` on the mesh, `uv` of the sample, `dist2` from the sample (or control point), `group` 1
/// for a hit on a plane beyond the mesh, `indexU` and `indexV` of the sample. Records already in
/// the list take part. With `orientationVote`, it receives whether most hit normals face away
/// from the surface's, and the net is left alone. The records' normals are emptied at the end.
/// Returns the number of records; 0 without a mesh and on a cancel.
int selectMeshHits(iTorv::NurbsSurf& surface, const Mesh::CBaseMesh& mesh, CDataPointList& records,
                   const MeshHitOptions& options, bool* orientationVote = nullptr);
