#pragma once

#include <limits>

#include "kernel/mesh/base_mesh.h"

struct NearestSide {
  int side = -1;
  double squaredDistance = 1e10;
};

/// The first of the nearest among `sides`; none if all are 100 m away or more.
NearestSide findNearestSide(const Mesh::CBaseMesh& mesh, const Mesh::EdgeList& sides,
                            const Point3f& point);

// The fillings only add triangles between vertices that are there, and none without area or at an
// edge that has two. A hole that cannot be closed so stays open.

/// Closes the holes of fewer than `edgeLimit` edges. Returns whether it added polygons.
bool closeHoles(Mesh::CBaseMesh& mesh, int edgeLimit = std::numeric_limits<int>::max());

/// With points, closes the hole nearest to each, whatever its size. Three points at one hole bridge
/// it from the first to the third, and only the part with the second is closed. A non-zero
/// `interpolation` asks for the smooth fill of `kernel/modelling`, which this cannot give: false.
bool closeHoles(Mesh::CBaseMesh& mesh, const MK::List<Point3f>& points, double tolerance,
                int interpolation, int edgeLimit);

/// Fills the corners of a chain of boundary sides whose angle, on the side away from the mesh, is
/// below `factor` times π; the sharpest first. A factor above 1 closes a closed loop.
void setOuterAngle(Mesh::CBaseMesh& mesh, const Mesh::EdgeList& loop, bool closed, double factor);

/// The same for every boundary loop; 0.75 takes the notches out of a ragged rim. Returns whether it
/// added polygons.
bool setOuterAngleOnBoundaries(Mesh::CBaseMesh& mesh, double factor);

/// Moves the boundary outwards within the surface. A vertex without such a direction stays.
void offsetBoundaryVertices(Mesh::CBaseMesh& mesh, double distance);
