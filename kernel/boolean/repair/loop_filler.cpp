/*
 * Finds the loops that the open sides of a mesh form and closes them with triangles between
 * vertices already there. `fill` judges the shape of a loop, then a `Front` cuts its corners one
 * by one from a queue ordered by rank and has `closeCorner` change the mesh for each. Both rely on
 * the filler's map of sides: a new triangle is recorded there before the front ranks the
 * neighbouring corners again, since their normals are looked up through it.
 */
#include "kernel/boolean/repair/loop_filler.h"

#include <numbers>
#include <set>

#include "kernel/boolean/engine/triangle_mesh.h"
#include "kernel/mesh/geometry/triangle.h"

namespace {

constexpr double kPi = std::numbers::pi;
// Between two normals: below this, one surface lies folded back on the other.
constexpr double kFoldCosine = -0.5;

// What rounding to float can hide at a triangle.
double slackOf(const Point3d& p, const Point3d& q, const Point3d& r) {
  return 2 * csg::floatResolution(
                 std::max({p.maxAbsComponent(), q.maxAbsComponent(), r.maxAbsComponent()}));
}

bool isFlat(const Point3d& p, const Point3d& q, const Point3d& r) {
  const double base =
      std::max({distanceBetween(p, q), distanceBetween(q, r), distanceBetween(r, p)});
  return triangleNormal(p, q, r).length() <= slackOf(p, q, r) * base;
}

enum class LoopShape {
  Hole,
  /// Narrower than its sides are long. Its lips may overlap, so angles say nothing.
  Slit,
  /// The surface lies within the loop rather than around or beside it.
  RimOfSheet,
};

LoopShape shapeOf(const LoopFiller& filler, const Mesh::CBaseMesh& mesh,
                  const Mesh::EdgeList& loop) {
  Vec3d cap, surface;
  double length = 0, rimArea = 0;
  std::set<int> polygons;
  for (const Mesh::CPolygonEdge& side : loop) {
    const Point3d p = filler.point(side.from), q = filler.point(side.to);
    const int polygon = filler.polygonAt(side.from, side.to);
    cap += triangleNormal(filler.point(loop[0].from), q, p) / 2;
    surface += distanceBetween(p, q) * filler.normalAt(side.from, side.to);
    length += distanceBetween(p, q);
    if (polygons.insert(polygon).second) rimArea += mesh.getPolygonArea(polygon);
  }
  const double area = cap.normalize();
  // A filling that would face against the surface beside it is the back of a sheet. Loops of three
  // skip this test; `closeCorner` refuses the back of a single triangle.
  if (loop.count() > 3 && dot(cap, surface) < kFoldCosine * length && area > 0.4 * rimArea) {
    return LoopShape::RimOfSheet;
  }
  // A slit 10 long and 0.1 wide with 20 sides gives about 0.099, below a quarter of its mean side
  // (0.25); a unit square gives 0.5 against 0.25 and is a hole.
  const double width = 2 * area / length;
  return width < 0.25 * length / loop.count() ? LoopShape::Slit : LoopShape::Hole;
}

// What is left of a chain of boundary sides, as the corners between them.
class Front {
 public:
  Front(LoopFiller& filler, const Mesh::EdgeList& chain, bool closed, bool zips)
      : m_filler(filler), m_closed(closed), m_zips(zips) {
    for (const Mesh::CPolygonEdge& side : chain) m_wedges.push_back({side.from});
    if (!closed) m_wedges.push_back({chain.back().to});
    m_count = static_cast<int>(m_wedges.size());
    for (int i = 0; i < m_count; ++i) {
      m_wedges[i].previous = i > 0 ? i - 1 : closed ? m_count - 1 : -1;
      m_wedges[i].next = i + 1 < m_count ? i + 1 : closed ? 0 : -1;
    }
    for (int i = 0; i < m_count; ++i) enqueue(i);
  }

  // Neat corners go first, and the search for one starts again after each cut, since a cut changes
  // its neighbours. Sound and then arbitrary corners follow only when the loop is to be closed; a
  // slit goes straight to the last kind, narrowest first.
  void advance(double threshold, bool toTheEnd) {
    const auto isNeat = [&](int i) { return m_wedges[i].rank < threshold && isEar(i); };
    const auto isSound = [&](int i) { return isEar(i); };
    const auto isAny = [](int) { return true; };
    while (!isLastTriangle()) {
      if (!m_zips && (cutFirst(isNeat) || (toTheEnd && cutFirst(isSound)))) continue;
      if (!toTheEnd || !cutFirst(isAny)) return;
    }
    // The last three corners share one triangle, so one cut ends the loop. A loop of three is thus
    // tried whatever its angles, even for a small factor.
    cutFirst(isAny);
  }

 private:
  // A cut corner keeps its slot, so the indices here and in the queue stay valid.
  struct CWedge_1 {
    int vertex;
    int previous = -1;
    int next = -1;
    /// The angle on the side away from the mesh or, in a slit, the width across the corner.
    double rank = 0;
    double fold = 0;  ///< The cosine between its triangle and the surface.
  };

  bool isLastTriangle() const { return m_closed && m_count == 3; }

  std::array<int, 3> verticesOf(int i) const {
    const CWedge_1& wedge = m_wedges[i];
    return {m_wedges[wedge.previous].vertex, wedge.vertex, m_wedges[wedge.next].vertex};
  }

  std::array<Point3d, 3> pointsOf(int i) const {
    const auto [p, q, r] = verticesOf(i);
    return {m_filler.point(p), m_filler.point(q), m_filler.point(r)};
  }

  void enqueue(int i) {
    CWedge_1& wedge = m_wedges[i];
    if (wedge.previous < 0 || wedge.next < 0) return;
    // The old entry is found by its old rank, so it must go before the rank is computed anew.
    m_queue.erase({wedge.rank, i});
    const auto [from, at, to] = verticesOf(i);
    const auto [p, q, r] = pointsOf(i);
    const Vec3d normal = triangleNormal(r, q, p);
    const Vec3d surface = (m_filler.normalAt(from, at) + m_filler.normalAt(at, to)).normalized();
    const double turn = std::atan2(normal.length(), dot(q - p, r - q));
    wedge.fold = isFlat(p, q, r) ? 1 : dot(normal.normalized(), surface);
    // In a flat square hole each corner turns by π/2 and ranks π/2; one that turns as much the
    // other way ranks 3π/2. Without area, a straight corner gets about π and the tip of a crack
    // about 0.
    wedge.rank = m_zips ? distanceBetween(p, r) : wedge.fold > 0 ? kPi - turn : kPi + turn;
    if (std::isfinite(wedge.rank)) m_queue.insert({wedge.rank, i});
  }

  // Its triangle neither folds back nor covers another corner.
  bool isEar(int i) const {
    if (m_wedges[i].fold < kFoldCosine) return false;
    const auto corners = pointsOf(i);
    const auto& [p, q, r] = corners;
    if (isFlat(p, q, r)) return true;
    const Vec3d normal = triangleNormal(p, q, r).normalized();
    const double slack = slackOf(p, q, r), reach = distanceBetween(p, r) / 2;
    const auto own = verticesOf(i);
    return std::ranges::none_of(m_queue, [&](const auto& entry) {
      const int vertex = m_wedges[entry.second].vertex;
      const Point3d point = m_filler.point(vertex);
      if (std::ranges::count(own, vertex) > 0 ||
          std::abs(dot(point - corners[0], normal)) > reach) {
        return false;
      }
      for (int k = 0; k < 3; ++k) {
        const Vec3d side = corners[(k + 1) % 3] - corners[k];
        // Over the side's length this is a distance, so a corner on the rim, or outside it by no
        // more than the slack, still blocks.
        if (dot(cross(side, point - corners[k]), normal) < -slack * side.length()) return false;
      }
      return true;
    });
  }

  template <class Admits>
  bool cutFirst(Admits admits) {
    for (auto entry = m_queue.begin(); entry != m_queue.end(); ++entry) {
      const int i = entry->second;
      const auto [p, q, r] = verticesOf(i);
      // Linked `p` and `r` would get a further side on their edge; only at the last triangle is
      // that side the one still open. `closeCorner` stands last because it changes the mesh as
      // soon as it agrees.
      if ((!isLastTriangle() && m_filler.areLinked(p, r)) || !admits(i) ||
          !m_filler.closeCorner(p, q, r))
        continue;
      m_queue.erase(entry);
      const int previous = m_wedges[i].previous, next = m_wedges[i].next;
      m_wedges[previous].next = next;
      m_wedges[next].previous = previous;
      --m_count;
      // Both neighbours now touch the side from `p` to `r`, which `closeCorner` has already
      // recorded; without it `normalAt` would throw.
      enqueue(previous);
      enqueue(next);
      return true;
    }
    return false;
  }

  LoopFiller& m_filler;
  bool m_closed;
  bool m_zips;
  int m_count = 0;
  std::vector<CWedge_1> m_wedges;
  std::set<std::pair<double, int>> m_queue;
};

// `unused` holds the sides by their first vertex.
MK::List<Mesh::EdgeList> chainLoops(std::multimap<int, Mesh::CPolygonEdge> unused) {
  MK::List<Mesh::EdgeList> loops;
  Mesh::EdgeList path;
  std::map<int, int> placeInPath;
  const auto cutPathAt = [&](int place) {
    for (; path.count() > place; path.pop_back()) placeInPath.erase(path.back().from);
  };
  // Walks from side to side until the path meets itself, takes out that loop and goes on from what
  // is left. With 1→2, 2→3, 3→4, 4→2 the last three come out as a loop and 1→2 remains.
  while (!unused.empty()) {
    const auto side = path.empty() ? unused.begin() : unused.find(path.back().to);
    if (side == unused.end()) {
      cutPathAt(path.count() - 1);
      continue;
    }
    placeInPath[side->first] = path.Add(side->second);
    unused.erase(side);
    if (const auto start = placeInPath.find(path.back().to); start != placeInPath.end()) {
      loops.emplace_back(path.begin() + start->second, path.end());
      cutPathAt(start->second);
    }
  }
  return loops;
}

}  // namespace

MK::List<Mesh::EdgeList> findSimpleLoops(const Mesh::CBaseMesh& mesh) {
  std::multimap<int, Mesh::CPolygonEdge> sides;
  for (const int index : mesh.boundaryEdges()) {
    sides.emplace(mesh.polygonEdges()[index].from, mesh.polygonEdges()[index]);
  }
  return chainLoops(std::move(sides));
}

MK::List<Mesh::EdgeList> findRimLoops(const Mesh::CBaseMesh& mesh) {
  std::multimap<int, Mesh::CPolygonEdge> sides;
  for (std::span rest(mesh.polygonEdges()); !rest.empty();) {
    const auto edge = rest.first(std::max(rest.front().sideCount, 1));
    rest = rest.subspan(edge.size());
    for (auto side = edge.begin(); side != edge.end(); ++side) {
      // Opposite sides cancel the earliest ones of this direction: of a→b, a→b, b→a the second a→b
      // has rank 1 against one opposite and stays, the other two go.
      const auto rank =
          std::ranges::count(edge.begin(), side, side->from, &Mesh::CPolygonEdge::from);
      if (rank >= std::ranges::count(edge, side->to, &Mesh::CPolygonEdge::from)) {
        sides.emplace(side->from, *side);
      }
    }
  }
  return chainLoops(std::move(sides));
}

LoopFiller::LoopFiller(Mesh::CBaseMesh& mesh) : m_mesh(mesh) {
  const Mesh::EdgeList& sides = mesh.polygonEdges();
  // Sides between boundary vertices are kept even where they lie inside the surface, so that
  // `areLinked` sees an edge that a new triangle would otherwise share.
  std::vector<bool> onBoundary(mesh.getNumberOfVertices());
  for (const int index : mesh.boundaryEdges()) {
    onBoundary[sides[index].from] = onBoundary[sides[index].to] = true;
  }
  for (const Mesh::CPolygonEdge& side : sides) {
    if (onBoundary[side.from] && onBoundary[side.to]) m_sides[{side.from, side.to}] = side.polygon;
  }
}

void LoopFiller::fill(const Mesh::EdgeList& chain, bool closed, double factor) {
  const auto isOpen = [this](const Mesh::CPolygonEdge& side) {
    return m_sides.contains({side.from, side.to}) && !m_sides.contains({side.to, side.from});
  };
  // An earlier filling may have closed some of these sides, so the chain is left alone unless each
  // is still open.
  if (chain.count() < (closed ? 3 : 2) || !std::ranges::all_of(chain, isOpen)) return;
  const bool toTheEnd = closed && factor > 1;
  const LoopShape shape = toTheEnd ? shapeOf(*this, m_mesh, chain) : LoopShape::Hole;
  if (shape == LoopShape::RimOfSheet) return;
  Front(*this, chain, closed, shape == LoopShape::Slit).advance(factor * kPi, toTheEnd);
}

bool LoopFiller::closeCorner(int p, int q, int r) {
  // If the side back from `r` to `p` belongs to the polygon of the other two sides, the new
  // triangle would only be its back.
  const auto third = m_sides.find({r, p});
  const bool backOfTriangle = third != m_sides.end() && third->second == m_sides.at({p, q}) &&
                              third->second == m_sides.at({q, r});
  if (p == r || backOfTriangle) return false;
  const Point3d from = point(p), at = point(q), to = point(r);
  if (!isFlat(from, at, to)) {
    // Wound against the boundary, it closes both sides and leaves the one from `p` to `r` open,
    // which the front goes on with.
    addTriangle(r, q, p);
    return true;
  }
  // The tip of a crack without width: the longer side takes the end of the shorter as a corner.
  if (dot(from - at, to - at) <= 0 || distanceBetween(from, to) <= slackOf(from, at, to))
    return false;
  return distanceBetween(from, at) > distanceBetween(to, at) ? splitSide(p, q, r)
                                                             : splitSide(q, r, p);
}

// The polygon's corner moves from `to` to `middle`, and the triangle of `middle`, `to` and `apex`
// covers what it gave up. Nothing changes until the checks have passed.
bool LoopFiller::splitSide(int from, int to, int middle) {
  const int polygon = m_sides.at({from, to});
  const auto corners = m_mesh.getPolygonVertices(polygon);
  const int corner = static_cast<int>(std::ranges::find(corners, to) - corners.begin());
  const int apex = m_mesh.getPolygonVertex(polygon, corner + 1);
  if (apex == middle || areLinked(apex, middle) || isFlat(point(middle), point(to), point(apex))) {
    return false;
  }
  m_mesh.setPolygonVertex(polygon, corner, middle);
  m_sides.erase({from, to});
  m_sides[{from, middle}] = m_sides[{middle, apex}] = polygon;
  addTriangle(middle, to, apex);
  return true;
}

void LoopFiller::addTriangle(int a, int b, int c) {
  m_sides[{a, b}] = m_sides[{b, c}] = m_sides[{c, a}] = m_mesh.addPolygon({a, b, c});
}

Vec3d LoopFiller::normalAt(int from, int to) const {
  return Vec3d(m_mesh.getPolygonNormal(polygonAt(from, to)));
}
