#pragma once

#include "kernel/nurbs/spline/nurbs_surf.h"

class CFlatMesh;

struct GridParameters {
  Vector u;
  Vector v;
};

/// The parameters of the surface's ends and corners, with at least `nu` and `nv` more between them,
/// equally many in each smooth piece.
GridParameters surfaceSampleParameters(const CParametricGeometry& surface, int nu, int nv);

/// Appends a quad for each cell of that grid, facing along Su × Sv, or a triangle at a pole: a side
/// that is recorded as one or is no wider than 1e-5. Returns how many polygons; 0 for null.
///
/// Each polygon has vertices of its own. Those of neighbours, across seams too, are equal, so
/// `mergeDuplicateVertices` with any tolerance closes a closed surface.
int meshFromNurbsSurf(const CParametricGeometry* surface, CFlatMesh& mesh, int nu, int nv);

/// The same with the densities given for each control point.
int meshFromNurbsSurfPerSpan(const iTorv::NurbsSurf* surface, CFlatMesh& mesh, int perPointU,
                             int perPointV);
