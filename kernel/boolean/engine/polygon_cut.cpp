#include "kernel/boolean/engine/polygon_cut.h"

#include <algorithm>
#include <numeric>
#include <tuple>

#include "kernel/boolean/engine/triangulation.h"

namespace csg {
namespace {

// How far along `segment` it meets the line of `other`.
long double fractionAt(const FaceSegment& segment, const FaceSegment& other) {
  const Wide before = area2(other.start.position, other.end.position, segment.start.position);
  const Wide after = area2(other.start.position, other.end.position, segment.end.position);
  return static_cast<long double>(before) / static_cast<long double>(before - after);
}

Knot makeKnot(std::span<const FaceSegment> segments, int first, int second) {
  const long double t = fractionAt(segments[first], segments[second]);
  const PlanePoint start = segments[first].start.position, end = segments[first].end.position;
  const PlanePoint position{start.x + std::llround(t * (end.x - start.x)),
                            start.y + std::llround(t * (end.y - start.y))};
  return {{first, second}, {t, fractionAt(segments[second], segments[first])}, {-1, position}};
}

Triangulation::Metric metricOf(const std::array<GridPoint, 3>& shape) {
  const Vec3d base = Point3d(shape[1].data()) - Point3d(shape[0].data());
  const Vec3d side = Point3d(shape[2].data()) - Point3d(shape[0].data());
  const double unit = std::max(base.squaredLength(), 1.0);
  return {dot(base, side) / unit, cross(base, side).length() / unit};
}

// The pieces of the segments between their knots.
std::vector<FaceSegment> splitAtKnots(std::span<const FaceSegment> segments,
                                      std::span<const Knot> knots) {
  std::vector<std::tuple<int, long double, const Knot*>> stops;
  for (const Knot& knot : knots) {
    for (int k = 0; k < 2; ++k) stops.emplace_back(knot.segments[k], knot.along[k], &knot);
  }
  std::ranges::sort(stops);
  std::vector<FaceSegment> pieces;
  auto stop = stops.begin();
  for (int index = 0; index < std::ssize(segments); ++index) {
    FaceSegment rest = segments[index];
    for (; stop != stops.end() && std::get<int>(*stop) == index; ++stop) {
      const FacePoint& knot = std::get<const Knot*>(*stop)->point;
      pieces.push_back({rest.crossedBy, std::exchange(rest.start, knot), knot});
    }
    pieces.push_back(rest);
  }
  return pieces;
}

// The points of one face, numbered for its triangulation: the corners, then the others by index.
class LocalPoints {
 public:
  LocalPoints(const Triangle& corners, std::span<const FaceSegment> segments) {
    for (int k = 0; k < 3; ++k) m_points.push_back({corners[k], kFaceCorners[k]});
    for (const FaceSegment& segment : segments) {
      for (const FacePoint& point : {segment.start, segment.end}) {
        if (std::ranges::find(corners, point.index) == corners.end()) m_points.push_back(point);
      }
    }
    std::ranges::sort(m_points.begin() + 3, m_points.end(), {}, &FacePoint::index);
    m_points.erase(std::ranges::unique(m_points, {}, &FacePoint::index).begin(), m_points.end());
  }

  int count() const { return static_cast<int>(m_points.size()); }
  int global(int local) const { return m_points[local].index; }

  int local(const FacePoint& point) const {
    for (int k = 0; k < 3; ++k) {
      if (global(k) == point.index) return k;
    }
    return static_cast<int>(std::ranges::lower_bound(m_points.begin() + 3, m_points.end(),
                                                     point.index, {}, &FacePoint::index) -
                            m_points.begin());
  }

  std::vector<PlanePoint> positions() const {
    std::vector<PlanePoint> all(m_points.size());
    std::ranges::transform(m_points, all.begin(), &FacePoint::position);
    return all;
  }

 private:
  std::vector<FacePoint> m_points;
};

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
      if (left(*second) > std::max(a.x, b.x)) break;
      if (segmentsCross(a, b, segments[*second].start.position, segments[*second].end.position)) {
        knots.push_back(makeKnot(segments, *first, *second));
      }
    }
  }
  return knots;
}

FacePieces cutPolygonAlongSegments(int face, const Triangle& corners,
                                   const std::array<GridPoint, 3>& shape,
                                   std::span<const FaceSegment> segments,
                                   std::span<const Knot> knots) {
  const std::vector<FaceSegment> edges = splitAtKnots(segments, knots);
  const LocalPoints points(corners, edges);
  Triangulation plane(points.positions(), metricOf(shape));
  for (int point = 0; point < points.count(); ++point) {
    if (plane.representative(point) != point) throw Degenerate("two cut points coincide");
  }
  for (const FaceSegment& edge : edges) {
    if (!plane.constrain(points.local(edge.start), points.local(edge.end))) {
      throw Degenerate("two cut lines cross unnoticed");
    }
  }

  FacePieces pieces;
  for (int index = 0; index < plane.triangleCount(); ++index) {
    const auto [p, q, r] = plane.triangle(index);
    pieces.triangles.push_back({points.global(p), points.global(q), points.global(r)});
  }
  for (const FaceSegment& edge : edges) {
    const int left = plane.findEdge(points.local(edge.start), points.local(edge.end));
    if (left < 0 || plane.twin(left) < 0) throw Degenerate("a cut line runs through a point");
    pieces.cuts.push_back({undirected(edge.start.index, edge.end.index), face, edge.crossedBy,
                           plane.twin(left) / 3, left / 3});
  }
  return pieces;
}

}  // namespace csg
