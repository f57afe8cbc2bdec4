#pragma once

#include "kernel/boolean/plane_cut.h"
#include "kernel/nurbs/construction/curve_list.h"

/// The chains of `chainSegments` as curves of degree 1 over [0, 1]; cyclic where they close.
OwnedNurbsList joinSegmentsToPolylines(
    std::span<const MeshFunctions::PolyPlaneIntersection> segments, double tolerance);

/// The sections of a mesh. With `perPlane` the pieces of each plane are joined into one curve,
/// across their gaps, and all curves run the same way.
OwnedNurbsList planeCutPolylines(const Mesh::CBaseMesh& mesh,
                                 const MeshFunctions::PlaneStack& planes,
                                 const MeshFunctions::CutClip& clip = {}, bool perPlane = false);

/// How the control polygon of a closed curve turns, seen from where `axis` points: -1
/// counter-clockwise, +1 clockwise or undecided. 0 for null or a curve that is not closed.
int controlPolygonOrientation(const Vec3d& axis, const iTorv::NurbsSurf* curve);
