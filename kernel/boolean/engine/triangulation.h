#pragma once

#include <array>
#include <span>
#include <utility>
#include <vector>

#include "kernel/boolean/engine/exact.h"

namespace csg {

/// The constrained Delaunay triangulation of points in a triangle. Validity rests on exact
/// orientation tests alone; the Delaunay rule only chooses among valid triangulations.
///
/// Half-edge 3t + k leaves corner k of triangle t and has the triangle on its left.
class Triangulation {
 public:
  /// The true shape of the plane: the point (x, y) lies at (x + shear * y, height * y).
  struct Metric {
    double shear;
    double height;
  };

  Triangulation() = default;

  /// The first three points are the outline, counter-clockwise. The others lie in or on it.
  Triangulation(std::span<const PlanePoint> points, Metric metric) { assign(points, metric); }

  /// Triangulates other points in place of these, in the storage that they had: one
  /// triangulation can serve many small polygons one after the other, without allocating.
  void assign(std::span<const PlanePoint> points, Metric metric);

  /// The point that stands for `point`: itself, or another one at the same place.
  int representative(int point) const { return m_representative[point]; }

  /// Makes the segment between two points a chain of edges, which passes through every point on
  /// it. False when it crosses an earlier constraint.
  bool constrain(int from, int to);

  /// The half-edge between two points, or -1.
  int findEdge(int from, int to) const;

  /// The opposite half-edge, or -1 on the outline.
  int twin(int edge) const { return m_edges[edge].twin; }

  /// How many constraints run along the edge.
  int constraintCount(int edge) const { return m_edges[edge].constraints; }

  int triangleCount() const { return static_cast<int>(m_edges.size() / 3); }
  std::array<int, 3> triangle(int index) const;

 private:
  struct HalfEdge {
    int origin = -1;
    int twin = -1;
    int constraints = 0;
  };
  using Ends = std::pair<int, int>;

  int origin(int edge) const { return m_edges[edge].origin; }
  int side(int from, int to, int point) const;
  template <class Test>
  int findLeaving(int point, Test test) const;

  int addTriangle();
  void setTriangle(int triangle, const std::array<HalfEdge, 3>& edges);
  int locate(int point, int triangle) const;
  void insert(int point, int triangle);
  void splitTriangle(int triangle, int point);
  void splitEdge(int edge, int point);

  bool canFlip(int edge) const;
  bool breaksDelaunayRule(int edge) const;
  void flip(int edge);
  void restoreDelaunayRule();

  int traceSegment(int from, int to, std::vector<Ends>& crossed) const;
  void clearWay(int from, int to);

  std::vector<PlanePoint> m_points;
  Metric m_metric{0, 1};
  std::vector<HalfEdge> m_edges;
  std::vector<int> m_leaving;
  std::vector<int> m_representative;
  std::vector<int> m_suspects;  ///< Half-edges that may break the Delaunay rule.
  std::vector<Ends> m_crossed;  ///< The edges across the segment being constrained.
};

}  // namespace csg
