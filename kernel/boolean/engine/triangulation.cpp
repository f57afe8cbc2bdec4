/*
 * Triangulates points inside an outline triangle, then forces segments into the result as chains
 * of edges. `assign` inserts the points one by one: `locate` walks to the triangle that holds a
 * point, `insert` splits it, and `restoreDelaunayRule` works off the suspects. `constrain` comes
 * after `assign`; for each piece of a segment it lists the crossed edges, flips them away, counts
 * the constraint and restores the rule. Until the next `assign` triangles are rewritten but never
 * removed, so stored half-edge indices stay in range, though a flip changes which edge they name.
 */
#include "kernel/boolean/engine/triangulation.h"

#include <bit>
#include <numeric>
#include <random>

namespace csg {
namespace {

int next(int edge) { return edge % 3 == 2 ? edge - 2 : edge + 1; }
int previous(int edge) { return edge % 3 == 0 ? edge + 2 : edge - 1; }

}  // namespace

void Triangulation::assign(std::span<const PlanePoint> points, Metric metric) {
  m_points.assign(points.begin(), points.end());
  m_metric = metric;
  m_leaving.assign(m_points.size(), -1);
  m_representative.resize(m_points.size());
  std::iota(m_representative.begin(), m_representative.end(), 0);
  m_edges.clear();
  // Each point after the first three adds at most two triangles, so n points need at most 3 * (2n
  // - 5) half-edges: 15 for five points, where 30 are reserved.
  m_edges.reserve(6 * m_points.size());
  m_suspects.clear();
  m_crossed.clear();
  setTriangle(addTriangle(), {{{0}, {1}, {2}}});

  // Points come along curves. Going from coarse to fine keeps both walks and flips few.
  const int count = static_cast<int>(m_points.size()) - 3;
  int last = 0;
  // Each rank is an odd multiple of just one power of two, so it comes up once. With count = 5 the
  // ranks run 4, 2, 1, 3, 5, which are points 6, 4, 3, 5, 7. With count = 0 `bit_floor` gives 0
  // and nothing is inserted.
  for (int stride = static_cast<int>(std::bit_floor(unsigned(count))); stride > 0; stride /= 2) {
    for (int rank = stride; rank <= count; rank += 2 * stride) {
      const int point = rank + 2;
      insert(point, locate(point, m_leaving[last] / 3));
      last = m_representative[point];
    }
  }
}

std::array<int, 3> Triangulation::triangle(int index) const {
  return {origin(3 * index), origin(3 * index + 1), origin(3 * index + 2)};
}

int Triangulation::side(int from, int to, int point) const {
  return orient2d(m_points[from], m_points[to], m_points[point]);
}

// Turns counter-clockwise about the point until the test holds or the turn is complete. Where the
// outline breaks the turn off, the second loop covers the rest clockwise from the start. The point
// must be a representative, since a duplicate has no leaving half-edge.
template <class Test>
int Triangulation::findLeaving(int point, Test test) const {
  const int first = m_leaving[point];
  int edge = first;
  do {
    if (test(edge)) return edge;
    edge = twin(previous(edge));
  } while (edge >= 0 && edge != first);
  if (edge == first) return -1;
  for (edge = twin(first); edge >= 0; edge = twin(next(edge))) {
    if (test(next(edge))) return next(edge);
  }
  return -1;
}

int Triangulation::findEdge(int from, int to) const {
  return findLeaving(from, [&](int edge) { return origin(next(edge)) == to; });
}

int Triangulation::addTriangle() {
  m_edges.resize(m_edges.size() + 3);
  return triangleCount() - 1;
}

// Also points the neighbours' twins back here and renews `m_leaving` of the corners. The old
// half-edges are overwritten, so callers first copy those they still need.
void Triangulation::setTriangle(int triangle, const std::array<HalfEdge, 3>& edges) {
  for (int k = 0; k < 3; ++k) {
    const int edge = 3 * triangle + k;
    m_edges[edge] = edges[k];
    m_leaving[edges[k].origin] = edge;
    if (edges[k].twin >= 0) m_edges[edges[k].twin].twin = edge;
  }
}

// A walk that always tried the edges in one order could circle in a triangulation that is only
// nearly Delaunay.
int Triangulation::locate(int point, int triangle) const {
  std::minstd_rand dice(point);
  for (;;) {
    const int first = static_cast<int>(dice() % 3);
    int exit = -1;
    for (int k = 0; k < 3 && exit < 0; ++k) {
      const int edge = 3 * triangle + (first + k) % 3;
      if (side(origin(edge), origin(next(edge)), point) < 0) exit = edge;
    }
    if (exit < 0) return triangle;
    if (twin(exit) < 0) throw Degenerate("a point lies outside its triangle");
    triangle = twin(exit) / 3;
  }
}

void Triangulation::insert(int point, int triangle) {
  int touched = -1;
  for (int edge = 3 * triangle; edge < 3 * triangle + 3; ++edge) {
    if (m_points[origin(edge)] == m_points[point]) {
      m_representative[point] = origin(edge);
      return;
    }
    if (side(origin(edge), origin(next(edge)), point) == 0) touched = edge;
  }
  if (touched < 0) {
    splitTriangle(triangle, point);
  } else {
    splitEdge(touched, point);
  }
  restoreDelaunayRule();
}

void Triangulation::splitTriangle(int triangle, int point) {
  const std::array outer{m_edges[3 * triangle], m_edges[3 * triangle + 1],
                         m_edges[3 * triangle + 2]};
  const std::array parts{triangle, addTriangle(), addTriangle()};
  for (int k = 0; k < 3; ++k) {
    setTriangle(parts[k], {{outer[k],
                            {outer[(k + 1) % 3].origin, 3 * parts[(k + 1) % 3] + 2},
                            {point, 3 * parts[(k + 2) % 3] + 1}}});
    m_suspects.push_back(3 * parts[k]);
  }
}

void Triangulation::splitEdge(int edge, int point) {
  // Halves the triangle of `half`; gives the two new half-edges along it, in its direction.
  const auto halve = [&](int half) {
    const HalfEdge along = m_edges[half], after = m_edges[next(half)];
    const HalfEdge before = m_edges[previous(half)];
    const int first = half / 3, second = addTriangle();
    setTriangle(first, {{before, {along.origin}, {point, 3 * second + 1}}});
    setTriangle(second, {{after, {before.origin, 3 * first + 2}, {point}}});
    m_suspects.insert(m_suspects.end(), {3 * first, 3 * second});
    return std::pair{3 * first + 1, 3 * second + 2};
  };
  // Read before `halve` overwrites the edge. The halves start without twins and are paired
  // crosswise below, since the opposite side runs the other way.
  const int opposite = twin(edge);
  const auto [head, tail] = halve(edge);
  if (opposite < 0) return;
  const auto [oppositeHead, oppositeTail] = halve(opposite);
  m_edges[head].twin = oppositeTail;
  m_edges[oppositeTail].twin = head;
  m_edges[tail].twin = oppositeHead;
  m_edges[oppositeHead].twin = tail;
}

// The flip makes the triangles (left, origin, right) and (right, end, left). Both must turn
// strictly counter-clockwise, or the result would hold a flat or inverted triangle.
bool Triangulation::canFlip(int edge) const {
  const int left = origin(previous(edge)), right = origin(previous(twin(edge)));
  return side(left, origin(edge), right) > 0 && side(right, origin(next(edge)), left) > 0;
}

// Only a breach beyond all rounding counts, so flipping ends.
bool Triangulation::breaksDelaunayRule(int edge) const {
  const auto place = [&](int half) {
    const PlanePoint p = m_points[origin(half)];
    return std::array{double(p.x) + m_metric.shear * double(p.y), m_metric.height * double(p.y)};
  };
  const auto apex = place(previous(twin(edge)));
  std::array corners{place(edge), place(next(edge)), place(previous(edge))};
  for (auto& corner : corners) corner = {corner[0] - apex[0], corner[1] - apex[1]};
  double inCircle = 0;
  double magnitude = 0;
  for (int k = 0; k < 3; ++k) {
    const auto &p = corners[k], &q = corners[(k + 1) % 3], &r = corners[(k + 2) % 3];
    const double lift = p[0] * p[0] + p[1] * p[1];
    inCircle += lift * (q[0] * r[1] - q[1] * r[0]);
    magnitude += lift * (std::abs(q[0] * r[1]) + std::abs(q[1] * r[0]));
  }
  // Positive means that the apex lies inside the circle through the corners. For corners (4,0),
  // (0,4), (0,0) and metric {0, 1}, an apex at (3,3) gives 120 + 120 - 144 = 96 against a
  // magnitude of 420, a breach; one at (4,4) gives 0, and the edge stays.
  return inCircle > 1e-14 * magnitude;
}

void Triangulation::flip(int edge) {
  const int opposite = twin(edge);
  const int left = edge / 3, right = opposite / 3;
  const HalfEdge leftAfter = m_edges[next(edge)], leftBefore = m_edges[previous(edge)];
  const HalfEdge rightAfter = m_edges[next(opposite)], rightBefore = m_edges[previous(opposite)];
  setTriangle(left, {{leftBefore, rightAfter, {rightBefore.origin, 3 * right + 2}}});
  setTriangle(right, {{rightBefore, leftAfter, {leftBefore.origin, 3 * left + 2}}});
  m_suspects.insert(m_suspects.end(),
                    {3 * left, 3 * left + 1, 3 * left + 2, 3 * right, 3 * right + 1});
}

void Triangulation::restoreDelaunayRule() {
  while (!m_suspects.empty()) {
    const int edge = m_suspects.back();
    m_suspects.pop_back();
    // Entries may be repeated or out of date, so each is tested afresh. Outline and constrained
    // edges are left as they are.
    if (twin(edge) >= 0 && constraintCount(edge) == 0 && breaksDelaunayRule(edge) &&
        canFlip(edge)) {
      flip(edge);
    }
  }
}

// Follows the segment to the first point on it, which it returns, and lists the edges in the way.
// Returns -1 when one of them is a constraint.
int Triangulation::traceSegment(int from, int to, std::vector<Ends>& crossed) const {
  const int wedge = findLeaving(from, [&](int edge) {
    return side(from, origin(next(edge)), to) >= 0 && side(from, origin(previous(edge)), to) <= 0;
  });
  for (const int corner : {origin(next(wedge)), origin(previous(wedge))}) {
    if (side(from, to, corner) == 0) return corner;
  }
  // Each listed edge runs from the right of the segment to its left. If the apex is on the left,
  // the segment leaves between the entry edge's right end and the apex, which is `next(entry)`;
  // otherwise it leaves by `previous(entry)`.
  for (int edge = next(wedge);;) {
    if (constraintCount(edge) > 0) return -1;
    crossed.emplace_back(origin(edge), origin(next(edge)));
    const int entry = twin(edge);
    const int apex = origin(previous(entry));
    const int apexSide = side(from, to, apex);
    if (apexSide == 0) return apex;
    edge = apexSide > 0 ? next(entry) : previous(entry);
  }
}

// Among the edges across a segment there is always one that can be flipped (Sloan, 1993). The
// crossed edges are a queue: taken from the front, and put back at the end while they cannot be
// flipped yet.
void Triangulation::clearWay(int from, int to) {
  constexpr std::size_t kCompactFrom = 1024;
  for (std::size_t head = 0; head < m_crossed.size(); ++head) {
    if (head >= kCompactFrom && 2 * head > m_crossed.size()) {
      m_crossed.erase(m_crossed.begin(), m_crossed.begin() + static_cast<std::ptrdiff_t>(head));
      head = 0;
    }
    const Ends ends = m_crossed[head];
    // The queue holds end points, since a flip hands half-edge indices to other edges.
    const int edge = findEdge(ends.first, ends.second);
    if (!canFlip(edge)) {
      m_crossed.push_back(ends);
      continue;
    }
    const int left = origin(previous(edge)), right = origin(previous(twin(edge)));
    flip(edge);
    // The new edge is still in the way only if its ends lie strictly on opposite sides; an end on
    // the segment's line gives 0.
    if (side(from, to, left) * side(from, to, right) < 0) m_crossed.emplace_back(left, right);
  }
  m_crossed.clear();
}

// Points at one place give true with nothing changed. If a later piece meets a constraint, the
// pieces before it stay constrained.
bool Triangulation::constrain(int from, int to) {
  from = representative(from);
  to = representative(to);
  while (from != to) {
    m_crossed.clear();
    const int reached = traceSegment(from, to, m_crossed);
    if (reached < 0) return false;
    if (!m_crossed.empty()) clearWay(from, reached);
    // Both half-edges carry the count; on the outline only one exists and the other search gives
    // -1. The count must rise before the rule is restored, or the new edge could be flipped away
    // again.
    for (const int edge : {findEdge(from, reached), findEdge(reached, from)}) {
      if (edge >= 0) ++m_edges[edge].constraints;
    }
    restoreDelaunayRule();
    from = reached;
  }
  return true;
}

}  // namespace csg
