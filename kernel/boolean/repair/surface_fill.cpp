#include "kernel/boolean/repair/surface_fill.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <tuple>
#include <utility>

#include "kernel/base/box.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/geometry/triangle.h"

namespace {

using Triangle = std::array<Point3d, 3>;

// Points over a triangle lie at most this far apart where its surface is measured, and at most
// this many along a side.
constexpr double kSampleSpacing = 0.05;
constexpr int kMostSamples = 16;
// A triangle is judged to this many times the tolerance: how much farther off it lies tells
// nothing.
constexpr double kJudged = 4;
constexpr double kFarthestFollowed = 0.1;

template <class Visit>
void forEachSample(const Triangle& t, Visit visit) {
  const double longest =
      std::max({(t[1] - t[0]).length(), (t[2] - t[1]).length(), (t[0] - t[2]).length()});
  const int n = std::clamp(static_cast<int>(std::ceil(longest / kSampleSpacing)), 2, kMostSamples);
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; i + j <= n; ++j) {
      const double u = double(i) / n, v = double(j) / n;
      visit(Point3d((1 - u - v) * Vec3d(t[0]) + u * Vec3d(t[1]) + v * Vec3d(t[2])));
    }
  }
}

Triangle cornersOf(const CFlatMesh& mesh, const std::array<int, 3>& corners) {
  return {Point3d(mesh.getVertex(corners[0])), Point3d(mesh.getVertex(corners[1])),
          Point3d(mesh.getVertex(corners[2]))};
}

Vec3d normalOf(const Triangle& t) { return triangleNormal(t[0], t[1], t[2]); }

Box3f boxAround(const Point3d& at, double reach) {
  Box3f box;
  box.include(Point3f(at));
  box.widen(static_cast<float>(reach));
  return box;
}

}  // namespace

ReplacedSurface::ReplacedSurface(const CFlatMesh& mesh, std::span<const int> patch) {
  std::vector<Box3f> boxes;
  for (const int polygon : patch) {
    mesh.forEachTriangle(polygon, [&](const Point3f& a, const Point3f& b, const Point3f& c) {
      m_triangles.push_back({Point3d(a), Point3d(b), Point3d(c)});
      Box3f box;
      for (const Point3f& corner : {a, b, c}) box.include(corner);
      boxes.push_back(box);
    });
  }
  m_tree.emplace(boxes);
  std::vector<double> sides;
  for (const Triangle& t : m_triangles) {
    for (int k = 0; k < 3; ++k) sides.push_back((t[(k + 1) % 3] - t[k]).length());
  }
  if (!sides.empty()) {
    std::ranges::nth_element(sides, sides.begin() + sides.size() / 2);
    m_typicalSide = sides[sides.size() / 2];
  }
}

double ReplacedSurface::distanceTo(const Point3d& at, double within) const {
  double nearest = std::numeric_limits<double>::infinity();
  const Box3f reach = boxAround(at, within);
  m_tree->forEachAccepted([&](const Box3f& box) { return box.intersects(reach); },
                          [&](int index) {
                            const auto& [a, b, c] = m_triangles[index];
                            nearest =
                                std::min(nearest, (at - closestOnTriangle(at, a, b, c)).length());
                          });
  return nearest;
}

std::optional<Point3d> ReplacedSurface::nearestFacing(const Point3d& at, const Vec3d& facing,
                                                      double reach) const {
  std::optional<Point3d> nearest;
  double least = reach;
  const Box3f box = boxAround(at, reach);
  m_tree->forEachAccepted([&](const Box3f& node) { return node.intersects(box); },
                          [&](int index) {
                            const Triangle& t = m_triangles[index];
                            if (dot(normalOf(t), facing) <= 0) return;
                            const Point3d on = closestOnTriangle(at, t[0], t[1], t[2]);
                            const double distance = (at - on).length();
                            if (distance <= least) {
                              least = distance;
                              nearest = on;
                            }
                          });
  return nearest;
}

double ReplacedSurface::farthestOff(const CFlatMesh& mesh, std::span<const int> polygons,
                                    double within) const {
  double farthest = 0;
  for (const int polygon : polygons) {
    mesh.forEachTriangle(polygon, [&](const Point3f& a, const Point3f& b, const Point3f& c) {
      forEachSample({Point3d(a), Point3d(b), Point3d(c)}, [&](const Point3d& at) {
        farthest = std::max(farthest, std::min(within, distanceTo(at, within)));
      });
    });
  }
  return farthest;
}

std::optional<std::pair<Point3d, double>> ReplacedSurface::farthestBeyond(
    const CFlatMesh& mesh, std::span<const int> polygons, double within,
    const std::function<std::vector<double>(std::span<const Point3d>)>& bound) const {
  std::vector<Point3d> nearest;
  std::vector<double> off;
  for (const int polygon : polygons) {
    mesh.forEachTriangle(polygon, [&](const Point3f& a, const Point3f& b, const Point3f& c) {
      forEachSample({Point3d(a), Point3d(b), Point3d(c)}, [&](const Point3d& at) {
        // The bound is the surface's where it lies below the point, however far off the point
        // stands: a filling that stands far off the fitting side stands far off the scan too.
        std::optional<Point3d> on;
        double least = std::numeric_limits<double>::infinity();
        double reach = within;
        for (int widened = 0; widened < 12 && !m_triangles.empty(); ++widened) {
          const Box3f box = boxAround(at, reach);
          m_tree->forEachAccepted([&](const Box3f& node) { return node.intersects(box); },
                                  [&](int index) {
                                    const auto& [p, q, r] = m_triangles[index];
                                    const Point3d there = closestOnTriangle(at, p, q, r);
                                    if ((there - at).length() < least) {
                                      least = (there - at).length();
                                      on = there;
                                    }
                                  });
          if (on && least <= reach) break;
          reach = on ? least : 4 * reach;
        }
        nearest.push_back(on.value_or(at));
        off.push_back(std::min(within, least));
      });
    });
  }
  const std::vector<double> most = bound(nearest);
  std::optional<std::pair<Point3d, double>> farthest;
  for (std::size_t k = 0; k < off.size(); ++k) {
    if (off[k] > most[k] && (!farthest || off[k] > farthest->second))
      farthest.emplace(nearest[k], off[k]);
  }
  return farthest;
}

bool ReplacedSurface::holds(const CFlatMesh& mesh, std::span<const std::pair<int, Point3f>> was,
                            double drift) const {
  for (const auto& [vertex, from] : was) {
    const Point3d at(mesh.getVertex(vertex));
    if ((at - Point3d(from)).length() <= drift) continue;
    if (distanceTo(at, drift) > drift) return false;
  }
  return true;
}

namespace {

// The filling as triangles of vertex indices, with the triangles at each of its sides.
class Filling {
 public:
  Filling(const CFlatMesh& mesh, const std::vector<int>& filled) {
    for (const int polygon : filled) {
      const auto corners = mesh.getPolygonVertices(polygon);
      add({corners[0], corners[1], corners[2]});
    }
  }

  std::vector<std::array<int, 3>> triangles;

  /// The other triangle at the side, where both are the filling's.
  int across(int triangle, int a, int b) const {
    const auto found = m_sides.find(key(a, b));
    if (found == m_sides.end()) return -1;
    const auto [first, second] = found->second;
    return first == triangle ? second : first;
  }

  /// Whether the triangle runs from `a` to `b` and the other back.
  bool canSplit(int triangle, int a, int b, int other) const {
    return oriented(triangle, a, b).first && oriented(other, b, a).first;
  }

  /// Splits the side from `a` to `b` of the triangle, and the triangle across it, at `middle`.
  void split(int triangle, int a, int b, int other, int middle) {
    const int third = oriented(triangle, a, b).second, fourth = oriented(other, b, a).second;
    m_sides.erase(key(a, b));
    reset(triangle, {a, middle, third});
    reset(other, {b, middle, fourth});
    add({middle, b, third});
    add({middle, a, fourth});
  }

 private:
  static std::pair<int, int> key(int a, int b) { return {std::min(a, b), std::max(a, b)}; }

  // The triangle turned to run from `a` to `b`: whether it does so, and its third corner.
  std::pair<bool, int> oriented(int triangle, int a, int b) const {
    const auto& t = triangles[triangle];
    for (int k = 0; k < 3; ++k) {
      if (t[k] == a && t[(k + 1) % 3] == b) return {true, t[(k + 2) % 3]};
    }
    return {false, -1};
  }

  void unlink(int triangle) {
    const auto& t = triangles[triangle];
    for (int k = 0; k < 3; ++k) {
      const auto found = m_sides.find(key(t[k], t[(k + 1) % 3]));
      if (found == m_sides.end()) continue;
      auto& [first, second] = found->second;
      if (first == triangle)
        first = second, second = -1;
      else if (second == triangle)
        second = -1;
      if (first < 0) m_sides.erase(found);
    }
  }

  void link(int triangle) {
    const auto& t = triangles[triangle];
    for (int k = 0; k < 3; ++k) {
      auto [entry, added] = m_sides.try_emplace(key(t[k], t[(k + 1) % 3]), triangle, -1);
      if (!added && entry->second.first != triangle) entry->second.second = triangle;
    }
  }

  void reset(int triangle, const std::array<int, 3>& corners) {
    unlink(triangle);
    triangles[triangle] = corners;
    link(triangle);
  }

  void add(const std::array<int, 3>& corners) {
    triangles.push_back(corners);
    link(static_cast<int>(triangles.size()) - 1);
  }

  std::map<std::pair<int, int>, std::pair<int, int>> m_sides;
};

// How far the triangle lies off the surface at most, at points over it, or `within` where farther.
double farthestOff(const ReplacedSurface& surface, const Triangle& t, double within) {
  double farthest = 0;
  forEachSample(t, [&](const Point3d& at) {
    farthest = std::max(farthest, std::min(within, surface.distanceTo(at, within)));
  });
  return farthest;
}

}  // namespace

namespace {

// The filling's triangles about each of its vertices.
std::map<int, std::vector<int>> trianglesAbout(const Filling& filling) {
  std::map<int, std::vector<int>> about;
  for (int t = 0; t < static_cast<int>(filling.triangles.size()); ++t) {
    for (const int corner : filling.triangles[t]) about[corner].push_back(t);
  }
  return about;
}

// Splits the side from `a` to `b` of the triangle at its middle, where the triangle across it is
// the filling's too. The new vertex, or -1.
int splitAtMiddle(CFlatMesh& mesh, Filling& filling, int t, int a, int b) {
  const int other = filling.across(t, a, b);
  if (other < 0 || !filling.canSplit(t, a, b, other)) return -1;
  const Point3d middle(0.5 *
                       (Vec3d(Point3d(mesh.getVertex(a))) + Vec3d(Point3d(mesh.getVertex(b)))));
  const int vertex = mesh.addVertex(Point3f(middle));
  filling.split(t, a, b, other, vertex);
  return vertex;
}

// Splits the filling's inner sides longer than `longest`, the longest first, as long as the budget
// lasts. The new vertices.
std::vector<int> splitLongSides(CFlatMesh& mesh, Filling& filling, double longest, int& budget) {
  std::vector<int> added;
  for (bool split = true; split && budget > 0;) {
    split = false;
    std::vector<std::tuple<double, int, int, int>> sides;
    for (int t = 0; t < static_cast<int>(filling.triangles.size()); ++t) {
      const auto& v = filling.triangles[t];
      for (int k = 0; k < 3; ++k) {
        const int a = v[k], b = v[(k + 1) % 3];
        if (a > b) continue;
        const double length = (Point3d(mesh.getVertex(a)) - Point3d(mesh.getVertex(b))).length();
        if (length > longest) sides.emplace_back(length, t, a, b);
      }
    }
    std::ranges::sort(sides, std::greater{});
    for (const auto& [length, t, a, b] : sides) {
      if (budget <= 0) break;
      // An earlier split may have taken the side away.
      const auto& v = filling.triangles[t];
      bool still = false;
      for (int k = 0; k < 3; ++k) still = still || (v[k] == a && v[(k + 1) % 3] == b);
      if (!still) continue;
      const int vertex = splitAtMiddle(mesh, filling, t, a, b);
      if (vertex < 0) continue;
      added.push_back(vertex);
      --budget;
      split = true;
    }
  }
  return added;
}

// Draws the vertices onto the surface along the filling's normal about each, all at once. Those
// of triangles that that turns over, or takes farther off the surface than they were, go back,
// until none does: a line along the normal may meet another sheet of the surface, a fold's or a
// slit's, and the quadric over a fault may bulge.
void drawOnto(CFlatMesh& mesh, const Filling& filling, const std::map<int, std::vector<int>>& about,
              const ReplacedSurface& surface, double reach, double tolerance) {
  std::map<int, Vec3d> was;
  std::map<int, double> off;
  for (const auto& [vertex, triangles] : about) {
    for (const int t : triangles) {
      if (was.contains(t)) continue;
      const Triangle corners = cornersOf(mesh, filling.triangles[t]);
      was[t] = normalOf(corners);
      off[t] = farthestOff(surface, corners, kJudged * tolerance);
    }
  }
  std::vector<std::pair<int, Point3f>> moved;
  for (const auto& [vertex, triangles] : about) {
    Vec3d normal;
    for (const int t : triangles) normal += was[t].normalized();
    if (normal.length() < 1e-9) continue;
    const Point3d at(mesh.getVertex(vertex));
    std::optional<Point3d> on = surface.nearestFacing(at, normal, reach);
    if (on && (*on - at).length() <= reach) moved.emplace_back(vertex, Point3f(*on));
  }
  std::vector<std::pair<int, Point3f>> from;
  for (const auto& [vertex, to] : moved) {
    from.emplace_back(vertex, mesh.getVertex(vertex));
    mesh.setVertex(vertex, to);
  }
  const auto worse = [&](int t) {
    const Triangle corners = cornersOf(mesh, filling.triangles[t]);
    return dot(normalOf(corners), was[t]) <= 0 ||
           farthestOff(surface, corners, kJudged * tolerance) > std::max(off[t], tolerance);
  };
  for (bool back = true; back;) {
    back = false;
    for (const auto& [vertex, at] : from) {
      if (mesh.getVertex(vertex) == at || std::ranges::none_of(about.at(vertex), worse)) continue;
      mesh.setVertex(vertex, at);
      back = true;
    }
  }
}

// Where a triangle of the filling still lies farther than `tolerance` off the surface, its longest
// inner side is split and the new vertex drawn onto the surface.
void splitWhereOff(CFlatMesh& mesh, Filling& filling, const ReplacedSurface& surface,
                   double tolerance, int& budget) {
  // A side this short is not split again: at an edge of the surface the filling's triangles that
  // cross it shrink towards it without end.
  const double shortest = 4 * tolerance;
  // Only the triangles that a split makes are looked at again.
  std::vector<int> work(filling.triangles.size());
  std::iota(work.rbegin(), work.rend(), 0);
  while (!work.empty() && budget > 0) {
    const int t = work.back();
    work.pop_back();
    const Triangle corners = cornersOf(mesh, filling.triangles[t]);
    if (farthestOff(surface, corners, kJudged * tolerance) <= tolerance) continue;
    int side = -1;
    double longest = shortest;
    const auto v = filling.triangles[t];
    for (int k = 0; k < 3; ++k) {
      const double length = (corners[(k + 1) % 3] - corners[k]).length();
      if (length > longest && filling.across(t, v[k], v[(k + 1) % 3]) >= 0) {
        longest = length;
        side = k;
      }
    }
    if (side < 0) continue;
    const int other = filling.across(t, v[side], v[(side + 1) % 3]);
    const int vertex = splitAtMiddle(mesh, filling, t, v[side], v[(side + 1) % 3]);
    if (vertex < 0) continue;
    const int last = static_cast<int>(filling.triangles.size()) - 1;
    drawOnto(mesh, filling, {{vertex, {t, other, last - 1, last}}}, surface, longest, tolerance);
    --budget;
    work.insert(work.end(), {t, other, last - 1, last});
  }
}

}  // namespace

void followReplacedSurface(CFlatMesh& mesh, std::vector<int>& filled,
                           const ReplacedSurface& surface, double tolerance, int budget) {
  if (std::ranges::any_of(filled, [&](int p) { return mesh.getPolygonSize(p) != 3; })) return;
  // The vertices need not move farther than the filling lies from the surface. One that lies a
  // tenth of a millimetre off, as where a patch takes in two parts that cross, follows little.
  const double flat = surface.farthestOff(mesh, filled, kFarthestFollowed);
  if (flat <= tolerance || flat >= kFarthestFollowed) return;
  const double reach = 2 * flat + tolerance;
  Filling filling(mesh, filled);
  const std::vector<int> added = splitLongSides(mesh, filling, 2 * surface.typicalSide(), budget);
  std::map<int, std::vector<int>> about = trianglesAbout(filling);
  std::erase_if(about,
                [&](const auto& entry) { return !std::ranges::binary_search(added, entry.first); });
  drawOnto(mesh, filling, about, surface, reach, tolerance);
  splitWhereOff(mesh, filling, surface, tolerance, budget);
  for (std::size_t k = 0; k < filling.triangles.size(); ++k) {
    const auto& corners = filling.triangles[k];
    if (k < filled.size()) {
      for (int c = 0; c < 3; ++c) mesh.setPolygonVertex(filled[k], c, corners[c]);
    } else {
      filled.push_back(mesh.addPolygon({corners[0], corners[1], corners[2]}));
    }
  }
}
