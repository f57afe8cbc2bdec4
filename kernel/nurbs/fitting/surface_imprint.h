#pragma once

#include "kernel/base/data_point.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

/// Replaces the surface by one of (nU + 1) × (nV + 1) control points, of degree up to 3 over
/// [0, 1]², at its own points moved by the field of the deviations of about 2 × max(4,
/// min(nCentres, nU × nV)) of the points. With `reassign` the points then take their parameters on
/// it, and those whose foot lies on its boundary leave the subset. False, and no change, where the
/// field cannot be solved.
bool imprintSurface(iTorv::NurbsSurf& surface, CDataPointSubset& points, int kernelType, int nU,
                    int nV, int nCentres, bool reassign);

/// Appends the face set to the vertex set unless a field of the vertex set's deviations from the
/// surface, thinned to about `target` points, brings the face set within `tolerance` of it (judged
/// only for more than three face points). Both sets take their parameters on the surface. Returns
/// 0.
int mergeFitSets(CDataPointList& vertexSet, CDataPointList& faceSet,
                 const iTorv::NurbsSurf* surface, double tolerance, bool skipFlagged, int target);
