#include "guide/compute/clearance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kernel/base/parallel.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/geometry/triangle.h"
#include "kernel/mesh/search/polygon_tree.h"

namespace {

double distanceToSegment(const Point3d& p, const Point3d& a, const Point3d& b) {
  const Vec3d ab = b - a;
  const double squared = ab.squaredLength();
  const double t = squared > 0 ? std::clamp(dot(p - a, ab) / squared, 0.0, 1.0) : 0.0;
  return (p - (a + t * ab)).length();
}

// The nearest points of the segments pq and ab, as (on pq, on ab).
std::pair<Point3d, Point3d> closestOfSegments(const Point3d& p, const Point3d& q, const Point3d& a,
                                              const Point3d& b) {
  const Vec3d d1 = q - p, d2 = b - a, r = p - a;
  const double e = d1.squaredLength(), f = d2.squaredLength(), g = dot(d2, r);
  double s = 0, t = 0;
  if (e <= 1e-24 && f <= 1e-24) return {p, a};
  if (e <= 1e-24) {
    t = std::clamp(g / f, 0.0, 1.0);
  } else {
    const double c = dot(d1, r);
    if (f <= 1e-24) {
      s = std::clamp(-c / e, 0.0, 1.0);
    } else {
      const double h = dot(d1, d2), denominator = e * f - h * h;
      s = denominator > 0 ? std::clamp((h * g - c * f) / denominator, 0.0, 1.0) : 0.0;
      t = (h * s + g) / f;
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / e, 0.0, 1.0);
      } else if (t > 1) {
        t = 1;
        s = std::clamp((h - c) / e, 0.0, 1.0);
      }
    }
  }
  return {p + s * d1, a + t * d2};
}

// Where the segment pq passes through the triangle abc, if it does.
std::optional<Point3d> crossing(const Point3d& p, const Point3d& q,
                                const std::array<Point3d, 3>& t) {
  const Vec3d normal = cross(t[1] - t[0], t[2] - t[0]);
  const double from = dot(normal, p - t[0]), to = dot(normal, q - t[0]);
  if ((from > 0 && to > 0) || (from < 0 && to < 0) || from == to) return std::nullopt;
  const Point3d at = p + (from / (from - to)) * (q - p);
  for (int k = 0; k < 3; ++k) {
    if (dot(normal, cross(t[(k + 1) % 3] - t[k], at - t[k])) < 0) return std::nullopt;
  }
  return at;
}

// The least distance between two triangles, and the point of the first where it is taken: at a
// corner against the other's face, between two sides, or 0 where a side passes through the other.
std::pair<double, Point3d> trianglesApart(const std::array<Point3d, 3>& a,
                                          const std::array<Point3d, 3>& b) {
  double least = 1e300;
  Point3d where = a[0];
  const auto consider = [&](const Point3d& onA, const Point3d& onB) {
    const double squared = (onA - onB).squaredLength();
    if (squared < least) {
      least = squared;
      where = onA;
    }
  };
  for (int i = 0; i < 3; ++i) {
    consider(a[i], closestOnTriangle(a[i], b[0], b[1], b[2]));
    consider(closestOnTriangle(b[i], a[0], a[1], a[2]), b[i]);
    for (int j = 0; j < 3; ++j) {
      const auto [onA, onB] = closestOfSegments(a[i], a[(i + 1) % 3], b[j], b[(j + 1) % 3]);
      consider(onA, onB);
    }
  }
  for (int i = 0; i < 3 && least > 0; ++i) {
    if (const auto at = crossing(a[i], a[(i + 1) % 3], b)) return {0.0, *at};
    if (const auto at = crossing(b[i], b[(i + 1) % 3], a)) return {0.0, *at};
  }
  return {std::sqrt(least), where};
}

// The heights of a triangle's corners over its own plane, along the unit normal that rounding
// gives it: a sliver's normal can be far off, and then the triangle is a slab between the lowest
// and highest of its corners rather than a plane.
struct Slab {
  explicit Slab(const std::array<Point3d, 3>& t)
      : origin(t[0]), normal(cross(t[1] - t[0], t[2] - t[0]).normalized()) {
    for (int k = 1; k < 3; ++k) {
      const double height = dot(normal, t[k] - origin);
      low = std::min(low, height);
      high = std::max(high, height);
    }
  }

  // Whether every point of the other triangle lies at least `apart` beyond the slab, on one side.
  bool keepsApart(const std::array<Point3d, 3>& other, double apart) const {
    double least = 1e300, most = -1e300;
    for (const Point3d& corner : other) {
      const double height = dot(normal, corner - origin);
      least = std::min(least, height);
      most = std::max(most, height);
    }
    return least - high >= apart || low - most >= apart;
  }

  Point3d origin;
  Vec3d normal;  ///< Zero for a triangle without area, which keeps nothing apart.
  double low = 0, high = 0;
};

// Whether the two triangles lie more than `apart` from each other along a direction across a side
// of each: every point of one lies that far beyond every point of the other, measured along it.
// Where neither's plane parts two triangles, these directions mostly do, at a tenth of the cost of
// measuring them. It is a bound on the distance from below, taken with a margin far beyond
// rounding, so that no pair it parts would have come nearer than `apart` when measured.
bool partedAcrossSides(const std::array<Point3d, 3>& a, const std::array<Point3d, 3>& b,
                       double apart) {
  constexpr double kMargin = 1e-9;
  const double reach = apart + kMargin;
  // From one corner, so that the bound keeps its digits far from the origin.
  const Point3d& origin = a[0];
  const std::array<Vec3d, 3> ofA{Vec3d(), a[1] - origin, a[2] - origin};
  const std::array<Vec3d, 3> ofB{b[0] - origin, b[1] - origin, b[2] - origin};
  for (int i = 0; i < 3; ++i) {
    const Vec3d sideOfA = ofA[(i + 1) % 3] - ofA[i];
    for (int j = 0; j < 3; ++j) {
      const Vec3d across = cross(sideOfA, ofB[(j + 1) % 3] - ofB[j]);
      double lowA = 1e300, highA = -1e300, lowB = 1e300, highB = -1e300;
      for (int k = 0; k < 3; ++k) {
        const double onA = dot(across, ofA[k]), onB = dot(across, ofB[k]);
        lowA = std::min(lowA, onA);
        highA = std::max(highA, onA);
        lowB = std::min(lowB, onB);
        highB = std::max(highB, onB);
      }
      // Along `across`, whose length is not one: the gap is compared in its own measure.
      const double gap = std::max(lowB - highA, lowA - highB);
      if (gap > 0 && gap * gap >= reach * reach * across.squaredLength()) return true;
    }
  }
  return false;
}

// Whether the point lies more than `apart` from the triangle along its normal: beyond the slab
// between the planes of its corners' heights, which rounding leaves apart for a sliver. A bound
// from below, with a margin far beyond rounding, so that no triangle it tells of would have been
// measured nearer than `apart`.
bool beyondThePlane(const Point3d& p, const std::array<Point3d, 3>& t, double apart) {
  constexpr double kMargin = 1e-9;
  const Vec3d normal = cross(t[1] - t[0], t[2] - t[0]);
  const double b = dot(normal, t[1] - t[0]), c = dot(normal, t[2] - t[0]);
  const double at = dot(normal, p - t[0]);
  const double gap = std::max(at - std::max({0.0, b, c}), std::min({0.0, b, c}) - at);
  const double reach = apart + kMargin;
  return gap > 0 && gap * gap >= reach * reach * normal.squaredLength();
}

// The squared gap between a point, or a box, and a box; 0 where they meet. A walk of the scan's
// tree spends most of its time here, and a branch on the sign of each axis's gap, mispredicted at
// every other node, took more than the arithmetic: the gaps are taken as the compiler keeps them
// free of branches, the nearest point of the box to the point, or the greater of the gap and
// `apart - apart`, which is nought but not a constant that it could branch on.
double squaredGap(const Box3f& box, const Point3d& p) {
  double sum = 0;
  for (int axis = 0; axis < 3; ++axis) {
    const double nearest =
        std::min(std::max(p[axis], double(box.min[axis])), double(box.max[axis]));
    const double gap = p[axis] - nearest;
    sum += gap * gap;
  }
  return sum;
}

double squaredGap(const Box3f& a, const Box3f& b) {
  double sum = 0;
  for (int axis = 0; axis < 3; ++axis) {
    const double apart =
        std::max(double(a.min[axis]) - b.max[axis], double(b.min[axis]) - a.max[axis]);
    const double gap = std::max(apart, apart - apart);
    sum += gap * gap;
  }
  return sum;
}

// Whether a box of the tree lies nearer to the box than `reach`.
bool comesWithin(const Mesh::PolygonTree& tree, const Box3f& box, double reach) {
  bool found = false;
  tree.forEachAccepted(
      [&](const Box3f& other) { return !found && squaredGap(box, other) < reach * reach; },
      [&](int) { found = true; });
  return found;
}

// The scan's open rim, in cells of the zone about it: a place is measured against the sides whose
// zone reaches its cell, which are all those that can lie within the zone of it.
class RimZone {
 public:
  RimZone(const CFlatMesh& scan, std::span<const int> rim, double zone)
      : m_scan(scan), m_zone(zone) {
    const auto& edges = scan.polygonEdges();
    for (const int edge : rim) {
      Box3d box(Point3d(scan.getVertex(edges[edge].from)), Point3d(scan.getVertex(edges[edge].to)));
      box.widen(zone);
      const auto low = cellOf(box.min), high = cellOf(box.max);
      for (std::int64_t x = low[0]; x <= high[0]; ++x) {
        for (std::int64_t y = low[1]; y <= high[1]; ++y) {
          for (std::int64_t z = low[2]; z <= high[2]; ++z)
            m_cells[keyOf({x, y, z})].push_back(edge);
        }
      }
    }
  }

  bool contains(const Point3d& at) const {
    const auto found = m_cells.find(keyOf(cellOf(at)));
    if (found == m_cells.end()) return false;
    const auto& edges = m_scan.polygonEdges();
    return std::ranges::any_of(found->second, [&](int edge) {
      return distanceToSegment(at, Point3d(m_scan.getVertex(edges[edge].from)),
                               Point3d(m_scan.getVertex(edges[edge].to))) < m_zone;
    });
  }

 private:
  std::array<std::int64_t, 3> cellOf(const Point3d& at) const {
    const double size = std::max(m_zone, 0.05);
    return {static_cast<std::int64_t>(std::floor(at[0] / size)),
            static_cast<std::int64_t>(std::floor(at[1] / size)),
            static_cast<std::int64_t>(std::floor(at[2] / size))};
  }
  static std::uint64_t keyOf(const std::array<std::int64_t, 3>& cell) {
    std::uint64_t key = 0;
    for (const std::int64_t k : cell)
      key = key * 0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(k);
    return key;
  }

  const CFlatMesh& m_scan;
  double m_zone;
  std::unordered_map<std::uint64_t, std::vector<int>> m_cells;
};

// A fin holds at most this many facets; a patch of more is the scan's own surface.
constexpr int kFinFacets = 50;

// Tells of each facet of a scan whether it lies on a fin, walking each patch of facets joined
// across edges of two facets once.
class FinFinder {
 public:
  explicit FinFinder(const CFlatMesh& scan) : m_scan(scan), m_fin(scan.getNumberOfPolygons(), -1) {}

  bool onAFin(int polygon) {
    if (m_fin[polygon] < 0) walk(polygon);
    return m_fin[polygon] == 1;
  }
  /// Whether a walk so far found the facet on a fin.
  bool foundOnAFin(int polygon) const { return m_fin[polygon] == 1; }

 private:
  // A walk that reaches more facets than a fin holds, or a facet known to lie on none, stops
  // there: all that it reached lie on the same patch.
  void walk(int seed) {
    const auto& edges = m_scan.polygonEdges();
    std::vector<int> patch{seed};
    bool atTheSurface = false, standsOut = false, large = false;
    for (std::size_t next = 0; next < patch.size() && !large; ++next) {
      m_scan.forEachSide(patch[next], [&](int from, int to) {
        if (large) return;
        const int first = m_scan.findEdgeUnordered(from, to);
        const int count = edges[first].sideCount;
        atTheSurface = atTheSurface || count > 2;
        standsOut = standsOut || count <= 2;
        if (count != 2) return;
        for (int k = first; k < first + 2; ++k) {
          const int other = edges[k].polygon;
          if (m_fin[other] == 0 || std::ssize(patch) > kFinFacets) {
            large = true;
          } else if (std::ranges::find(patch, other) == patch.end()) {
            patch.push_back(other);
          }
        }
      });
    }
    const signed char fin = !large && atTheSurface && standsOut;
    for (const int polygon : patch) m_fin[polygon] = fin;
  }

  const CFlatMesh& m_scan;
  std::vector<signed char> m_fin;  ///< -1 where not walked yet.
};

// The scan's open rim, where it ends: its open sides but those of its fins, which end no surface.
// Taken for the rim, a fin left the template through it unmeasured and uncut.
std::vector<int> openRim(const CFlatMesh& scan) {
  const auto& edges = scan.polygonEdges();
  FinFinder fins(scan);
  std::vector<int> rim;
  for (const int side : scan.boundaryEdges()) {
    if (!fins.onAFin(edges[side].polygon)) rim.push_back(side);
  }
  return rim;
}

// Which of the places lie away from the zone about the scan's open rim. Laying out the rim in
// cells pays only where many places are measured against a long rim.
std::vector<char> awayFromTheRim(std::span<const Point3d> places, const CFlatMesh& scan,
                                 double zone) {
  std::vector<char> away(places.size(), 1);
  if (scan.boundaryEdges().empty() || places.empty()) return away;
  const std::vector<int> rim = openRim(scan);
  if (rim.empty()) return away;
  if (places.size() * rim.size() > 1'000'000) {
    const RimZone cells(scan, rim, zone);
    for (std::size_t k = 0; k < places.size(); ++k) away[k] = !cells.contains(places[k]);
    return away;
  }
  const auto& edges = scan.polygonEdges();
  for (std::size_t k = 0; k < places.size(); ++k) {
    away[k] = std::ranges::none_of(rim, [&](int edge) {
      return distanceToSegment(places[k], Point3d(scan.getVertex(edges[edge].from)),
                               Point3d(scan.getVertex(edges[edge].to))) < zone;
    });
  }
  return away;
}

// The vertices, and points over each facet whose nearest corner lies within the facet's size of
// `nearer`, since only those can dip below it; corners are measured up to `nearer + kLooked`.
constexpr double kLooked = 0.5;

CFlatMesh samplePlaces(const CFlatMesh& guide, const CFlatMesh& scan,
                       const std::vector<double>& atCorners, double nearer, double spacing) {
  const Mesh::PolygonTree& tree = scan.polygonTree();
  std::vector<std::vector<Point3f>> inside(guide.getNumberOfPolygons());
  parallelFor(guide.getNumberOfPolygons(), [&](int polygon) {
    const auto corners = guide.getPolygonVertices(polygon);
    for (std::size_t k = 1; k + 1 < corners.size(); ++k) {
      const std::array<int, 3> ids{corners[0], corners[k], corners[k + 1]};
      std::array<Vec3d, 3> p;
      double longest = 0, least = 1e9;
      for (int i = 0; i < 3; ++i) {
        p[i] = Vec3d(Point3d(guide.getVertex(ids[i])));
        least = std::min(least, atCorners[ids[i]]);
      }
      for (int i = 0; i < 3; ++i) longest = std::max(longest, (p[i] - p[(i + 1) % 3]).length());
      if (least > nearer + longest && (least < nearer + kLooked || longest <= kLooked)) continue;
      // A large facet beyond the reach of its corners' search: the scan may not come near it.
      Box3f box;
      for (const int id : ids) box.include(guide.getVertex(id));
      if (!comesWithin(tree, box, nearer)) continue;
      const int steps = std::clamp(static_cast<int>(std::ceil(longest / spacing)), 1, 64);
      for (int i = 0; i <= steps; ++i) {
        for (int j = 0; i + j <= steps; ++j) {
          const int l = steps - i - j;
          if (i == steps || j == steps || l == steps) continue;
          inside[polygon].push_back(Point3f((i * p[0] + j * p[1] + l * p[2]) / double(steps)));
        }
      }
    }
  });
  CFlatMesh places;
  for (const Point3f& v : guide.vertices()) places.addVertex(v);
  for (const auto& points : inside) {
    for (const Point3f& point : points) places.addVertex(point);
  }
  return places;
}

}  // namespace

std::vector<ScanApproach> placesNearerThan(const CFlatMesh& guide, const CFlatMesh& scan,
                                           double nearer, double spacing, double rimZone) {
  const std::vector<double> atCorners = vertexDistances(guide, scan, nearer + kLooked);
  const CFlatMesh places = samplePlaces(guide, scan, atCorners, nearer, spacing);
  std::vector<Point3d> onScan;
  const std::vector<double> distances = vertexDistances(places, scan, nearer, &onScan);
  std::vector<ScanApproach> near;
  for (int k = 0; k < places.getNumberOfVertices(); ++k) {
    if (distances[k] < nearer)
      near.push_back({Point3d(places.getVertex(k)), distances[k], onScan[k]});
  }
  std::vector<Point3d> at;
  for (const ScanApproach& place : near) at.push_back(place.at);
  const std::vector<char> away = awayFromTheRim(at, scan, rimZone);
  std::size_t kept = 0;
  for (std::size_t k = 0; k < near.size(); ++k) {
    if (away[k]) near[kept++] = near[k];
  }
  near.resize(kept);
  return near;
}

std::vector<Box3f> finFacets(const CFlatMesh& scan) {
  const auto& edges = scan.polygonEdges();
  FinFinder fins(scan);
  // Each fin meets the rest of the scan at an edge of more than two facets.
  for (int first = 0; first < edges.count(); first += std::max(edges[first].sideCount, 1)) {
    for (int k = first; k < first + edges[first].sideCount && edges[first].sideCount > 2; ++k)
      fins.onAFin(edges[k].polygon);
  }
  std::vector<Box3f> boxes;
  for (int polygon = 0; polygon < scan.getNumberOfPolygons(); ++polygon) {
    if (!fins.foundOnAFin(polygon)) continue;
    Box3f box;
    for (const int corner : scan.getPolygonVertices(polygon)) box.include(scan.getVertex(corner));
    boxes.push_back(box);
  }
  return boxes;
}

FacetDistances::FacetDistances(const CFlatMesh& scan, double within)
    : m_scan(scan), m_within(within), m_tree(nullptr) {
  if (scan.getNumberOfPolygons() > 0) m_tree = &scan.polygonTree();
}

std::vector<double> FacetDistances::of(const CFlatMesh& points, std::vector<Point3d>* nearest,
                                       std::vector<int>* polygons) const {
  std::vector<double> distances(points.getNumberOfVertices(), m_within);
  if (nearest) nearest->assign(distances.size(), Point3d());
  if (polygons) polygons->assign(distances.size(), -1);
  if (!m_tree || distances.empty()) return distances;
  parallelFor(points.getNumberOfVertices(), [&](int vertex) {
    const Point3d p(points.getVertex(vertex));
    double least = m_within * m_within;
    // The bound shrinks as nearer facets are found, and with it the part of the tree looked at.
    m_tree->forEachAccepted(
        [&](const Box3f& box) { return squaredGap(box, p) < least; },
        [&](int polygon) {
          m_scan.forEachTriangle(
              polygon, [&](const Point3f& a, const Point3f& b, const Point3f& c) {
                const Point3d q = closestOnTriangle(p, Point3d(a), Point3d(b), Point3d(c));
                const double squared = (p - q).squaredLength();
                if (squared >= least) return;
                least = squared;
                if (nearest) (*nearest)[vertex] = q;
                if (polygons) (*polygons)[vertex] = polygon;
              });
        });
    distances[vertex] = std::sqrt(least);
  });
  return distances;
}

std::vector<std::vector<NearFacet>> FacetDistances::nearFacets(const CFlatMesh& points,
                                                               double band) const {
  std::vector<std::vector<NearFacet>> near(points.getNumberOfVertices());
  if (!m_tree) return near;
  parallelFor(points.getNumberOfVertices(), [&](int vertex) {
    const Point3d p(points.getVertex(vertex));
    std::vector<NearFacet>& found = near[vertex];
    double least = m_within, reach = m_within * m_within;
    m_tree->forEachAccepted(
        [&](const Box3f& box) { return squaredGap(box, p) < reach; },
        [&](int polygon) {
          NearFacet facet{polygon, Point3d(), least + band};
          const double kept = std::min(least + band, m_within);
          m_scan.forEachTriangle(
              polygon, [&](const Point3f& a, const Point3f& b, const Point3f& c) {
                if (beyondThePlane(p, {Point3d(a), Point3d(b), Point3d(c)}, kept)) return;
                const Point3d q = closestOnTriangle(p, Point3d(a), Point3d(b), Point3d(c));
                const double distance = (p - q).length();
                if (distance >= facet.distance) return;
                facet.at = q;
                facet.distance = distance;
              });
          if (facet.distance >= std::min(least + band, m_within)) return;
          found.push_back(facet);
          if (facet.distance < least) {
            least = facet.distance;
            reach = std::min(m_within, least + band) * std::min(m_within, least + band);
          }
        });
    std::erase_if(found, [&](const NearFacet& facet) { return facet.distance > least + band; });
    std::ranges::sort(found, [](const NearFacet& a, const NearFacet& b) {
      return a.distance != b.distance ? a.distance < b.distance : a.polygon < b.polygon;
    });
  });
  return near;
}

std::vector<std::optional<double>> FacetDistances::entries(std::span<const Point3d> from,
                                                           std::span<const Point3d> to,
                                                           double after) const {
  std::vector<std::optional<double>> found(from.size());
  if (!m_tree) return found;
  parallelFor(static_cast<int>(from.size()), [&](int k) {
    const Point3d p = from[k], q = to[k];
    const double length = (q - p).length();
    if (length <= after) return;
    Box3f box;
    box.include(Point3f(p));
    box.include(Point3f(q));
    box.widen(1e-4f);
    m_tree->forEachAccepted(
        [&](const Box3f& other) { return box.intersects(other); },
        [&](int polygon) {
          m_scan.forEachTriangle(
              polygon, [&](const Point3f& a, const Point3f& b, const Point3f& c) {
                const std::array<Point3d, 3> t{Point3d(a), Point3d(b), Point3d(c)};
                const Vec3d normal = cross(t[1] - t[0], t[2] - t[0]);
                // From in front to behind: into the scan, not out of it.
                if (dot(normal, p - t[0]) <= 0 || dot(normal, q - t[0]) >= 0) return;
                const auto at = crossing(p, q, t);
                if (!at) return;
                const double along = (*at - p).length();
                if (along > after && (!found[k] || along < *found[k])) found[k] = along;
              });
        });
  });
  return found;
}

std::vector<double> vertexDistances(const CFlatMesh& mesh, const CFlatMesh& scan, double within,
                                    std::vector<Point3d>* nearest, std::vector<int>* polygons) {
  return FacetDistances(scan, within).of(mesh, nearest, polygons);
}

double nearestApproach(const CFlatMesh& guide, const CFlatMesh& scan, double within) {
  const std::vector<double> distances = vertexDistances(guide, scan, within);
  return distances.empty() ? within : *std::ranges::min_element(distances);
}

namespace {

// Where the triangle comes nearer to the scan than `found` says, if it does anywhere: `found` then
// says where.
void approachOf(const std::array<Point3f, 3>& corners, const CFlatMesh& scan,
                const Mesh::PolygonTree& tree, ScanApproach& found) {
  const std::array<Point3d, 3> facet{Point3d(corners[0]), Point3d(corners[1]), Point3d(corners[2])};
  Box3f box;
  for (const Point3f& corner : corners) box.include(corner);
  const Point3d centre = (Vec3d(facet[0]) + Vec3d(facet[1]) + Vec3d(facet[2])) / 3.0;
  double radius = 0;
  for (const Point3d& corner : facet) radius = std::max(radius, (corner - centre).length());
  const Slab own(facet);
  const auto measure = [&](const Point3f& a, const Point3f& b, const Point3f& c) {
    const std::array<Point3d, 3> near{Point3d(a), Point3d(b), Point3d(c)};
    // Either's plane keeps the triangles apart where the whole of the other lies that far to one
    // side of it, and so do balls round the two that lie apart. The facet's own plane goes first:
    // it is set once for all the triangles near it, and keeps most of them apart; the balls, which
    // keep few apart that the planes do not, go next, and the directions across their sides last,
    // before the triangles are measured.
    if (own.keepsApart(near, found.distance)) return;
    if (Slab(near).keepsApart(facet, found.distance)) return;
    const Point3d middle = (Vec3d(near[0]) + Vec3d(near[1]) + Vec3d(near[2])) / 3.0;
    double size = 0;
    for (const Point3d& corner : near) size = std::max(size, (corner - middle).length());
    if ((middle - centre).length() - size - radius >= found.distance) return;
    if (partedAcrossSides(facet, near, found.distance)) return;
    const auto [distance, at] = trianglesApart(facet, near);
    if (distance < found.distance) {
      found.distance = distance;
      found.at = at;
      found.onScan = closestOnTriangle(at, Point3d(a), Point3d(b), Point3d(c));
    }
  };
  tree.forEachAccepted(
      [&](const Box3f& other) { return squaredGap(box, other) < found.distance * found.distance; },
      [&](int other) { scan.forEachTriangle(other, measure); });
}

}  // namespace

std::vector<FacetApproach> facetsNearerThan(const CFlatMesh& guide, const CFlatMesh& scan,
                                            double nearer, double rimZone) {
  if (scan.getNumberOfPolygons() == 0 || guide.getNumberOfPolygons() == 0) return {};
  const Mesh::PolygonTree& tree = scan.polygonTree();
  std::vector<ScanApproach> nearest(guide.getNumberOfPolygons(), {Point3d(), nearer, Point3d()});
  parallelFor(
      guide.getNumberOfPolygons(),
      [&](int polygon) {
        const auto corners = guide.getPolygonVertices(polygon);
        for (std::size_t k = 1; k + 1 < corners.size(); ++k) {
          approachOf({guide.getVertex(corners[0]), guide.getVertex(corners[k]),
                      guide.getVertex(corners[k + 1])},
                     scan, tree, nearest[polygon]);
        }
      },
      64);
  std::vector<FacetApproach> near;
  for (int polygon = 0; polygon < guide.getNumberOfPolygons(); ++polygon) {
    if (nearest[polygon].distance < nearer) near.push_back({polygon, nearest[polygon]});
  }
  std::vector<Point3d> at;
  for (const FacetApproach& facet : near) at.push_back(facet.place.at);
  const std::vector<char> away = awayFromTheRim(at, scan, rimZone);
  std::size_t kept = 0;
  for (std::size_t k = 0; k < near.size(); ++k) {
    if (away[k]) near[kept++] = near[k];
  }
  near.resize(kept);
  return near;
}

double nearestOfTriangles(std::span<const std::array<Point3f, 3>> triangles, const CFlatMesh& scan,
                          double nearer, double rimZone) {
  if (scan.getNumberOfPolygons() == 0) return nearer;
  const Mesh::PolygonTree& tree = scan.polygonTree();
  std::vector<Point3d> at;
  std::vector<double> distances;
  for (const std::array<Point3f, 3>& triangle : triangles) {
    ScanApproach found{Point3d(), nearer, Point3d()};
    approachOf(triangle, scan, tree, found);
    if (found.distance >= nearer) continue;
    at.push_back(found.at);
    distances.push_back(found.distance);
  }
  double least = nearer;
  if (at.empty()) return least;
  const std::vector<char> away = awayFromTheRim(at, scan, rimZone);
  for (std::size_t k = 0; k < at.size(); ++k) {
    if (away[k]) least = std::min(least, distances[k]);
  }
  return least;
}
