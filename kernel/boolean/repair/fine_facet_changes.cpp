#include "kernel/boolean/repair/fine_facet_changes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>
#include <optional>
#include <tuple>
#include <vector>

#include "kernel/boolean/repair/box_cells.h"
#include "kernel/boolean/repair/facet_change.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/geometry/exact_predicates.h"
#include "kernel/mesh/geometry/triangle.h"
#include "kernel/mesh/search/polygon_tree.h"

namespace {

using Corners = std::array<Point3f, 3>;

// A cap, whose widest corner is wider than this, is mended by a flip, a needle by a collapse.
constexpr double kCapAngle = 150 * std::numbers::pi / 180;
constexpr int kMostPasses = 8;
// How far, in shortest allowed sides, the end of a short side that cannot collapse moves away.
constexpr std::array kStretches{2.0, 4.0};
// How far a change may move the surface, in mm. A fine facet goes by changes about as large as it
// is; a long side that collapses across a crease, or a flip there, would cut the solid instead.
constexpr double kMostMoved = 0.01;

using Triangle = FacetChange::Triangle;
using Change = FacetChange;
using Placed = PlacedTriangle;

class FineFacetRemoval {
 public:
  /// Looks at the triangles among the polygons from `firstPolygon` on.
  /// Where `folds` is set, a change may fold a triangle back onto its neighbour.
  FineFacetRemoval(CFlatMesh& mesh, double shortest, double leastAngle,
                   const FacetChangeCheck& keeps, int firstPolygon = 0,
                   std::span<const int> marked = {}, bool folds = false)
      : m_mesh(mesh),
        m_shortest(shortest),
        m_leastAngle(leastAngle),
        m_keeps(keeps),
        m_firstPolygon(firstPolygon),
        m_folds(folds) {
    // Corners at one place are one vertex, as a file has them.
    mesh.mergeIdenticalVertices();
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
    for (const int polygon : marked) {
      if (const int t = m_ofPolygon[polygon]; t >= 0) m_marked[t] = 1;
    }
  }

  /// How many triangles are fine before `run`.
  int fineCount() {
    if (!m_fine) {
      m_fine.emplace();
      for (int polygon = m_firstPolygon; polygon < std::ssize(m_ofPolygon); ++polygon) {
        const int t = m_ofPolygon[polygon];
        if (t >= 0 && (m_marked[t] || isFine(m_triangles[t]))) m_fine->push_back(t);
      }
    }
    return static_cast<int>(m_fine->size());
  }

  /// Makes the changes; the mesh is left as it was until `write`.
  FineFacets run() {
    FineFacets done;
    fineCount();
    std::vector<int> fine = std::move(*m_fine);
    for (int pass = 0; pass < kMostPasses && !fine.empty(); ++pass) {
      const int before = done.collapsed + done.flipped + done.stretched;
      const int first = static_cast<int>(m_triangles.size());
      for (const int t : fine) {
        if (!isTaken(t)) continue;
        const Shape shape = shapeOf(m_triangles[t]);
        const bool cap = isCap(shape);
        // Along a straight crease the corners beyond a cap lie near its long side too, and a snap
        // onto that side leaves caps again: the short side collapses before a cap snaps.
        if (cap && flipLongest(t, shape)) {
          ++done.flipped;
        } else if (collapseShortest(t, shape)) {
          ++done.collapsed;
        } else if (flipLongest(t, shape) || snapOntoLongest(t, shape)) {
          ++done.flipped;
        } else if (stretchShortest(t, shape)) {
          ++done.stretched;
        } else if (collapseAfterTheTip(t, shape)) {
          ++done.collapsed;
        }
      }
      if (done.collapsed + done.flipped + done.stretched == before) break;
      // Those that stay fine, and those that the changes made, are looked at again.
      std::erase_if(fine, [&](int t) { return !isTaken(t); });
      for (int t = first; t < std::ssize(m_triangles); ++t) {
        if (m_alive[t] && isFine(m_triangles[t])) fine.push_back(t);
      }
    }
    for (const int t : fine) done.left += m_alive[t] && isFine(m_triangles[t]);
    return done;
  }

  /// Puts the changes that `run` made into the mesh. The triangles that changes put in are the
  /// only ones whose corners moved.
  void write(FineFacets& done) {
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

 private:
  bool isCap(const Shape& shape) const {
    return shape.shortestSide() >= m_shortest && shape.widestAngle() > kCapAngle;
  }

  // A living triangle that is fine or was marked to go.
  bool isTaken(int t) const { return m_alive[t] && (m_marked[t] || isFine(m_triangles[t])); }
  Shape shapeOf(const Triangle& c) const {
    return ::shapeOf(m_points[c[0]], m_points[c[1]], m_points[c[2]]);
  }
  // As `shapeOf(c).normal`, `shapeOf(c).leastAngle()` and `isFine(shapeOf(c))` give them.
  Vec3d normalOf(const Triangle& c) const {
    const Point3d a(m_points[c[0]]);
    return cross(Point3d(m_points[c[1]]) - a, Point3d(m_points[c[2]]) - a);
  }
  double leastAngleOf(const Triangle& c) const {
    return ::leastAngleOf(m_points[c[0]], m_points[c[1]], m_points[c[2]]);
  }
  bool isFineByShape(const Triangle& c) const {
    double shortest = std::numeric_limits<double>::max();
    for (int k = 0; k < 3; ++k) {
      shortest = std::min(shortest,
                          (Point3d(m_points[c[(k + 1) % 3]]) - Point3d(m_points[c[k]])).length());
    }
    return shortest < m_shortest || leastAngleOf(c) < m_leastAngle;
  }
  bool isFine(const Shape& shape) const {
    return shape.shortestSide() < m_shortest || shape.leastAngle() < m_leastAngle;
  }
  bool isFine(const Triangle& c) const {
    return isFineTriangle(m_points[c[0]], m_points[c[1]], m_points[c[2]], m_shortest,
                          m_sineOfLeast);
  }
  Box3f boxOf(const Triangle& c) const {
    Box3f box;
    for (const int corner : c) box.include(m_points[corner]);
    return box;
  }

  // The mesh's own triangles are found through its tree, those that changes add by their boxes:
  // they are few.
  int add(const Triangle& c, bool added = true) {
    const int index = static_cast<int>(m_triangles.size());
    m_triangles.push_back(c);
    m_alive.push_back(1);
    m_marked.push_back(0);
    for (const int corner : c) m_around[corner].push_back(index);
    if (added) m_addedCells.add(boxOf(c), index);
    return index;
  }
  // The living triangles whose boxes meet the box.
  std::vector<int> near(Box3f box) const {
    box.widen(1e-5f);
    std::vector<int> found = m_addedCells.meeting(box);
    m_mesh.polygonTree().forEachAccepted(
        [&box](const Box3f& other) { return box.intersects(other); },
        [&](int polygon) {
          if (m_ofPolygon[polygon] >= 0) found.push_back(m_ofPolygon[polygon]);
        });
    std::erase_if(found, [&](int t) { return !m_alive[t]; });
    return found;
  }

  // The living triangles at the vertex, in rising order: a vertex's list grows with the triangles
  // and holds a triangle with a repeated corner twice in a row.
  std::vector<int> star(int vertex) const {
    std::vector<int> triangles;
    for (const int t : m_around[vertex]) {
      if (m_alive[t] && (triangles.empty() || triangles.back() != t)) triangles.push_back(t);
    }
    return triangles;
  }
  std::vector<int> neighbours(int vertex) const { return neighboursIn(star(vertex), vertex); }
  std::vector<int> neighboursIn(std::span<const int> fan, int vertex) const {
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
  int withSide(int a, int b) const {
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
  bool hasClosedFan(int vertex) const {
    if (m_frozen[vertex]) return false;
    const std::vector<int> fan = star(vertex);
    if (fan.size() < 3 || fan.size() != neighboursIn(fan, vertex).size()) return false;
    for (const int t : fan) {
      const Triangle& c = m_triangles[t];
      for (int k = 0; k < 3; ++k) {
        if (c[k] == vertex && withSide(c[(k + 1) % 3], vertex) < 0) return false;
      }
    }
    return true;
  }

  Point3f placeOf(int vertex, const Change& change) const {
    return vertex == change.moved ? change.to : m_points[vertex];
  }
  std::array<Point3d, 3> cornersOf(const Triangle& c, const Change& change) const {
    return {Point3d(placeOf(c[0], change)), Point3d(placeOf(c[1], change)),
            Point3d(placeOf(c[2], change))};
  }

  // The triangle that has the side from `a` to `b` where the change leaves the mesh, among those
  // it puts in or those it keeps.
  std::optional<Triangle> acrossOf(const Change& change, int a, int b) const {
    const auto hasSide = [a, b](const Triangle& c) {
      for (int k = 0; k < 3; ++k) {
        if (c[k] == a && c[(k + 1) % 3] == b) return true;
      }
      return false;
    };
    for (const Triangle& c : change.added) {
      if (hasSide(c)) return c;
    }
    for (const int t : m_around[a]) {
      if (m_alive[t] && std::ranges::find(change.gone, t) == change.gone.end() &&
          hasSide(m_triangles[t])) {
        return m_triangles[t];
      }
    }
    return std::nullopt;
  }

  // How far the triangles, where the change leaves them, fold back onto those across their sides:
  // the cosine of the angle between the facets that turn most towards each other, 1 where one
  // lies flat on the other.
  double foldOf(std::span<const Triangle> triangles, const Change& change) const {
    double most = -1;
    for (const Triangle& c : triangles) {
      const auto p = cornersOf(c, change);
      const Vec3d normal = cross(p[1] - p[0], p[2] - p[0]);
      for (int k = 0; k < 3; ++k) {
        const std::optional<Triangle> across = acrossOf(change, c[(k + 1) % 3], c[k]);
        if (!across) continue;
        const auto q = cornersOf(*across, change);
        const Vec3d other = cross(q[1] - q[0], q[2] - q[0]);
        const double lengths = normal.length() * other.length();
        if (lengths > 0) most = std::max(most, -dot(normal, other) / lengths);
      }
    }
    return most;
  }

  // Whether the change folds a triangle back onto its neighbour, the two turned towards each other
  // by less than the least corner and more than any there were before: such a wedge is as fine as
  // a fine corner, and where floats are coarser, rounding makes its two sheets cross.
  bool foldsBack(const Change& change) const {
    if (m_folds) return false;
    const double after = foldOf(change.added, change);
    if (after <= std::cos(m_leastAngle)) return false;
    std::vector<Triangle> before;
    before.reserve(change.gone.size());
    for (const int t : change.gone) before.push_back(m_triangles[t]);
    return after > foldOf(before, Change{});
  }

  // Whether the change leaves a flat triangle, turns one over against those it replaces, folds one
  // back onto its neighbour, or makes one meet another triangle elsewhere than in their shared
  // corners and side, by exact predicates on the float coordinates.
  bool isSound(const Change& change) const {
    if (foldsBack(change)) return false;
    Vec3d all;
    for (const int t : change.gone) all += normalOf(m_triangles[t]);
    Box3f box;
    for (std::size_t i = 0; i < change.added.size(); ++i) {
      const auto p = cornersOf(change.added[i], change);
      if (Mesh::areCollinear(p[0], p[1], p[2])) return false;
      // A fine triangle has no direction to keep; the others are not turned over.
      const int replaced = i < change.replaces.size() ? change.replaces[i] : -1;
      const bool anyWay =
          replaced >= 0 && (m_marked[replaced] || isFineByShape(m_triangles[replaced]));
      const Vec3d before = replaced < 0 ? all : anyWay ? Vec3d() : normalOf(m_triangles[replaced]);
      if (dot(cross(p[1] - p[0], p[2] - p[0]), before) < 0) return false;
      for (const Point3d& corner : p) box.include(Point3f(corner));
    }
    std::vector<int> others = near(box);
    std::erase_if(others,
                  [&](int t) { return std::ranges::find(change.gone, t) != change.gone.end(); });
    std::vector<Placed> placed;
    placed.reserve(others.size() + change.added.size());
    for (const int t : others) placed.push_back(placedOf(m_triangles[t], change));
    const std::size_t firstAdded = placed.size();
    for (const Triangle& c : change.added) placed.push_back(placedOf(c, change));
    for (std::size_t i = firstAdded; i < placed.size(); ++i) {
      for (std::size_t j = 0; j < placed.size(); ++j) {
        if (j < firstAdded || j > i) {
          if (placedTrianglesMeet(placed[i], placed[j])) return false;
        }
      }
    }
    return true;
  }

  Placed placedOf(const Triangle& c, const Change& change) const {
    Placed placed{c, cornersOf(c, change), {}};
    for (const int corner : c) placed.box.include(placeOf(corner, change));
    return placed;
  }

  bool accepted(const Change& change) const {
    if (!keepsTheSurface(change)) return false;
    if (!m_keeps) return true;
    std::vector<Corners> was, will;
    for (const int t : change.gone) {
      const Triangle& c = m_triangles[t];
      was.push_back({m_points[c[0]], m_points[c[1]], m_points[c[2]]});
    }
    for (const Triangle& c : change.added) {
      will.push_back({placeOf(c[0], change), placeOf(c[1], change), placeOf(c[2], change)});
    }
    return m_keeps(was, will);
  }

  // Whether the surface that the change leaves lies within `kMostMoved` of the one it takes away,
  // and that one within as much of it. Where the change moves each corner by no more, each point
  // of the surface moves by no more; else, as for a flip or a corner that goes, the corners, the
  // middles of the sides and the middle of each triangle are measured against the other surface.
  bool keepsTheSurface(const Change& change) const {
    if (change.moved >= 0) {
      const Point3d to(change.to);
      double most = (to - Point3d(m_points[change.moved])).length();
      for (const int t : change.gone) {
        for (const int corner : m_triangles[t]) {
          const bool stays = std::ranges::any_of(change.added, [corner](const Triangle& c) {
            return std::ranges::find(c, corner) != c.end();
          });
          // A corner that goes joins the one that moves.
          if (!stays) most = std::max(most, (to - Point3d(m_points[corner])).length());
        }
      }
      if (most <= kMostMoved) return true;
    }
    std::vector<std::array<Point3d, 3>> before, after;
    before.reserve(change.gone.size());
    after.reserve(change.added.size());
    for (const int t : change.gone) before.push_back(cornersOf(m_triangles[t], Change{}));
    for (const Triangle& c : change.added) after.push_back(cornersOf(c, change));
    return liesNear(after, before) && liesNear(before, after);
  }
  static bool liesNear(std::span<const std::array<Point3d, 3>> triangles,
                       std::span<const std::array<Point3d, 3>> surface) {
    const auto near = [&](const Point3d& p) {
      return std::ranges::any_of(surface, [&](const std::array<Point3d, 3>& q) {
        return (p - closestOnTriangle(p, q[0], q[1], q[2])).length() <= kMostMoved;
      });
    };
    for (const auto& [a, b, c] : triangles) {
      const Vec3d pa(a), pb(b), pc(c);
      for (const Vec3d& point :
           {pa, pb, pc, 0.5 * (pa + pb), 0.5 * (pb + pc), 0.5 * (pc + pa), (pa + pb + pc) / 3.0}) {
        if (!near(Point3d(point))) return false;
      }
    }
    return true;
  }

  // Returns the index of the first triangle that it added.
  int apply(const Change& change) {
    const int first = static_cast<int>(m_triangles.size());
    for (const int t : change.gone) m_alive[t] = 0;
    if (change.moved >= 0) m_points[change.moved] = change.to;
    for (const Triangle& c : change.added) add(c);
    return first;
  }
  // Of a change that moved no vertex.
  void undo(const Change& change, int first) {
    for (int t = first; t < std::ssize(m_triangles); ++t) m_alive[t] = 0;
    for (const int t : change.gone) m_alive[t] = 1;
  }

  // The worst corner of the triangles that the change leaves.
  double worstAngle(const Change& change) const {
    double worst = std::numbers::pi;
    for (const Triangle& c : change.added) {
      const auto p = cornersOf(c, change);
      worst = std::min(worst, ::leastAngleOf(Point3f(p[0]), Point3f(p[1]), Point3f(p[2])));
    }
    return worst;
  }

  // Whether one end of the side can join the other, either way, with the surface manifold.
  bool canCollapse(int a, int b) const {
    if (!hasClosedFan(a) || !hasClosedFan(b)) return false;
    if (withSide(a, b) < 0 || withSide(b, a) < 0) return false;
    // The link condition: the two ends share only the corners of the two triangles at the side.
    std::vector<int> shared;
    std::ranges::set_intersection(neighbours(a), neighbours(b), std::back_inserter(shared));
    return shared.size() == 2;
  }
  // `from` joins `to`, which then lies at `at`, where `canCollapse` allows it.
  Change collapseOf(int from, int to, const Point3f& at) const {
    Change change;
    change.moved = to;
    change.to = at;
    std::vector<int> both = star(from);
    for (const int t : star(to)) {
      if (std::ranges::find(both, t) == both.end()) both.push_back(t);
    }
    for (const int t : both) {
      change.gone.push_back(t);
      Triangle c = m_triangles[t];
      const bool hasFrom = std::ranges::find(c, from) != c.end();
      if (hasFrom && std::ranges::find(c, to) != c.end()) continue;
      std::ranges::replace(c, from, to);
      change.added.push_back(c);
      change.replaces.push_back(t);
    }
    return change;
  }

  // The shortest side of a fine triangle goes: one end joins the other, or both meet half way,
  // whichever leaves the better triangles and is sound. Where the two ends share a third
  // neighbour because a corner beside the side has three triangles only, that corner goes first.
  bool collapseShortest(int t, const Shape& shape) {
    const int k = static_cast<int>(std::ranges::min_element(shape.sides) - shape.sides.begin());
    const Triangle c = m_triangles[t];
    const int a = c[k], b = c[(k + 1) % 3];
    if (tryCollapse(a, b)) return true;
    for (const int tip : {c[(k + 2) % 3], opposite(b, a)}) {
      if (tip >= 0 && removeTip(tip) && tryCollapse(a, b)) return true;
    }
    // A third corner joined to both ends keeps the surface from staying manifold: the side from
    // one end to it is flipped away first, and back where the collapse still fails.
    std::vector<int> shared;
    std::ranges::set_intersection(neighbours(a), neighbours(b), std::back_inserter(shared));
    for (const int x : shared) {
      if (x == c[(k + 2) % 3] || x == opposite(b, a)) continue;
      for (const int end : {a, b}) {
        const std::optional<Change> flip = flipOf(end, x);
        if (!flip || !isSound(*flip) || !accepted(*flip)) continue;
        const int first = apply(*flip);
        if (tryCollapse(a, b)) return true;
        undo(*flip, first);
      }
    }
    return false;
  }

  // A needle whose short side is no shorter than the shortest allowed is fine by its corner
  // alone, which stretching the side to a few times that length does not widen. Where a corner
  // beside the side lies nearer to both its ends than they lie to each other, as on a sliver cap
  // across the side, a collapse either way turns the triangles at that corner over: the corner
  // joins the nearer end first, and comes back where the side still cannot collapse.
  bool collapseAfterTheTip(int t, const Shape& shape) {
    const int k = static_cast<int>(std::ranges::min_element(shape.sides) - shape.sides.begin());
    const Triangle c = m_triangles[t];
    const int a = c[k], b = c[(k + 1) % 3];
    const double side = shape.sides[k];
    const auto apart = [&](int one, int other) {
      return (Point3d(m_points[one]) - Point3d(m_points[other])).length();
    };
    for (const int tip : {c[(k + 2) % 3], opposite(b, a)}) {
      if (tip < 0 || apart(tip, a) >= side || apart(tip, b) >= side) continue;
      const int nearer = apart(tip, a) <= apart(tip, b) ? a : b;
      for (const int end : {nearer, nearer == a ? b : a}) {
        if (!canCollapse(tip, end)) continue;
        const Change join = collapseOf(tip, end, m_points[end]);
        if (worstAngle(join) <= 0 || !isSound(join) || !accepted(join)) continue;
        const int first = apply(join);
        if (tryCollapse(a, b)) return true;
        undo(join, first);
      }
    }
    return false;
  }

  // The side between the two vertices gives way to the one across its two triangles.
  std::optional<Change> flipOf(int a, int x) const {
    const int one = withSide(a, x), other = withSide(x, a);
    const int p = opposite(a, x), q = opposite(x, a);
    if (one < 0 || other < 0 || p < 0 || q < 0 || p == q) return std::nullopt;
    if (std::ranges::binary_search(neighbours(p), q)) return std::nullopt;
    return Change{{one, other}, {{p, a, q}, {q, x, p}}, {one, other}, -1, {}};
  }

  // The corner of the triangle with the side from `a` to `b` that is not on it, or -1.
  int opposite(int a, int b) const {
    const int t = withSide(a, b);
    if (t < 0) return -1;
    for (const int corner : m_triangles[t]) {
      if (corner != a && corner != b) return corner;
    }
    return -1;
  }

  bool tryCollapse(int a, int b) {
    std::optional<Change> change = collapseChosen(a, b);
    if (change) apply(*change);
    return change.has_value();
  }
  std::optional<Change> collapseChosen(int a, int b) const {
    const Point3f middle(0.5 * (Vec3d(Point3d(m_points[a])) + Vec3d(Point3d(m_points[b]))));
    if (!canCollapse(a, b)) return std::nullopt;
    std::vector<std::pair<double, Change>> candidates;
    for (const auto& [from, to, at] :
         {std::tuple{b, a, m_points[a]}, std::tuple{a, b, m_points[b]}, std::tuple{b, a, middle}}) {
      Change change = collapseOf(from, to, at);
      candidates.emplace_back(worstAngle(change), std::move(change));
    }
    std::ranges::sort(candidates, [](const auto& x, const auto& y) { return x.first > y.first; });
    for (auto& [worst, change] : candidates) {
      if (worst > 0 && isSound(change) && accepted(change)) return std::move(change);
    }
    return std::nullopt;
  }

  // A vertex with three triangles round it gives way to one triangle across its neighbours.
  bool removeTip(int tip) {
    if (!hasClosedFan(tip)) return false;
    const std::vector<int> fan = star(tip);
    if (fan.size() != 3) return false;
    // The fan's triangles run (tip, p, q), (tip, q, r), (tip, r, p).
    const Triangle& first = m_triangles[fan[0]];
    const int at = static_cast<int>(std::ranges::find(first, tip) - first.begin());
    const int p = first[(at + 1) % 3], q = first[(at + 2) % 3];
    const int r = opposite(tip, q);
    if (r < 0 || r == p || r == q || withSide(q, p) < 0) return false;
    // A tetrahedron would leave two triangles back to back.
    if (opposite(q, p) == r) return false;
    Change change;
    change.gone = fan;
    change.added = {{p, q, r}};
    if (!isSound(change) || !accepted(change)) return false;
    apply(change);
    return true;
  }

  // A fine triangle (a, b, v) with its long side from a to b, and (b, a, w) beyond that side.
  struct Cap {
    int t, u, a, b, v, w;
  };
  std::optional<Cap> capOf(int t, const Shape& shape) const {
    const int k = static_cast<int>(std::ranges::max_element(shape.sides) - shape.sides.begin());
    const Triangle& c = m_triangles[t];
    const int a = c[k], b = c[(k + 1) % 3], v = c[(k + 2) % 3];
    const int u = withSide(b, a);
    if (u < 0 || withSide(a, b) != t) return std::nullopt;
    const int w = opposite(b, a);
    if (w < 0 || w == v || std::ranges::binary_search(neighbours(v), w)) return std::nullopt;
    return Cap{t, u, a, b, v, w};
  }

  // The cap (a, b, v) and (b, a, w) become (a, w, v) and (w, b, v), where that makes the worse of
  // the two better. Where w too lies near the long side, the two become needles whose short side
  // from v to w then collapses.
  bool flipLongest(int t, const Shape& shape) {
    const auto cap = capOf(t, shape);
    if (!cap) return false;
    const auto [t0, u, a, b, v, w] = *cap;
    Change change;
    change.gone = {t, u};
    change.added = {{a, w, v}, {w, b, v}};
    const double before = std::min(shape.leastAngle(), leastAngleOf(m_triangles[u]));
    if (!isSound(change) || !accepted(change)) return false;
    const int first = apply(change);
    if (worstAngle(change) > before || tryCollapse(v, w)) return true;
    undo(change, first);
    return false;
  }

  // The corner v of the cap (a, b, v) across its long side moves onto that side, and the cap gives
  // way to (b, v, w) and (v, a, w) in the place of (b, a, w) beyond it: v moves by the cap's height
  // only, where a flip would leave needles because w too lies near the side.
  bool snapOntoLongest(int t, const Shape& shape) {
    const auto cap = capOf(t, shape);
    if (!cap || !hasClosedFan(cap->v)) return false;
    const auto [t0, u, a, b, v, w] = *cap;
    const Vec3d pa{Point3d(m_points[a])};
    const Vec3d side = Point3d(m_points[b]) - Point3d(m_points[a]);
    const double along = std::clamp(
        dot(Point3d(m_points[v]) - Point3d(m_points[a]), side) / dot(side, side), 0.0, 1.0);
    Change change;
    change.moved = v;
    change.to = Point3f(pa + along * side);
    for (const int s : star(v)) {
      change.gone.push_back(s);
      if (s == t) continue;
      change.added.push_back(m_triangles[s]);
      change.replaces.push_back(s);
    }
    change.gone.push_back(u);
    change.added.push_back({b, v, w});
    change.added.push_back({v, a, w});
    change.replaces.insert(change.replaces.end(), {u, u});
    if (worstAngle(change) <= 0 || !isSound(change) || !accepted(change)) return false;
    apply(change);
    return true;
  }

  // Where no side collapses and the surface stays manifold, as where the short side crosses a slit
  // as fine as itself or the corners round it are joined to each other, one end of it moves away
  // from the other, along the side or across the surface there, until the side is no longer
  // short, where that leaves no fine triangle round the end.
  bool stretchShortest(int t, const Shape& shape) {
    const int k = static_cast<int>(std::ranges::min_element(shape.sides) - shape.sides.begin());
    const Triangle& c = m_triangles[t];
    for (const auto& [from, end] : {std::pair{c[k], c[(k + 1) % 3]}, {c[(k + 1) % 3], c[k]}}) {
      if (!hasClosedFan(end)) continue;
      const std::vector<int> fan = star(end);
      Vec3d normal;
      for (const int s : fan) normal += normalOf(m_triangles[s]);
      const Vec3d along = Point3d(m_points[end]) - Point3d(m_points[from]);
      std::vector<Vec3d> ways;
      if (along.length() > 0) ways.push_back(along.normalized());
      if (normal.length() > 0) {
        ways.push_back(normal.normalized());
        ways.push_back(-normal.normalized());
      }
      for (const double reach : kStretches) {
        for (const Vec3d& way : ways) {
          Change change;
          change.moved = end;
          change.to = Point3f(Point3d(m_points[from]) + reach * m_shortest * way);
          for (const int s : fan) {
            change.gone.push_back(s);
            change.added.push_back(m_triangles[s]);
            change.replaces.push_back(s);
          }
          const bool fine = std::ranges::any_of(change.added, [&](const Triangle& added) {
            const auto p = cornersOf(added, change);
            return isFineTriangle(Point3f(p[0]), Point3f(p[1]), Point3f(p[2]), m_shortest,
                                  m_sineOfLeast);
          });
          if (!fine && isSound(change) && accepted(change)) {
            apply(change);
            return true;
          }
        }
      }
    }
    return false;
  }

  CFlatMesh& m_mesh;
  double m_shortest;
  double m_leastAngle;
  const FacetChangeCheck& m_keeps;
  int m_firstPolygon;
  bool m_folds;
  int m_given = 0;  ///< How many triangles the mesh had.
  double m_sineOfLeast = std::sin(m_leastAngle);
  std::vector<Point3f> m_points;
  std::vector<Triangle> m_triangles;
  std::vector<char> m_alive;
  std::vector<char> m_marked;  ///< Triangles to go though they are not fine.
  std::vector<std::vector<int>> m_around;
  std::vector<char> m_frozen;
  std::vector<int> m_others;
  std::vector<int> m_ofPolygon;  ///< The triangle of each polygon of the mesh, or -1.
  BoxCells m_addedCells;         ///< The triangles that the changes put in.
  std::optional<std::vector<int>> m_fine;
};

}  // namespace

FineFacets changeFineFacets(CFlatMesh& mesh, double shortest, double leastAngle,
                            const FacetChangeCheck& keeps, int firstPolygon,
                            const std::function<void(int fine)>& started,
                            std::span<const int> marked) {
  FineFacetRemoval removal(mesh, shortest, leastAngle, keeps, firstPolygon, marked);
  if (started) started(removal.fineCount());
  FineFacets done = removal.run();
  // A fold finer than the least corner that a change makes is mostly changed again by the changes
  // after it, and the solid is judged again where it is written. Where the changes that fold
  // nothing leave fine triangles, as where the shortest side is the tip of a fin whose two sheets
  // meet at less than the least corner, the changes run again from the start with folds allowed,
  // and the better of the two is kept.
  if (done.left > 0) {
    FineFacetRemoval folding(mesh, shortest, leastAngle, keeps, firstPolygon, marked, true);
    FineFacets folded = folding.run();
    if (folded.left <= done.left) {
      folding.write(folded);
      return folded;
    }
  }
  removal.write(done);
  return done;
}
