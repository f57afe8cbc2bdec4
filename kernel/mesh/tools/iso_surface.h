#pragma once

#include <functional>

#include "kernel/mesh/flat_mesh.h"

/// Adds the surface on which `field` has the iso value, facing its higher values. The box is
/// sampled with 10 * `resolution` cells along each axis, on several threads at once. False if that
/// makes no cell, more than 1000, or too many triangles.
bool GenerateIsoSurface(CFlatMesh& mesh, const std::function<double(const Point3d&)>& field,
                        double isoValue, const Box3f& box, double resolution);
