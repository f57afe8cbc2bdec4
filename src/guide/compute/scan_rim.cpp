#include "guide/compute/scan_rim.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "kernel/mesh/flat_mesh.h"

namespace {

// The distance of the point to the segment ab.
double distanceToSegment(const Point3d& p, const Point3d& a, const Point3d& b) {
  const Vec3d ab = b - a;
  const double squared = ab.squaredLength();
  const double t = squared > 0 ? std::clamp(dot(p - a, ab) / squared, 0.0, 1.0) : 0.0;
  return (p - (a + t * ab)).length();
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

}  // namespace

// Laying out the rim in cells pays only where many places are measured against a long rim.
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
