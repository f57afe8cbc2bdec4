#pragma once

#include "kernel/base/data_point.h"
#include "kernel/mesh/base_mesh.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

class CVertexList;

struct PatchSamplingOptions {
  /// Takes the first hit on a facet that faces as the surface does; otherwise the first that faces
  /// against it.
  bool sameSide = true;
  /// Values inserted between neighbouring Greville abscissae.
  int refinement = 0;
  /// Where given, only samples whose (u, v) lie inside.
  const CVertexList* trim = nullptr;
  /// Facets whose vertices the region mode adds.
  const MK::List<int>* extraFacets = nullptr;
  /// Replaces the hit records by the vertices of the hit facets and of `extraFacets`.
  bool regionMode = false;
  /// Above 3, the region's hit vertices are thinned to about this many.
  int representatives = -1;
  /// In region mode, receives a copy of each hit record.
  CDataPointList* hitCopies = nullptr;
};

/// Follows the normal of the surface from its samples at the Greville abscissae to the mesh and
/// appends a record of the chosen hit: `Point` and `Normal` of the hit, `uv` of the sample, `dist2`
/// from it, `group` 1 for a hit beyond the mesh's boundary, `indexU` and `indexV` of the sample,
/// and the facet as the one entry of `ot`. The mesh's progress may cancel the sampling. Returns the
/// number of records; 0 without a surface or a mesh.
int sampleSurfaceOnMesh(const iTorv::NurbsSurf* surface, const Mesh::CBaseMesh* mesh,
                        CDataPointList& records, const PatchSamplingOptions& options);
