#pragma once

#include <optional>

#include "kernel/base/transformation.h"
#include "kernel/mesh/flat_mesh.h"

/// About `count` polygons from just below the most curved twentieth, which is mostly noise.
MK::List<int> selectHighCurvatureFacets(CFlatMesh& mesh, int count);

/// The normalised sum of all polygons' unit normals.
Vec3f meanFacetNormal(const Mesh::CBaseMesh& mesh);
/// The mean of all vertices.
Point3f meshCentroid(const Mesh::CBaseMesh& mesh);

/// The motion that brings the cusps and ridges of a dental model to `target`, facing +z or -z.
/// Nothing for a mesh without such features.
std::optional<C3DTransformation> computeModelPlacement(CFlatMesh& mesh, bool upward,
                                                       const Point3d& target);
