#pragma once

#include <optional>
#include <span>

#include "kernel/base/containers.h"
#include "kernel/base/vertex.h"

namespace Mesh {
class CBaseMesh;
}

namespace MeshFunctions {

/// Where a polygon crosses a plane.
struct PolyPlaneIntersection {
  Point3f start;
  Point3f end;
  int plane = 0;
};

/// Parallel planes, evenly spaced from `origin + first * stacking` to `origin + last * stacking`.
struct PlaneStack {
  Point3f origin;
  Vec3f normal;
  Vec3f stacking;
  int count = 1;
  double first = 0;
  double last = 0;
};

/// Drops the segments that have both ends beyond one limit. Without a normal the limit is the
/// radius around the stack's origin, unless that is negative.
struct CutClip {
  std::optional<Vec3f> normal;
  std::optional<Point3f> lower;
  std::optional<Point3f> upper;
  double radius = -1;
};

/// One segment for each plane and each polygon that meets it, plane by plane.
MK::List<PolyPlaneIntersection> planeCutSegments(const Mesh::CBaseMesh& mesh,
                                                 const PlaneStack& planes,
                                                 const CutClip& clip = {});

struct Polyline {
  /// A closed one repeats its first point.
  MK::List<Point3f> points;
  bool closed = false;
};

/// Chains segments whose ends lie within `tolerance`, open chains first. Segments that are shorter
/// than that, or repeat another, are passed over.
MK::List<Polyline> chainSegments(std::span<const PolyPlaneIntersection> segments, double tolerance);

}  // namespace MeshFunctions
