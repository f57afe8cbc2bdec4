#pragma once

#include <memory>

#include "kernel/base/data_point.h"
#include "kernel/mesh/base_mesh.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

// Start surfaces for the patch of a face whose boundary gives no four-sided one: fits to the
// boundary's points on the mesh, which carry their `Point` and `Normal`, in boundary order.

/// A bicubic start patch through scattered points with normals, from a biquadratic net over their
/// plane; bent through the mesh where the normals spread by more than 36°. Null for fewer than
/// five points. The points end with their `uv` on the patch.
std::unique_ptr<iTorv::NurbsSurf> fitBicubicPatch(CDataPointList& points,
                                                  const Mesh::CBaseMesh* mesh);

/// The first hit of a ray through the mesh, in the order along it.
bool firstRayHit(const Mesh::CBaseMesh& mesh, const Vector& point, const Vector& direction,
                 Vector& position, Vector* normal = nullptr);

/// The patch over a development of the boundary points into a plane, mapped back into space by a
/// radial-basis field and refitted with as many control points as its turns need. With
/// `useBicubicParams` the development is the (u, v) of a bicubic fit instead. Null without points
/// and where the development crosses itself. The points' `Tangent` is overwritten.
std::unique_ptr<iTorv::NurbsSurf> makroFit(CDataPointList& points, bool useBicubicParams,
                                           const Mesh::CBaseMesh* mesh);

/// Turns a curve in the xy plane about z so that its control points' smallest rectangle is upright.
bool rotateToMinimalBox(iTorv::NurbsSurf& curve);

/// How many control points a turn of this many degrees needs.
int countForAngle(double degrees);
