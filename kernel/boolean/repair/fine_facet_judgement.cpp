#include "kernel/boolean/repair/fine_facet_removal.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "kernel/mesh/geometry/exact_predicates.h"
#include "kernel/mesh/geometry/triangle.h"

namespace {

constexpr double kMostMoved = FineFacetRemoval::kMostMoved;

Vec3d normalOf(const std::array<Point3d, 3>& triangle) {
  return cross(triangle[1] - triangle[0], triangle[2] - triangle[0]);
}

// Whether the point lies within `thinnest` of two of the sheets that lie back to back, turned
// towards each other by no more than a fin that thickens by `thinnest` over `kMostMoved`: there the
// surface is a fin or a slit that thin. At a solid's edge the two sides part wider, and a point
// near both may stand for what a change would cut away.
bool liesOnAThinFin(const Point3d& point, std::span<const std::array<Point3d, 3>> sheets,
                    double thinnest) {
  const double widest = std::cos(std::asin(std::min(1.0, thinnest / kMostMoved)));
  std::vector<Vec3d> near;
  for (const auto& [a, b, c] : sheets) {
    if ((point - closestOnTriangle(point, a, b, c)).length() > thinnest) continue;
    const Vec3d normal = normalOf({a, b, c});
    for (const Vec3d& other : near) {
      if (-dot(normal, other) >= widest * normal.length() * other.length()) return true;
    }
    near.push_back(normal);
  }
  return false;
}

// Whether the corners of `other` that `one` lacks lie strictly on one side of the plane through
// `one`, as the plane's filter tells without the exact predicate: then the two have no point in
// common but the corners they share.
bool apartByPlane(const Mesh::PlaneFilter& plane, const PlacedTriangle& one,
                  const PlacedTriangle& other) {
  int side = 0;
  for (int k = 0; k < 3; ++k) {
    if (std::ranges::find(one.corners, other.corners[k]) != one.corners.end()) continue;
    const int corner = plane.sideOf(other.at[k]);
    if (corner == 0 || (side != 0 && corner != side)) return false;
    side = corner;
  }
  return side != 0;
}

}  // namespace

// The triangle that has the side from `a` to `b` where the change leaves the mesh, among those
// it puts in or those it keeps.
std::optional<FineFacetRemoval::Triangle> FineFacetRemoval::acrossOf(const Change& change, int a,
                                                                     int b) const {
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
double FineFacetRemoval::foldOf(std::span<const Triangle> triangles, const Change& change) const {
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
// a fine corner, and where floats are coarser, rounding makes its two sheets cross. Only near
// fine triangles that changes without folds left may a change fold.
bool FineFacetRemoval::foldsBack(const Change& change) const {
  const double after = foldOf(change.added, change);
  if (after <= std::cos(m_leastAngle)) return false;
  std::vector<Triangle> before;
  before.reserve(change.gone.size());
  for (const int t : change.gone) before.push_back(m_triangles[t]);
  return after > foldOf(before, Change{}) && !mayFold(change);
}

// Whether a corner of the triangles that the change leaves lies where folds are let in.
bool FineFacetRemoval::mayFold(const Change& change) const {
  for (const Triangle& c : change.added) {
    for (const int corner : c) {
      const Point3f at = placeOf(corner, change);
      if (std::ranges::any_of(m_foldsWithin, [&](const Box3f& box) { return box.contains(at); })) {
        return true;
      }
    }
  }
  return false;
}

// Whether the change leaves a flat triangle, turns one over against those it replaces, folds one
// back onto its neighbour, or makes one meet another triangle elsewhere than in their shared
// corners and side, by exact predicates on the float coordinates; with crossings kept, but for a
// triangle that one of those it takes away met.
bool FineFacetRemoval::isSound(const Change& change) const {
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
  // Those that the change takes away are marked for the while.
  m_inChange.resize(m_triangles.size(), 0);
  for (const int t : change.gone) m_inChange[t] = 1;
  std::erase_if(others, [&](int t) { return m_inChange[t] != 0; });
  for (const int t : change.gone) m_inChange[t] = 0;
  std::vector<Placed> placed;
  placed.reserve(others.size() + change.added.size());
  for (const int t : others) placed.push_back(placedOf(m_triangles[t], change));
  const std::size_t firstAdded = placed.size();
  for (const Triangle& c : change.added) placed.push_back(placedOf(c, change));
  for (std::size_t i = firstAdded; i < placed.size(); ++i) {
    // Most triangles whose boxes meet an added one's lie on one side of its plane but for the
    // corners they share with it, and of the rest many have the added one on one side of theirs.
    const Mesh::PlaneFilter plane(placed[i].at);
    for (std::size_t j = 0; j < placed.size(); ++j) {
      if (j < firstAdded || j > i) {
        if (!placed[i].box.intersects(placed[j].box) || apartByPlane(plane, placed[i], placed[j]) ||
            apartByPlane(Mesh::PlaneFilter(placed[j].at), placed[j], placed[i]) ||
            !placedTrianglesMeet(placed[i], placed[j])) {
          continue;
        }
        if (!m_crossingsKept || j >= firstAdded || !crossedBefore(others[j], change)) return false;
      }
    }
  }
  return true;
}

// Whether one of the triangles that the change takes away meets the triangle `t` where they lie.
bool FineFacetRemoval::crossedBefore(int t, const Change& change) const {
  const Placed other = placedOf(m_triangles[t], Change{});
  return std::ranges::any_of(change.gone, [&](int gone) {
    return placedTrianglesMeet(placedOf(m_triangles[gone], Change{}), other);
  });
}

FineFacetRemoval::Placed FineFacetRemoval::placedOf(const Triangle& c, const Change& change) const {
  Placed placed{c, cornersOf(c, change), {}};
  for (const int corner : c) placed.box.include(placeOf(corner, change));
  return placed;
}

bool FineFacetRemoval::accepted(const Change& change) const {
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
// and that one within as much of it, but where it is a fin thinner than the shortest side: there
// the change trims the fin's edge, and what goes is no material. Where the change moves each
// corner by no more, each point of the surface moves by no more; else, as for a flip or a corner
// that goes, the corners, the middles of the sides and the middle of each triangle are measured
// against the other surface.
bool FineFacetRemoval::keepsTheSurface(const Change& change) const {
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
    if (most <= m_mostMoved) return true;
  }
  std::vector<std::array<Point3d, 3>> before, after;
  before.reserve(change.gone.size());
  after.reserve(change.added.size());
  for (const int t : change.gone) before.push_back(cornersOf(m_triangles[t], Change{}));
  for (const Triangle& c : change.added) after.push_back(cornersOf(c, change));
  // A fine triangle's corners lie nearly on one line, which leaves the way it faces to rounding:
  // it tells no sheet of a fin, and with it a crease would pass for one.
  std::vector<std::array<Point3d, 3>> sheets;
  for (const int t : change.gone) {
    if (!isFine(m_triangles[t])) sheets.push_back(cornersOf(m_triangles[t], Change{}));
  }
  return liesNear(after, before, m_mostMoved) &&
         liesNear(before, after, m_mostMoved, m_shortest, sheets);
}

// A point that lies farther from the surface may still lie within `thinnest` of two of the
// `sheets` back to back.
bool FineFacetRemoval::liesNear(std::span<const std::array<Point3d, 3>> triangles,
                                std::span<const std::array<Point3d, 3>> surface, double within,
                                double thinnest, std::span<const std::array<Point3d, 3>> sheets) {
  const auto near = [&](const Point3d& p) {
    return std::ranges::any_of(surface, [&](const std::array<Point3d, 3>& q) {
      return (p - closestOnTriangle(p, q[0], q[1], q[2])).length() <= within;
    });
  };
  for (const auto& [a, b, c] : triangles) {
    const Vec3d pa(a), pb(b), pc(c);
    for (const Vec3d& point :
         {pa, pb, pc, 0.5 * (pa + pb), 0.5 * (pb + pc), 0.5 * (pc + pa), (pa + pb + pc) / 3.0}) {
      if (!near(Point3d(point)) &&
          (thinnest <= 0 || !liesOnAThinFin(Point3d(point), sheets, thinnest))) {
        return false;
      }
    }
  }
  return true;
}

// The worst corner of the triangles that the change leaves.
double FineFacetRemoval::worstAngle(const Change& change) const {
  double worst = std::numbers::pi;
  for (const Triangle& c : change.added) {
    const auto p = cornersOf(c, change);
    worst = std::min(worst, ::leastAngleOf(Point3f(p[0]), Point3f(p[1]), Point3f(p[2])));
  }
  return worst;
}

// Whether one end of the side can join the other, either way, with the surface manifold.
bool FineFacetRemoval::canCollapse(int a, int b) const {
  const std::optional<std::vector<int>> around = closedFanNeighbours(a);
  if (!around) return false;
  const std::optional<std::vector<int>> beyond = closedFanNeighbours(b);
  if (!beyond || withSide(a, b) < 0 || withSide(b, a) < 0) return false;
  // The link condition: the two ends share only the corners of the two triangles at the side.
  std::vector<int> shared;
  std::ranges::set_intersection(*around, *beyond, std::back_inserter(shared));
  return shared.size() == 2;
}
