#pragma once

#include <memory>

#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

class iPolScatteredDataRBF;

/// Turns an open patch into a closed solid `thickness` thick on the side its normals point to (the
/// other side for a negative thickness): the patch turned over, a copy of it moved smoothly by the
/// interpolated offset of its vertices, and a rounded band between each rim and its copy. The solid
/// faces outwards. Returns the moved copy alone.
///
/// Null, and the patch as it was, when the patch has no rim, is not manifold, yields no offset that
/// can be interpolated, or the shell would not close.
std::unique_ptr<CFlatMesh> offsetMesh(CFlatMesh& patch, double thickness);

/// The narrow strip along a patch's rim from which a rounded rim can start: u follows `curve`, the
/// rim of the patch as a curve that runs as the rim's sides do; the first row of control points is
/// the curve's and the second lies `width` beyond it, across the rim within the surface and away
/// from it. The way across comes from the normals at the rim vertices: the surface's, those of
/// `offset` when it is given (its displacement, made unit), averaged over the ten rim vertices
/// around each with `smooth`. Null without a rim.
std::unique_ptr<iTorv::NurbsSurf> offsetBoundarySurface(const CFlatMesh& patch,
                                                        const iTorv::NurbsSurf& curve, double width,
                                                        bool smooth,
                                                        const iPolScatteredDataRBF* offset);
