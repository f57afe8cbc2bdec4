/*
 * Finds where the segments on a face cross, and divides the face into triangles that have the
 * segments among their edges. The two steps are separate calls, since the knots need their point
 * indices before the cut. A cut splits the segments at the knots, numbers the points, triangulates
 * them with the pieces as constraints, and then reads off the triangles on both sides of each
 * piece. The cutter's lists are refilled for each face in that order, each from the one before.
 */
#include "kernel/boolean/engine/polygon_cut.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace csg {
namespace {

// How far along `segment` it meets the line of `other`.
long double fractionAt(const FaceSegment& segment, const FaceSegment& other) {
  // Twice the signed areas that the ends span with the other line grow with their distance from
  // it: 3 at the start and -1 at the end give 3 / 4. Ends on opposite sides keep the divisor from
  // 0.
  const Wide before = area2(other.start.position, other.end.position, segment.start.position);
  const Wide after = area2(other.start.position, other.end.position, segment.end.position);
  return static_cast<long double>(before) / static_cast<long double>(before - after);
}

Knot makeKnot(std::span<const FaceSegment> segments, int first, int second) {
  const long double t = fractionAt(segments[first], segments[second]);
  const PlanePoint start = segments[first].start.position, end = segments[first].end.position;
  const PlanePoint position{start.x + std::llround(t * (end.x - start.x)),
                            start.y + std::llround(t * (end.y - start.y))};
  // The position is rounded to whole steps once, from the first segment, and both segments then
  // share it. The index -1 stands until the caller sets one.
  return {{first, second}, {t, fractionAt(segments[second], segments[first])}, {-1, position}};
}

Triangulation::Metric metricOf(const std::array<GridPoint, 3>& shape) {
  const Vec3d base = Point3d(shape[1].data()) - Point3d(shape[0].data());
  const Vec3d side = Point3d(shape[2].data()) - Point3d(shape[0].data());
  // The result is the third corner's place when the first two lie at (0, 0) and (1, 0): base (4,
  // 0, 0) and side (2, 4, 0) give (0.5, 1). The floor of 1 avoids dividing by 0 where those two
  // coincide.
  const double unit = std::max(base.squaredLength(), 1.0);
  return {dot(base, side) / unit, cross(base, side).length() / unit};
}

}  // namespace

std::vector<Knot> findKnots(std::span<const FaceSegment> segments) {
  const auto left = [&](int i) {
    return std::min(segments[i].start.position.x, segments[i].end.position.x);
  };
  std::vector<int> order(segments.size());
  std::iota(order.begin(), order.end(), 0);
  std::ranges::sort(order, {}, left);

  std::vector<Knot> knots;
  for (auto first = order.begin(); first != order.end(); ++first) {
    const PlanePoint a = segments[*first].start.position, b = segments[*first].end.position;
    for (auto second = first + 1; second != order.end(); ++second) {
      // In order of their left ends, all later segments start further right still, so none of them
      // can reach this one.
      if (left(*second) > std::max(a.x, b.x)) break;
      if (segmentsCross(a, b, segments[*second].start.position, segments[*second].end.position)) {
        knots.push_back(makeKnot(segments, *first, *second));
      }
    }
  }
  return knots;
}

// The pieces of the segments between their knots.
void PolygonCutter::splitAtKnots(std::span<const FaceSegment> segments,
                                 std::span<const Knot> knots) {
  m_stops.clear();
  for (const Knot& knot : knots) {
    // Each knot stops both of its segments. Sorted by segment and then by fraction, the stops can
    // be used up in one pass over the segments.
    for (int k = 0; k < 2; ++k) m_stops.emplace_back(knot.segments[k], knot.along[k], &knot);
  }
  std::ranges::sort(m_stops);
  m_edges.clear();
  auto stop = m_stops.begin();
  for (int index = 0; index < std::ssize(segments); ++index) {
    FaceSegment rest = segments[index];
    for (; stop != m_stops.end() && std::get<int>(*stop) == index; ++stop) {
      const FacePoint& knot = std::get<const Knot*>(*stop)->point;
      // Stops at 0.25 and 0.75 leave three pieces, each running the way of its segment, so that
      // its left side is still the one behind.
      m_edges.push_back({rest.crossedBy, std::exchange(rest.start, knot), knot});
    }
    m_edges.push_back(rest);
  }
}

// The points of the face, numbered for its triangulation.
void PolygonCutter::numberPoints(const Triangle& corners) {
  m_points.clear();
  for (int k = 0; k < 3; ++k) m_points.push_back({corners[k], kFaceCorners[k]});
  for (const FaceSegment& segment : m_edges) {
    for (const FacePoint& point : {segment.start, segment.end}) {
      if (std::ranges::find(corners, point.index) == corners.end()) m_points.push_back(point);
    }
  }
  // The corners stay at 0 to 2 in their given order, while the rest is sorted for the search in
  // `local` and to bring repeats together, such as a knot that ends several pieces.
  std::ranges::sort(m_points.begin() + 3, m_points.end(), {}, &FacePoint::index);
  m_points.erase(std::ranges::unique(m_points, {}, &FacePoint::index).begin(), m_points.end());
  m_positions.resize(m_points.size());
  std::ranges::transform(m_points, m_positions.begin(), &FacePoint::position);
}

// Expects a point that `numberPoints` has listed; for another, the search would give a neighbour's
// number or the end.
int PolygonCutter::local(const FacePoint& point) const {
  for (int k = 0; k < 3; ++k) {
    if (m_points[k].index == point.index) return k;
  }
  return static_cast<int>(std::ranges::lower_bound(m_points.begin() + 3, m_points.end(),
                                                   point.index, {}, &FacePoint::index) -
                          m_points.begin());
}

void PolygonCutter::cut(int face, const Triangle& corners, const std::array<GridPoint, 3>& shape,
                        std::span<const FaceSegment> segments, std::span<const Knot> knots,
                        std::vector<Triangle>& triangles, std::vector<CutEdge>& cuts) {
  splitAtKnots(segments, knots);
  numberPoints(corners);
  m_plane.assign(m_positions, metricOf(shape));
  for (int point = 0; point < std::ssize(m_points); ++point) {
    if (m_plane.representative(point) != point) throw Degenerate("two cut points coincide");
  }
  for (const FaceSegment& edge : m_edges) {
    if (!m_plane.constrain(local(edge.start), local(edge.end))) {
      throw Degenerate("two cut lines cross unnoticed");
    }
  }

  for (int index = 0; index < m_plane.triangleCount(); ++index) {
    const auto [p, q, r] = m_plane.triangle(index);
    // Every triangle is appended in the plane's order, so that the piece numbers taken from its
    // edges below fit.
    triangles.push_back({m_points[p].index, m_points[q].index, m_points[r].index});
  }
  for (const FaceSegment& edge : m_edges) {
    // Directed edges are numbered three to a triangle, so edge 7 belongs to piece 2. The one from
    // start to end has the piece behind on its left, and its twin the one in front; without a twin
    // there is no piece on that side.
    const int left = m_plane.findEdge(local(edge.start), local(edge.end));
    if (left < 0 || m_plane.twin(left) < 0) throw Degenerate("a cut line runs through a point");
    cuts.push_back({undirected(edge.start.index, edge.end.index), face, edge.crossedBy,
                    m_plane.twin(left) / 3, left / 3});
  }
}

}  // namespace csg
