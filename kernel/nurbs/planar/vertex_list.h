#pragma once

#include <span>
#include <vector>

#include "kernel/base/containers.h"
#include "kernel/base/interval.h"
#include "kernel/base/vertex.h"

// Closed polygons in the x-y plane; z is carried along and ignored. A (u, v) polygon has u in x and
// v in y. Indices wrap: -1 is the last vertex, and edge i runs from vertex i to vertex i + 1.

class CVertexList;

/// Where a segment crosses an edge of a polygon, or a grid node that a tessellation walks through.
struct CIntersectionVertex {
  double t = 0;       ///< Along the segment, 0 at its start and 1 at its end.
  double param = -1;  ///< Along edge `vIndex`; -1 for a grid node.
  int vIndex = -1;    ///< The edge that is crossed; -1 for a grid node.
  int m_i = -1;       ///< The grid indices of a node; -1 for a crossing.
  int m_j = -1;
  const CVertexList* polygon = nullptr;
  Point3d point;  ///< A node's position.
  CIntersectionVertex* pNext = nullptr;

  bool isNode() const { return m_i >= 0 && m_j >= 0; }
  /// A crossing's point on its edge, or the node's position.
  Point3d getPoint() const;
};

/// A triangle of a triangulation, counter-clockwise by the vertex indices of its polygon.
struct CTGFace {
  int a;
  int b;
  int c;
};

class CVertexList {
 public:
  int count() const { return m_vertices.count(); }
  bool empty() const { return m_vertices.empty(); }
  const Point3d& operator[](int index) const { return m_vertices[wrap(index)]; }
  std::span<const Point3d> vertices() const { return m_vertices; }

  void append(const Point3d& point) { m_vertices.push_back(point); }
  void removeLast() { m_vertices.pop_back(); }
  void clear() { m_vertices.clear(); }
  /// Moves all of `other` in after vertex `position` (clamped), beginning with its vertex `start`
  /// and going round; `other` is left empty.
  void insertVertices(CVertexList& other, int position, int start);
  /// Reverses the vertex order and toggles `reversed`.
  void reverse();

  Point3d triangleCentroid(int i, int j, int k) const;
  /// -1 counter-clockwise, 1 clockwise or undecided, 0 for fewer than three vertices.
  int getOrientation() const;
  /// False, with unset intervals, for fewer than three vertices.
  bool getBoundingIntervals(Interval& x, Interval& y, Interval& z) const;

  /// Counter-clockwise turns round the point, or 1 for a point on an edge. Each edge counts its
  /// lower end and not its upper one, so that a ray through a vertex is counted once.
  double windingNumber(const Point3d& point) const;
  bool isInside(const Point3d& point) const { return windingNumber(point) > 0; }
  /// Whether all but at most two of the other's vertices are inside; true for an empty one.
  bool countInside(const CVertexList& other) const;
  /// Prints the first crossing that it finds.
  bool hasSelfIntersection() const;

  /// The parameters along p-q at which it crosses the edges, ascending and distinct. True for two
  /// or more.
  bool intersectSegmentParams(const Point3d& p, const Point3d& q, MK::Set<double>& out) const;
  /// The crossings of p-q by ascending t; two that are closer than 1e-8 are pushed 2e-8 apart. A
  /// segment through a vertex crosses one of its edges there, so that crossings pair up into the
  /// stretches inside. True for two or more.
  bool intersectSegment(const Point3d& p, const Point3d& q,
                        std::vector<CIntersectionVertex>& out) const;

  /// Clips ears, the fullest first, from a counter-clockwise polygon. A polygon that is not simple
  /// loses fewer than n - 2 triangles, which is all the caller learns of it. False for fewer than
  /// three vertices. `xOrder` tries the ears from left to right instead.
  bool triangulate(MK::List<CTGFace>& out, bool xOrder) const;

  /// Toggled by whoever reverses the polygon to triangulate it, to turn the triangles back.
  bool reversed = false;

 private:
  int wrap(int index) const {
    const int n = count();
    return ((index % n) + n) % n;
  }

  MK::List<Point3d> m_vertices;
};

/// The even-odd rule for a point against a polygon; a point on an edge is inside. `swapAxes` casts
/// the ray along x instead of y, and falls back to y when that finds the point outside.
bool containsPointEvenOdd(std::span<const Point3d> polygon, const Point3d& point, bool swapAxes);

/// Whether p-q meets the edge a-b; `t` receives the parameter along p-q. Parallel edges do not.
bool segmentCrossing(const Point3d& p, const Point3d& q, const Point3d& a, const Point3d& b,
                     double& t);

/// The angle at `current` between the other two, positive for a counter-clockwise turn.
double signedVertexAngle(const Point3d& previous, const Point3d& current, const Point3d& next);

/// Whether the point's parameter along the dominant axis of b - a lies in [0, 1]; for points on the
/// line of the segment.
bool pointOnSegmentParam(const Point3d& a, const Point3d& b, const Point3d& point);
