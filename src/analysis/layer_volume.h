#pragma once

#include <span>

#include "kernel/base/vertex.h"

class CFlatMesh;

/// The sums of a layer between a reference patch and its projection onto a compared surface.
struct LayerVolumes {
  double total = 0;
  double increase = 0;      ///< Where the compared surface lies above the reference.
  double decrease = 0;      ///< Below it.
  double increaseArea = 0;  ///< Of the reference triangles wholly above.
  double decreaseArea = 0;  ///< Wholly below.
};

/// The volume of the tetrahedron, never negative.
double tetrahedronVolume(const Point3f& a, const Point3f& b, const Point3f& c, const Point3f& d);
/// The prism between triangle a and triangle b, corner by corner; repeated points make it shrink
/// to one or two tetrahedra.
double prismVolume(const Point3f& a0, const Point3f& a1, const Point3f& a2, const Point3f& b0,
                   const Point3f& b1, const Point3f& b2);
/// The squared distance of x from the segment a-b, with the unclamped parameter of its foot in `t`.
double pointSegmentDistanceSquared(const Point3f& a, const Point3f& b, const Point3f& x,
                                   double* t = nullptr);
/// Which lateral face (0, 1, 2: the one over edge i to i + 1) of the prism between the patch
/// triangle a and its projection b holds the crossing point x, or -1; `t` gets its place on edge i.
int classifyCrossingPoint(const Point3f& x, std::span<const Point3f, 3> a,
                          std::span<const Point3f, 3> b, double* t = nullptr);

/// The layer between each patch triangle (its vertices at P) and its projection (Q), with the
/// signed distances d: positive where the compared surface lies on the side of the patch's normal.
/// A triangle whose projection crosses it is split along the crossing; one whose crossing cannot
/// be placed adds nothing.
LayerVolumes accumulateLayerVolume(const CFlatMesh& patch, std::span<const Point3f> P,
                                   std::span<const Point3f> Q, std::span<const double> d);

/// Turns the patch into the closed layer: its triangles on top, their projections Q reversed at
/// the bottom and walls along its rim. Closed and consistently oriented when the patch is.
void closeLayer(CFlatMesh& patch, std::span<const Point3f> Q);
