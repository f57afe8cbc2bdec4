/*
 * Answers geometric questions about closed polygons in the x-y plane and cuts them into triangles.
 * Nearly everything rests on the sign of a cross product, positive when the third point lies to
 * the left. Triangulation links the vertices into a ring and clips one ear at a time, testing each
 * candidate with the point-in-polygon and segment-crossing functions below. Triangles refer to
 * vertices by index, so the polygon must not change while they are in use.
 */
#include "kernel/nurbs/planar/vertex_list.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kernel/base/lines.h"
#include "kernel/base/log.h"

namespace {

double cross2d(const Point3d& a, const Point3d& b, const Point3d& c) {
  return (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
}

/// The axis along which a - b changes most: 0 for x, 1 for y, 2 for z.
int dominantAxis(const Point3d& a, const Point3d& b) {
  const double dx = std::abs(b.x() - a.x());
  const double dy = std::abs(b.y() - a.y());
  const double dz = std::abs(b.z() - a.z());
  if (dx >= dy && dx >= dz) return 0;
  if (dy > dx && dy >= dz) return 1;
  return 2;
}

/// Whether a-b runs from one side of the line through p and q to the other, a vertex on the line
/// counting to the left: a line through a vertex then crosses one of its two edges, and a line that
/// touches a vertex from the right crosses both or, from the left, neither.
bool crossesHalfOpen(const Point3d& p, const Point3d& q, const Point3d& a, const Point3d& b) {
  return (cross2d(p, q, a) >= 0) != (cross2d(p, q, b) >= 0);
}

/// The candidates of the ear clipping, kept ascending by measure.
class EarClipper {
 public:
  EarClipper(const CVertexList& polygon, bool xOrder)
      : m_polygon(polygon),
        m_xOrder(xOrder),
        m_prev(polygon.count()),
        m_next(polygon.count()),
        m_measure(polygon.count()) {
    const int n = polygon.count();
    for (int i = 0; i < n; ++i) {
      m_prev[i] = (i + n - 1) % n;
      m_next[i] = (i + 1) % n;
      m_measure[i] = measureOf(i);
    }
    for (int i = 0; i < n; ++i) insertCandidate(i);
  }

  void run(MK::List<CTGFace>& out) {
    // Each round takes one vertex out of the ring, so a polygon of n vertices gives n - 2
    // triangles if an ear is always found.
    while (m_candidates.size() > 2) {
      const std::size_t atStart = m_candidates.size();
      const int ear = findEar();
      if (ear < 0) return;
      clip(ear, out);
      // A neighbour that was missing from the candidates is inserted all the same, so the list may
      // fail to shrink; stopping here prevents an endless loop.
      if (m_candidates.size() >= atStart) {
        if (atStart > 3) logfile::diagnostics() << "emergency break, PV not removed.\n";
        return;
      }
    }
  }

 private:
  const Point3d& at(int i) const { return m_polygon[i]; }

  double measureOf(int i) const {
    if (m_xOrder) return at(i).x();
    // Minus twice the area of the corner's triangle. In a counter-clockwise polygon a convex
    // corner is negative and a reflex one positive: (0,0), (1,0), (1,1) gives -1. Ascending order
    // therefore puts the largest ears first.
    return -cross2d(at(m_prev[i]), at(i), at(m_next[i]));
  }

  void insertCandidate(int vertex) {
    // The binary search relies on the measures of all listed vertices being those they were sorted
    // by. Equal measures stay in order of insertion.
    const auto place =
        std::upper_bound(m_candidates.begin(), m_candidates.end(), m_measure[vertex],
                         [&](double measure, int other) { return measure < m_measure[other]; });
    m_candidates.insert(place, vertex);
  }

  bool removeCandidate(int vertex) {
    const auto found = std::find(m_candidates.begin(), m_candidates.end(), vertex);
    if (found == m_candidates.end()) return false;
    m_candidates.erase(found);
    return true;
  }

  int findEar() const {
    for (const int candidate : m_candidates) {
      // From here on all candidates are reflex, as the list ascends. An x coordinate says nothing
      // about that, so with m_xOrder the search goes on.
      if (!m_xOrder && m_measure[candidate] > 0) return -1;
      if (isEar(candidate)) return candidate;
    }
    return -1;
  }

  bool isEar(int ear) const {
    const int a = m_prev[ear];
    const int c = m_next[ear];
    const std::array<Point3d, 3> triangle{at(a), at(ear), at(c)};
    // Runs over the whole polygon, including vertices already clipped. A vertex on the triangle's
    // edge counts as inside and rules the ear out.
    for (int i = 0; i < m_polygon.count(); ++i) {
      // The copies that bridge a hole repeat a corner's position without lying in the triangle.
      if (i == a || i == ear || i == c || std::ranges::find(triangle, at(i)) != triangle.end())
        continue;
      if (containsPointEvenOdd(triangle, at(i), false)) return false;
    }
    MK::Set<double> crossings;
    m_polygon.intersectSegmentParams(at(a), at(c), crossings);
    // The diagonal normally meets the outline at its own ends, 0 and 1. Further crossings are
    // tolerated only if they crowd at the ends: 0, 0.0000001, 1 passes, while 0, 0.4, 1 has a
    // largest gap of 0.6 and fails.
    if (crossings.count() >= 3) {
      double largestGap = 0;
      for (int k = 1; k < crossings.count(); ++k)
        largestGap = std::max(largestGap, crossings[k] - crossings[k - 1]);
      return largestGap >= 0.999999;
    }
    if (crossings.count() == 2) {
      // With nothing crossed in between, the midpoint tells whether the diagonal runs through the
      // interior or outside, across a notch.
      const double middle = 0.5 * (crossings[0] + crossings[1]);
      return m_polygon.isInside(interpolatePoint(middle, at(a), at(c)));
    }
    return true;
  }

  void clip(int ear, MK::List<CTGFace>& out) {
    const int a = m_prev[ear];
    const int c = m_next[ear];
    out.push_back({a, ear, c});
    m_next[a] = c;
    m_prev[c] = a;
    // The neighbours leave the list before their measures change and return afterwards; changing a
    // measure in place would break the sorted order.
    removeCandidate(ear);
    if (!removeCandidate(a)) logfile::diagnostics() << "couldnt remove pPrev !\n";
    if (!removeCandidate(c)) logfile::diagnostics() << "couldnt remove pNext !\n";
    m_measure[a] = measureOf(a);
    m_measure[c] = measureOf(c);
    insertCandidate(a);
    insertCandidate(c);
  }

  const CVertexList& m_polygon;
  bool m_xOrder;
  std::vector<int> m_prev;
  std::vector<int> m_next;
  std::vector<double> m_measure;
  std::vector<int> m_candidates;
};

}  // namespace

Point3d CIntersectionVertex::getPoint() const {
  // A crossing is worked out from the polygon's present vertices, so the polygon has to outlive
  // the record and stay unchanged.
  if (!polygon || vIndex < 0 || vIndex >= polygon->count()) return point;
  return interpolatePoint(param, (*polygon)[vIndex], (*polygon)[vIndex + 1]);
}

void CVertexList::insertVertices(CVertexList& other, int position, int start) {
  const int m = other.count();
  MK::List<Point3d> moved;
  moved.reserve(m);
  // The index wraps: three vertices from start 2 are taken as 2, 0, 1.
  for (int k = 0; k < m; ++k) moved.push_back(other[start + k]);
  // Position -1 inserts in front of the first vertex; anything past the end appends.
  const int after = std::clamp(position, -1, count() - 1) + 1;
  m_vertices.insert(m_vertices.begin() + after, moved.begin(), moved.end());
  other.clear();
}

void CVertexList::reverse() {
  // Vertex i becomes vertex n - 1 - i, so indices taken before the call have to be converted.
  std::ranges::reverse(m_vertices);
  reversed = !reversed;
}

Point3d CVertexList::triangleCentroid(int i, int j, int k) const {
  return ((*this)[i] + (*this)[j] + (*this)[k]) * 0.3333333333333333;
}

int CVertexList::getOrientation() const {
  const int n = count();
  if (n < 3) return 0;
  for (int i = 0; i < n; ++i) {
    const Point3d centre = triangleCentroid(i, i + 1, i + 2);
    // Needs a centroid inside the polygon. A clockwise outline winds negatively round its
    // interior, so it usually gets past no centroid here and ends at the final return.
    if (windingNumber(centre) <= 0) continue;
    double turned = 0;
    // Adds up the angles that the edges subtend at the centroid. Going counter-clockwise round it
    // they sum to about 6.28, well over the limit below.
    for (int j = 0; j < n; ++j) turned += signedVertexAngle((*this)[j + 1], centre, (*this)[j]);
    if (turned > 4.71238898038469) return -1;
    if (turned < -0.15707963267948966) return 1;
  }
  return 1;
}

bool CVertexList::getBoundingIntervals(Interval& x, Interval& y, Interval& z) const {
  x = y = z = Interval();
  if (count() < 3) return false;
  for (const Point3d& vertex : m_vertices) {
    x.include(vertex.x());
    y.include(vertex.y());
    z.include(vertex.z());
  }
  return true;
}

double CVertexList::windingNumber(const Point3d& point) const {
  double winding = 0;
  for (int i = 0, n = count(); i < n; ++i) {
    const Point3d& a = m_vertices[i];
    const Point3d& b = (*this)[i + 1];
    const double side = cross2d(a, b, point);
    // A point on an edge ends the count at once with 1, whichever way the polygon runs, whereas
    // the interior of a clockwise one gives -1.
    if (side == 0 && std::min(a.y(), b.y()) <= point.y() && point.y() <= std::max(a.y(), b.y()) &&
        pointOnSegmentParam(a, b, point))
      return 1;
    // Counts the edges to the right of the point: upward ones add, downward ones subtract, and
    // horizontal ones do neither. In the counter-clockwise unit square, (0.5, 0.5) sees only the
    // right edge, going up, and gets 1.
    if (a.y() <= point.y()) {
      if (b.y() > point.y() && side > 0) winding += 1;
    } else if (b.y() <= point.y() && side < 0) {
      winding -= 1;
    }
  }
  return winding;
}

bool CVertexList::countInside(const CVertexList& other) const {
  const int inside = static_cast<int>(std::ranges::count_if(
      other.m_vertices, [&](const Point3d& vertex) { return isInside(vertex); }));
  // Of five vertices at least three must be inside; with one or two vertices the condition holds
  // even if none is.
  return other.empty() || inside > other.count() - 3;
}

bool CVertexList::hasSelfIntersection() const {
  const int n = count();
  for (int a = 1; a <= n; ++a) {
    const Point3d& p0 = (*this)[a - 1];
    const Point3d& p1 = (*this)[a];
    const double len1 = distanceBetween(p0, p1);
    const Vec3d d1 = (p1 - p0) / std::max(2.2e-16, len1);
    const Vec3d across(-d1.y(), d1.x(), 0.0);
    for (int i = a + 1; i <= n; ++i) {
      const int e2start = (i - 1) % n;
      const int e2end = i % n;
      // Neighbouring edges share a vertex and would always meet there. With four vertices, edge
      // 0-1 is compared only with edge 2-3.
      if (e2start == (a - 1) % n || e2start == a % n || e2end == (a - 1) % n || e2end == a % n)
        continue;
      const Point3d& q0 = (*this)[i - 1];
      const Point3d& q1 = (*this)[i];
      // Signed distances from the first edge's line: a clearly positive product means that both
      // ends lie on the same side.
      if (dot(across, q0 - p0) * dot(across, q1 - p0) > 1e-8) continue;
      const double len2 = distanceBetween(q0, q1);
      const Vec3d d2 = (q1 - q0) / std::max(2.2e-16, len2);
      const ClosestPoints closest = closestPointsOfLines(Ray3D(p0, d1), Ray3D(q0, d2));
      const double s = closest.s;
      const double t = -closest.u;
      // Directions have unit length, so s and t are distances along the edges. Parallel edges are
      // passed over even where they overlap, as are crossings right at an edge's start.
      if (closest.parallel || s < 1e-6 / std::max(1e-16, len1) || s > len1 ||
          t < 1e-6 / std::max(1e-16, len2) || t > len2)
        continue;
      logfile::diagnostics() << " lines from " << (a - 1) % n << " to " << a % n << " and "
                             << (i - 1) % n << " to " << i % n << " intersect " << s / len1 << ' '
                             << -t / len2 << " len0=" << len1 << ", len1=" << len2 << ", collinear="
                             << (std::abs(std::abs(dot(d1, d2)) - 1) < 1e-6 ? "true" : "false")
                             << '\n';
      return true;
    }
  }
  return false;
}

bool CVertexList::intersectSegmentParams(const Point3d& p, const Point3d& q,
                                         MK::Set<double>& out) const {
  for (int i = 0, n = count(); i < n; ++i) {
    double t = 0;
    // The set is not cleared first, so values it already holds count towards the result.
    if (segmentCrossing(p, q, m_vertices[i], (*this)[i + 1], t)) out.insert(t);
  }
  return out.count() > 1;
}

bool CVertexList::intersectSegment(const Point3d& p, const Point3d& q,
                                   std::vector<CIntersectionVertex>& out) const {
  for (int i = 0, n = count(); i < n; ++i) {
    const Point3d& a = m_vertices[i];
    const Point3d& b = (*this)[i + 1];
    double t = 0;
    if (!crossesHalfOpen(p, q, a, b) || !segmentCrossing(p, q, a, b, t)) continue;
    const Point3d crossing = interpolatePoint(t, p, q);
    // Measures along the edge's longer axis, which keeps the divisor away from zero for an edge
    // parallel to x or y.
    const int k = std::abs(b.y() - a.y()) > std::abs(b.x() - a.x()) ? 1 : 0;
    const double param = (crossing[k] - a[k]) / (b[k] - a[k]);
    if (out.size() > 1 && std::abs(out.back().t - t) < 1e-8) {
      CIntersectionVertex& last = out.back();
      // Moves the last crossing towards the one before it. After 0.9 and 0.5, another 0.5 turns
      // the second into 0.50000002, so that it sorts next to 0.9.
      last.t += out[out.size() - 2].t > last.t ? 2e-8 : -2e-8;
    }
    CIntersectionVertex record;
    record.t = t;
    record.param = param;
    record.vIndex = i;
    record.polygon = this;
    out.push_back(record);
  }
  std::ranges::stable_sort(out, {}, &CIntersectionVertex::t);
  return out.size() > 1;
}

bool CVertexList::triangulate(MK::List<CTGFace>& out, bool xOrder) const {
  if (count() < 3) return false;
  EarClipper(*this, xOrder).run(out);
  return true;
}

bool containsPointEvenOdd(std::span<const Point3d> polygon, const Point3d& point, bool swapAxes) {
  const int n = static_cast<int>(polygon.size());
  if (n == 0) return false;
  const int across = swapAxes ? 1 : 0;
  const int along = 1 - across;
  int crossings = 0;
  for (int k = 0; k < n; ++k) {
    const Point3d& a = polygon[k];
    const Point3d& b = polygon[(k + 1) % n];
    // An exact hit on an edge is settled first, since the ray count below could put a boundary
    // point on either side.
    if (cross2d(a, b, point) == 0 && std::min(a.x(), b.x()) <= point.x() &&
        point.x() <= std::max(a.x(), b.x()) && std::min(a.y(), b.y()) <= point.y() &&
        point.y() <= std::max(a.y(), b.y()))
      return true;
  }
  double eA = polygon[0][across] - point[across];
  for (int k = 0; k < n; ++k) {
    const Point3d& a = polygon[k];
    const Point3d& b = polygon[(k + 1) % n];
    const double eB = b[across] - point[across];
    if ((eA >= 0) != (eB >= 0)) {
      // Where the edge passes the point's across coordinate. From (0,0) to (2,2) with the point
      // (1,0), the offsets are -1 and 1 and the edge passes at 1, ahead of the point, so it
      // counts.
      if (point[along] <= (b[along] * eA - a[along] * eB) / (eA - eB)) ++crossings;
    } else if (std::abs(eA) + std::abs(eB) < 1e-8) {
      const double lo = std::min(a[along], b[along]);
      const double hi = std::max(a[along], b[along]);
      if (hi - lo >= 2.2e-15 ? lo <= point[along] && point[along] <= hi
                             : std::abs(point[along] - lo) < 1.1e-15)
        return true;
    }
    eA = eB;
  }
  if (crossings % 2 == 1) return true;
  return swapAxes && containsPointEvenOdd(polygon, point, false);
}

bool segmentCrossing(const Point3d& p, const Point3d& q, const Point3d& a, const Point3d& b,
                     double& t) {
  const Vec3d d = q - p;
  const auto side = [&](const Point3d& x) {
    return (x.y() - p.y()) * d.x() - (x.x() - p.x()) * d.y();
  };
  const double sa = side(a);
  const double sb = side(b);
  // Ends within 1e-8 of the line count as touching, so a segment through a vertex meets both edges
  // there.
  if (std::abs(sa) > 1e-8 && std::abs(sb) > 1e-8 && (sa > 0) == (sb > 0)) return false;
  const int k = std::abs(d.y()) > std::abs(d.x()) ? 1 : 0;
  // Also catches p equal to q, where both sides are 0, before the division by q - p below.
  if (std::abs(sa - sb) < 1e-14) return false;
  const double crossing = (sa * b[k] - sb * a[k]) / (sa - sb);
  // For p (0,0), q (4,0) and the edge (1,-1) to (1,1), the sides are -4 and 4, the crossing is at
  // x = 1 and t is 0.25. It is written even if it falls outside the range and the result is false.
  t = (crossing - p[k]) / (q[k] - p[k]);
  return t >= 0 && t <= 1;
}

double signedVertexAngle(const Point3d& previous, const Point3d& current, const Point3d& next) {
  const Vec3d incoming = current - previous;
  const Vec3d outgoing = next - current;
  const auto planeLength = [](const Vec3d& v) {
    return std::sqrt(std::max(2.2e-16, v.x() * v.x() + v.y() * v.y()));
  };
  const double lengths = planeLength(outgoing) * planeLength(incoming);
  if (!std::isfinite(lengths)) return 0;
  // Rounding can push the quotient just past 1, where acos has no value.
  const double cosine = std::clamp(
      (incoming.x() * outgoing.x() + incoming.y() * outgoing.y()) / std::max(2.2e-16, lengths),
      -1.0, 1.0);
  const double alpha = std::acos(cosine);
  if (!std::isfinite(alpha)) return 0;
  const double turn = cross2d(previous, current, next) < 0 ? -1 : 1;
  // The change of direction is alpha, so the angle between the arms is its supplement: going
  // straight on gives pi and turning right back gives 0.
  return (std::numbers::pi - alpha) * turn;
}

bool pointOnSegmentParam(const Point3d& a, const Point3d& b, const Point3d& point) {
  const int k = dominantAxis(a, b);
  // Coincident ends make x the axis, so only x is compared; windingNumber has already checked y by
  // then.
  if (b[k] == a[k]) return point[k] == a[k];
  const double t = (point[k] - a[k]) / (b[k] - a[k]);
  return t >= 0 && t <= 1;
}
