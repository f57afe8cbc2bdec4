#pragma once

#include <array>
#include <span>
#include <tuple>
#include <vector>

#include "kernel/boolean/engine/exact.h"
#include "kernel/boolean/engine/triangle_mesh.h"
#include "kernel/boolean/engine/triangulation.h"

namespace csg {

/// In the plane of its cut every face has the corners (0, 0), (kFaceSize, 0) and (0, kFaceSize):
/// thin faces are resolved as finely as any, and the points of an edge lie exactly on it.
inline constexpr std::int64_t kFaceSize = std::int64_t{1} << 60;

inline constexpr std::array<PlanePoint, 3> kFaceCorners{{{0, 0}, {kFaceSize, 0}, {0, kFaceSize}}};

/// A point of the mesh with its position in the plane of a face.
struct FacePoint {
  int index;
  PlanePoint position;
};

/// The line along which another face crosses a face. What lies behind that one is to its left.
struct FaceSegment {
  int crossedBy;
  FacePoint start;
  FacePoint end;
};

/// Where two segments of a face cross each other, so that three faces meet.
struct Knot {
  std::array<int, 2> segments;
  std::array<long double, 2> along;  ///< From 0 at each segment's start to 1 at its end.
  FacePoint point;
};

/// An edge of the cut mesh along which `face` is crossed by another.
struct CutEdge {
  Edge edge;  ///< Undirected.
  int face;
  int crossedBy;
  int front;   ///< The piece of `face` in front of `crossedBy`.
  int behind;  ///< The piece behind it.
};

/// The knots of a face's segments. Their points' indices are left for the caller to give.
std::vector<Knot> findKnots(std::span<const FaceSegment> segments);

/// Divides faces into triangles that have all their segments among their edges, one face after
/// the other. It keeps its storage from face to face: the faces are many and mostly small, and
/// threads that allocated a few lists for each would mostly wait on each other in the allocator.
class PolygonCutter {
 public:
  /// Appends the pieces of a face to `triangles`, and the edges along its segments to `cuts`,
  /// whose pieces count from the face's first. `shape` holds the places of its corners. Throws
  /// `Degenerate`.
  void cut(int face, const Triangle& corners, const std::array<GridPoint, 3>& shape,
           std::span<const FaceSegment> segments, std::span<const Knot> knots,
           std::vector<Triangle>& triangles, std::vector<CutEdge>& cuts);

 private:
  void splitAtKnots(std::span<const FaceSegment> segments, std::span<const Knot> knots);
  void numberPoints(const Triangle& corners);
  int local(const FacePoint& point) const;

  std::vector<std::tuple<int, long double, const Knot*>> m_stops;
  std::vector<FaceSegment> m_edges;  ///< The segments' pieces between their knots.
  std::vector<FacePoint> m_points;   ///< The corners, then the other points by index.
  std::vector<PlanePoint> m_positions;
  Triangulation m_plane;
};

}  // namespace csg
