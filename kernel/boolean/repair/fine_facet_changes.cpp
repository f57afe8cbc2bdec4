#include "kernel/boolean/repair/fine_facet_removal.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <iterator>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

#include "kernel/base/beside.h"
#include "kernel/base/parallel.h"
#include "kernel/mesh/geometry/triangle.h"
#include "kernel/mesh/search/polygon_tree.h"

namespace {

// How many times the measure triangles near a fine one that no change takes out may be fine and
// go with it, the least first.
constexpr std::array kWiderNearLeft{2.0, 4.0, 8.0};
// How far from such a triangle, in its longest sides, the others go.
constexpr float kNearLeft = 4;

// Of the triangles `among`, those with a corner within `within` of the triangle `at` and those
// joined to one of them by a side through others of `among`.
std::vector<int> joinedTo(const CFlatMesh& mesh, const std::array<Point3f, 3>& at,
                          std::span<const int> among, double within) {
  const Point3d a(at[0]), b(at[1]), c(at[2]);
  std::map<std::pair<int, int>, std::vector<int>> bySide;
  std::vector<char> taken(among.size(), 0);
  std::vector<int> next;
  for (int k = 0; k < std::ssize(among); ++k) {
    const auto corners = mesh.getPolygonVertices(among[k]);
    for (int i = 0; i < 3; ++i) {
      bySide[std::minmax(corners[i], corners[(i + 1) % 3])].push_back(k);
      const Point3d p(mesh.getVertex(corners[i]));
      if (!taken[k] && (p - closestOnTriangle(p, a, b, c)).length() <= within) {
        taken[k] = 1;
        next.push_back(k);
      }
    }
  }
  std::vector<int> joined;
  while (!next.empty()) {
    const int k = next.back();
    next.pop_back();
    joined.push_back(among[k]);
    const auto corners = mesh.getPolygonVertices(among[k]);
    for (int i = 0; i < 3; ++i) {
      for (const int other : bySide[std::minmax(corners[i], corners[(i + 1) % 3])]) {
        if (!taken[other]) {
          taken[other] = 1;
          next.push_back(other);
        }
      }
    }
  }
  return joined;
}

// The triangles among the polygons from `firstPolygon` on that are fine by the measure given, lie
// near one of `left` and are joined to it by sides through triangles that are fine by that
// measure. Those beyond a coarser triangle take nothing out of the strip that holds the left one,
// and would change the surface far from it in the one placement where rounding left it.
std::vector<int> fineNear(const CFlatMesh& mesh, std::span<const std::array<Point3f, 3>> left,
                          double shortest, double leastAngle, int firstPolygon) {
  const double sine = std::sin(leastAngle);
  std::vector<int> found;
  for (const auto& corners : left) {
    Box3f box(corners[0], corners[1]);
    box.include(corners[2]);
    box.widen(kNearLeft * static_cast<float>(
                              std::ranges::max(shapeOf(corners[0], corners[1], corners[2]).sides)));
    std::vector<int> fine;
    mesh.polygonTree().forEachAccepted(
        [&box](const Box3f& other) { return box.intersects(other); },
        [&](int polygon) {
          if (polygon < firstPolygon || mesh.getPolygonSize(polygon) != 3) return;
          const auto c = mesh.getTriangleCorners(polygon);
          if (isFineTriangle(c[0], c[1], c[2], shortest, sine)) fine.push_back(polygon);
        });
    std::ranges::sort(fine);
    std::ranges::copy(joinedTo(mesh, corners, fine, shortest), std::back_inserter(found));
  }
  std::ranges::sort(found);
  found.erase(std::ranges::unique(found).begin(), found.end());
  return found;
}

// A cap, whose widest corner is wider than this, is mended by a flip, a needle by a collapse.
constexpr double kCapAngle = 150 * std::numbers::pi / 180;
constexpr int kMostPasses = 8;

}  // namespace

FineFacetRemoval::FineFacetRemoval(CFlatMesh& mesh, double shortest, double leastAngle,
                                   const FacetChangeCheck& keeps, int firstPolygon,
                                   std::span<const int> marked, std::span<const Corners> foldsNear,
                                   std::span<const int> nearly)
    : m_mesh(mesh),
      m_shortest(shortest),
      m_leastAngle(leastAngle),
      m_keeps(keeps),
      m_firstPolygon(firstPolygon),
      m_mostMoved(kMostMoved) {
  for (const Corners& near : foldsNear) {
    Box3f box(near[0], near[1]);
    box.include(near[2]);
    box.widen(static_cast<float>(std::ranges::max(::shapeOf(near[0], near[1], near[2]).sides)));
    m_foldsWithin.push_back(box);
  }
  // Corners at one place are one vertex, as a file has them.
  mesh.mergeIdenticalVertices();
  // The mesh's tree, which the first test of a change needs, is built while the triangles are
  // gathered and told apart, where some are to go.
  m_tree = startBeside(
      [&mesh, shortest, leastAngle, firstPolygon, given = !marked.empty() || !nearly.empty()] {
        const std::vector<int> fine = findFineFacets(mesh, shortest, leastAngle);
        if (given || (!fine.empty() && fine.back() >= firstPolygon)) mesh.polygonTree();
      });
  const auto points = mesh.vertices();
  m_points.assign(points.begin(), points.end());
  m_around.resize(m_points.size());
  m_frozen.assign(m_points.size(), 0);
  m_ofPolygon.assign(mesh.getNumberOfPolygons(), -1);
  // Each vertex's list gets room for its triangles and a few that changes put in.
  constexpr std::size_t kRoomForChanges = 4;
  std::vector<int> triangles(m_points.size(), 0);
  for (int polygon = 0; polygon < mesh.getNumberOfPolygons(); ++polygon) {
    for (const int corner : mesh.getPolygonVertices(polygon)) ++triangles[corner];
  }
  for (std::size_t v = 0; v < m_points.size(); ++v)
    m_around[v].reserve(triangles[v] + kRoomForChanges);
  const std::size_t given = mesh.getNumberOfPolygons();
  m_triangles.reserve(given + given / 8);
  m_alive.reserve(given + given / 8);
  m_marked.reserve(given + given / 8);
  for (int polygon = 0; polygon < mesh.getNumberOfPolygons(); ++polygon) {
    const auto corners = mesh.getPolygonVertices(polygon);
    if (corners.size() != 3) {
      m_others.push_back(polygon);
      for (const int corner : corners) m_frozen[corner] = 1;
      continue;
    }
    m_ofPolygon[polygon] = add({corners[0], corners[1], corners[2]}, false);
  }
  m_given = static_cast<int>(m_triangles.size());
  for (const int polygon : nearly) {
    if (const int t = m_ofPolygon[polygon]; t >= 0) m_marked[t] = 2;
  }
  for (const int polygon : marked) {
    if (const int t = m_ofPolygon[polygon]; t >= 0) m_marked[t] = 1;
  }
}

int FineFacetRemoval::fineCount() {
  if (!m_fine) {
    // Told apart on all cores, gathered in the polygons' order.
    const int count = std::max(static_cast<int>(std::ssize(m_ofPolygon)) - m_firstPolygon, 0);
    std::vector<char> fine(count);
    parallelFor(count, [&](int k) {
      const int t = m_ofPolygon[m_firstPolygon + k];
      fine[k] = t >= 0 && (m_marked[t] || isFine(m_triangles[t]));
    });
    m_fine.emplace();
    for (int k = 0; k < count; ++k) {
      if (fine[k]) m_fine->push_back(m_ofPolygon[m_firstPolygon + k]);
    }
  }
  return static_cast<int>(m_fine->size());
}

FineFacets FineFacetRemoval::run() {
  FineFacets done;
  // The mesh may change once the changes are made.
  struct TreeWait {
    const std::future<void>& tree;
    ~TreeWait() {
      if (tree.valid()) tree.wait();
    }
  } treeWait{m_tree};
  fineCount();
  std::vector<int> fine = std::move(*m_fine);
  // A corner that went for a collapse that then failed is a change too.
  const auto changes = [&] {
    return done.collapsed + done.flipped + done.stretched + m_cornersGone;
  };
  for (int pass = 0; pass < kMostPasses && !fine.empty(); ++pass) {
    const int before = changes();
    const int first = static_cast<int>(m_triangles.size());
    for (const int t : fine) {
      if (isStopped()) return done;
      if (!isTaken(t)) continue;
      const Shape shape = shapeOf(m_triangles[t]);
      m_mostMoved = m_marked[t] == 2 && !isFine(shape) ? kMostMovedNearly : kMostMoved;
      const bool cap = isCap(shape);
      // Along a straight crease the corners beyond a cap lie near its long side too, and a snap
      // onto that side leaves caps again: the short side collapses before a cap snaps.
      if (cap && flipLongest(t, shape, true)) {
        ++done.flipped;
      } else if (collapseShortest(t, shape)) {
        ++done.collapsed;
      } else if (flipLongest(t, shape) || snapOntoLongest(t, shape)) {
        ++done.flipped;
      } else if (stretchShortest(t, shape)) {
        ++done.stretched;
      } else if (collapseAfterTheTip(t, shape)) {
        ++done.collapsed;
      } else if (stretchShortest(t, shape, true)) {
        ++done.stretched;
      } else if (liftOffLongest(t, shape)) {
        ++done.stretched;
      }
    }
    if (changes() == before) break;
    // Those that stay fine, and those that the changes made, are looked at again.
    m_mostMoved = kMostMoved;
    std::erase_if(fine, [&](int t) { return !isTaken(t); });
    for (int t = first; t < std::ssize(m_triangles); ++t) {
      if (m_alive[t] && isFine(m_triangles[t])) fine.push_back(t);
    }
  }
  done.collapsed += m_cornersGone;
  for (const int t : fine) {
    if (!m_alive[t] || !isFine(m_triangles[t])) continue;
    ++done.left;
    const Triangle& c = m_triangles[t];
    m_left.push_back({m_points[c[0]], m_points[c[1]], m_points[c[2]]});
  }
  return done;
}

void FineFacetRemoval::write(FineFacets& done) {
  if (m_tree.valid()) m_tree.wait();
  if (done.collapsed + done.flipped + done.stretched == 0) return;
  CFlatMesh result;
  result.reserveMore(static_cast<int>(m_points.size()), static_cast<int>(m_triangles.size()),
                     3 * static_cast<int>(m_triangles.size()));
  for (const Point3f& point : m_points) result.addVertex(point);
  std::vector<int> placeOf(m_triangles.size(), -1);
  for (int t = 0; t < std::ssize(m_triangles); ++t) {
    if (!m_alive[t]) continue;
    placeOf[t] = result.addPolygon(m_triangles[t]);
    if (t >= m_given) done.changed.push_back(placeOf[t]);
  }
  done.remap.assign(m_ofPolygon.size(), -1);
  for (int polygon = 0; polygon < std::ssize(m_ofPolygon); ++polygon) {
    if (m_ofPolygon[polygon] >= 0) done.remap[polygon] = placeOf[m_ofPolygon[polygon]];
  }
  for (const int polygon : m_others) {
    done.remap[polygon] = result.addPolygon(m_mesh.getPolygonVertices(polygon));
  }
  result.removeUnusedVertices();
  m_mesh = std::move(result);
}

bool FineFacetRemoval::isCap(const Shape& shape) const {
  return shape.shortestSide() >= m_shortest && shape.widestAngle() > kCapAngle;
}

Shape FineFacetRemoval::shapeOf(const Triangle& c) const {
  return ::shapeOf(m_points[c[0]], m_points[c[1]], m_points[c[2]]);
}

// As `shapeOf(c).normal`, `shapeOf(c).leastAngle()` and `isFine(shapeOf(c))` give them.
Vec3d FineFacetRemoval::normalOf(const Triangle& c) const {
  const Point3d a(m_points[c[0]]);
  return cross(Point3d(m_points[c[1]]) - a, Point3d(m_points[c[2]]) - a);
}

double FineFacetRemoval::leastAngleOf(const Triangle& c) const {
  return ::leastAngleOf(m_points[c[0]], m_points[c[1]], m_points[c[2]]);
}

bool FineFacetRemoval::isFineByShape(const Triangle& c) const {
  double shortest = std::numeric_limits<double>::max();
  for (int k = 0; k < 3; ++k) {
    shortest =
        std::min(shortest, (Point3d(m_points[c[(k + 1) % 3]]) - Point3d(m_points[c[k]])).length());
  }
  return shortest < m_shortest || leastAngleOf(c) < m_leastAngle;
}

bool FineFacetRemoval::isFine(const Shape& shape) const {
  return shape.shortestSide() < m_shortest || shape.leastAngle() < m_leastAngle;
}

bool FineFacetRemoval::isFine(const Triangle& c) const {
  return isFineTriangle(m_points[c[0]], m_points[c[1]], m_points[c[2]], m_shortest, m_sineOfLeast);
}

Box3f FineFacetRemoval::boxOf(const Triangle& c) const {
  Box3f box;
  for (const int corner : c) box.include(m_points[corner]);
  return box;
}

// The mesh's own triangles are found through its tree, those that changes add by their boxes:
// they are few.
int FineFacetRemoval::add(const Triangle& c, bool added) {
  const int index = static_cast<int>(m_triangles.size());
  m_triangles.push_back(c);
  m_alive.push_back(1);
  m_marked.push_back(0);
  for (const int corner : c) m_around[corner].push_back(index);
  if (added) m_addedCells.add(boxOf(c), index);
  return index;
}

void FineFacetRemoval::waitForTheTree() const {
  if (m_tree.valid()) m_tree.get();
}

// The living triangles whose boxes meet the box.
std::vector<int> FineFacetRemoval::near(Box3f box) const {
  waitForTheTree();
  box.widen(1e-5f);
  // A triangle that went leaves the cells; it comes back where the change is undone.
  std::vector<int> found = m_addedCells.meeting(box, [this](int t) { return !m_alive[t]; });
  m_mesh.polygonTree().forEachAccepted([&box](const Box3f& other) { return box.intersects(other); },
                                       [&](int polygon) {
                                         if (m_ofPolygon[polygon] >= 0)
                                           found.push_back(m_ofPolygon[polygon]);
                                       });
  std::erase_if(found, [&](int t) { return !m_alive[t]; });
  return found;
}

// The living triangles at the vertex, in rising order: a vertex's list grows with the triangles
// and holds a triangle with a repeated corner twice in a row.
std::vector<int> FineFacetRemoval::star(int vertex) const {
  std::vector<int> triangles;
  for (const int t : m_around[vertex]) {
    if (m_alive[t] && (triangles.empty() || triangles.back() != t)) triangles.push_back(t);
  }
  return triangles;
}

std::vector<int> FineFacetRemoval::neighboursIn(std::span<const int> fan, int vertex) const {
  std::vector<int> others;
  others.reserve(2 * fan.size());
  for (const int t : fan) {
    for (const int corner : m_triangles[t]) {
      if (corner != vertex) others.push_back(corner);
    }
  }
  std::ranges::sort(others);
  others.erase(std::ranges::unique(others).begin(), others.end());
  return others;
}

// The triangle with the side from `a` to `b`, or -1; also -1 where the side has two.
int FineFacetRemoval::withSide(int a, int b) const {
  int found = -1;
  for (const int t : m_around[a]) {
    if (!m_alive[t] || t == found) continue;
    const Triangle& c = m_triangles[t];
    for (int k = 0; k < 3; ++k) {
      if (c[k] == a && c[(k + 1) % 3] == b) {
        if (found >= 0) return -1;
        found = t;
      }
    }
  }
  return found;
}

// A closed fan of triangles round the vertex: as many as it has neighbours, each side shared.
bool FineFacetRemoval::hasClosedFan(int vertex) const {
  return closedFanNeighbours(vertex).has_value();
}

std::optional<std::vector<int>> FineFacetRemoval::closedFanNeighbours(int vertex) const {
  if (m_frozen[vertex]) return std::nullopt;
  const std::vector<int> fan = star(vertex);
  if (fan.size() < 3) return std::nullopt;
  std::vector<int> others = neighboursIn(fan, vertex);
  if (fan.size() != others.size()) return std::nullopt;
  for (const int t : fan) {
    const Triangle& c = m_triangles[t];
    for (int k = 0; k < 3; ++k) {
      if (c[k] == vertex && withSide(c[(k + 1) % 3], vertex) < 0) return std::nullopt;
    }
  }
  return others;
}

Point3f FineFacetRemoval::placeOf(int vertex, const Change& change) const {
  return vertex == change.moved ? change.to : m_points[vertex];
}

std::array<Point3d, 3> FineFacetRemoval::cornersOf(const Triangle& c, const Change& change) const {
  return {Point3d(placeOf(c[0], change)), Point3d(placeOf(c[1], change)),
          Point3d(placeOf(c[2], change))};
}

// Returns the index of the first triangle that it added.
int FineFacetRemoval::apply(const Change& change) {
  const int first = static_cast<int>(m_triangles.size());
  for (const int t : change.gone) m_alive[t] = 0;
  if (change.moved >= 0) m_points[change.moved] = change.to;
  for (const Triangle& c : change.added) add(c);
  return first;
}

// Of a change that moved no vertex.
void FineFacetRemoval::undo(const Change& change, int first) {
  for (int t = first; t < std::ssize(m_triangles); ++t) m_alive[t] = 0;
  for (const int t : change.gone) {
    m_alive[t] = 1;
    m_addedCells.restore(t);
  }
}

// The corner of the triangle with the side from `a` to `b` that is not on it, or -1.
int FineFacetRemoval::opposite(int a, int b) const {
  const int t = withSide(a, b);
  if (t < 0) return -1;
  for (const int corner : m_triangles[t]) {
    if (corner != a && corner != b) return corner;
  }
  return -1;
}

FineFacets changeFineFacets(CFlatMesh& mesh, double shortest, double leastAngle,
                            const FacetChangeCheck& keeps, int firstPolygon,
                            const std::function<void(int fine)>& started,
                            std::span<const int> marked, bool keepCrossings,
                            const std::function<bool()>& stopped) {
  FineFacetRemoval removal(mesh, shortest, leastAngle, keeps, firstPolygon, marked);
  if (keepCrossings) removal.keepCrossings();
  removal.stopWhen(&stopped);
  if (started) started(removal.fineCount());
  // Stopped, the changes leave the mesh as it was welded, with every fine triangle it had.
  const auto asWelded = [&] {
    FineFacets none;
    for (const int polygon : findFineFacets(mesh, shortest, leastAngle)) {
      if (polygon >= firstPolygon && mesh.getPolygonSize(polygon) == 3) ++none.left;
    }
    return none;
  };
  FineFacets done = removal.run();
  if (removal.isStopped()) return asWelded();
  // A fold finer than the least corner that a change makes is mostly changed again by the changes
  // after it, and the solid is judged again where it is written. Where the changes that fold
  // nothing leave fine triangles, as where the shortest side is the tip of a fin whose two sheets
  // meet at less than the least corner, the changes run again from the start with folds allowed
  // near those triangles, and the better of the two is kept. Elsewhere a fold takes out nothing
  // that the changes without it leave, and where floats are coarser, rounding makes it cross.
  std::optional<FineFacetRemoval> folding;
  FineFacets folded;
  if (done.left > 0) {
    folding.emplace(mesh, shortest, leastAngle, keeps, firstPolygon, marked, removal.left());
    if (keepCrossings) folding->keepCrossings();
    folding->stopWhen(&stopped);
    folded = folding->run();
    if (folding->isStopped()) return asWelded();
  }
  const bool foldedBetter = folding && folded.left <= done.left;
  const std::vector<std::array<Point3f, 3>>& left = foldedBetter ? folding->left() : removal.left();
  const int leftCount = foldedBetter ? folded.left : done.left;
  // A fine triangle may sit among triangles that are only a little less fine, as where a strip of
  // caps a little wider than the least corner lies along a crease: no change of one side leaves
  // the surface manifold there, and any filling of the strip keeps caps as fine. Near those left,
  // the triangles that are fine by a few times the measure go too, the changes as sound as any.
  // Which measure takes the fine one out is rounding's, as is whether any was needed: in one
  // placement of a cast a fin was left and a collapse among these moved the fitting side 5 µm, in
  // another none was. The changes for those that are not fine move the surface by 2 µm at most.
  if (leftCount > 0) {
    for (const double wider : kWiderNearLeft) {
      const std::vector<int> nearLeft =
          fineNear(mesh, left, wider * shortest, wider * leastAngle, firstPolygon);
      FineFacetRemoval widened(mesh, shortest, leastAngle, keeps, firstPolygon, marked, {},
                               nearLeft);
      if (keepCrossings) widened.keepCrossings();
      widened.stopWhen(&stopped);
      FineFacets again = widened.run();
      if (widened.isStopped()) return asWelded();
      if (again.left < leftCount) {
        widened.write(again);
        return again;
      }
    }
  }
  if (foldedBetter) {
    folding->write(folded);
    return folded;
  }
  removal.write(done);
  return done;
}
