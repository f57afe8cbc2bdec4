#include "kernel/mesh/geometry/solid_faults.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <numeric>
#include <span>
#include <tuple>

#include "kernel/base/disjoint_sets.h"
#include "kernel/base/parallel.h"
#include "kernel/mesh/base_mesh.h"
#include "kernel/mesh/geometry/exact_predicates.h"
#include "kernel/mesh/geometry/poly_triangulator.h"
#include "kernel/mesh/search/polygon_tree.h"

namespace Mesh {
namespace {

struct Triangle {
  std::array<int, 3> corners;  ///< Welded vertices.
  int polygon;
};

// Blocks of a sort of a mesh's vertices: those of a template are sorted on all cores.
constexpr int kSortGrain = 4096;

// One number for each place: vertices at the same coordinates share it, as in a file.
std::vector<int> placesOf(const CBaseMesh& mesh) {
  const int count = mesh.getNumberOfVertices();
  std::vector<int> order(count);
  std::iota(order.begin(), order.end(), 0);
  const auto key = [&mesh](int vertex) {
    const Point3f& p = mesh.getVertex(vertex);
    return std::array{p[0], p[1], p[2]};
  };
  // By their coordinates, and at one place by number: any order of sorting gives the same places.
  parallelSort(
      order, [&](int a, int b) { return std::pair(key(a), a) < std::pair(key(b), b); }, kSortGrain);
  std::vector<int> place(count);
  for (int k = 0; k < count; ++k) {
    place[order[k]] = k > 0 && key(order[k]) == key(order[k - 1]) ? place[order[k - 1]] : order[k];
  }
  return place;
}

std::vector<Triangle> trianglesOf(const CBaseMesh& mesh, const std::vector<int>& place) {
  std::vector<Triangle> triangles;
  triangles.reserve(mesh.getNumberOfPolygons());
  for (int polygon = 0; polygon < mesh.getNumberOfPolygons(); ++polygon) {
    CPolyTriangulator triangulator(mesh.getPolygonVertices(polygon));
    for (std::array<int, 3> at; triangulator.nextTriangle(at);) {
      triangles.push_back({{place[at[0]], place[at[1]], place[at[2]]}, polygon});
    }
  }
  return triangles;
}

struct Side {
  std::uint64_t key;
  int triangle;
  int corner;  ///< Where the side starts in its triangle.
  bool rising;
};

std::uint64_t keyOf(int a, int b) {
  return (std::uint64_t(std::uint32_t(std::min(a, b))) << 32) | std::uint32_t(std::max(a, b));
}

// Counted at `counter`, from any thread where `shared`.
int countIn(std::vector<int>& counters, int counter, bool shared) {
  if (!shared) return counters[counter]++;
  return std::atomic_ref<int>(counters[counter]).fetch_add(1, std::memory_order_relaxed);
}

// By their ends, and for one side by triangle and corner: a count of the sides at each lower end,
// then the few at each sorted. On all cores, where the sides of a group come in any order.
std::vector<Side> sortedSides(const std::vector<Triangle>& triangles, int places) {
  const bool shared = parallelCoresHere() > 1;
  const int count = static_cast<int>(triangles.size());
  std::vector<int> start(places + 1, 0);
  parallelFor(count, [&](int t) {
    const auto& c = triangles[t].corners;
    for (int k = 0; k < 3; ++k) {
      if (c[k] != c[(k + 1) % 3]) countIn(start, std::min(c[k], c[(k + 1) % 3]) + 1, shared);
    }
  });
  std::partial_sum(start.begin(), start.end(), start.begin());
  std::vector<Side> sides(start.back());
  std::vector<int> next(start.begin(), start.end() - 1);
  parallelFor(count, [&](int t) {
    const auto& c = triangles[t].corners;
    for (int k = 0; k < 3; ++k) {
      const int from = c[k], to = c[(k + 1) % 3];
      if (from != to)
        sides[countIn(next, std::min(from, to), shared)] = {keyOf(from, to), t, k, from < to};
    }
  });
  parallelFor(places, [&](int place) {
    const auto first = sides.begin() + start[place], end = sides.begin() + start[place + 1];
    const auto before = [](const Side& a, const Side& b) {
      return std::tie(a.key, a.triangle, a.corner) < std::tie(b.key, b.triangle, b.corner);
    };
    for (auto k = first + 1; k < end; ++k) {
      const Side side = *k;
      auto j = k;
      for (; j > first && before(side, *(j - 1)); --j) *j = *(j - 1);
      *j = side;
    }
  });
  return sides;
}

class Census {
 public:
  /// Fewer changed polygons than one in this many.
  static constexpr std::size_t kFewChanged = 16;

  Census(const CBaseMesh& mesh) : m_mesh(mesh), m_place(placesOf(mesh)) {
    m_triangles = trianglesOf(mesh, m_place);
    m_faults.triangles = static_cast<int>(m_triangles.size());
  }

  SolidFaults run(const SolidFaults* before = nullptr, std::span<const int> changed = {},
                  std::span<const int> remap = {}) {
    findDegenerate();
    // The sides are counted on one core while the others look for crossings: neither needs the
    // other. Where few polygons changed, their crossings are soon found, and the sides are counted
    // on all cores first.
    const auto sides = [this] { countSides(); };
    if (before && changed.size() * kFewChanged < m_triangles.size()) {
      countSides();
      findIntersectionsAfter(*before, changed, remap, [] {});
    } else if (before) {
      findIntersectionsAfter(*before, changed, remap, sides);
    } else {
      findIntersections(sides);
    }
    std::ranges::sort(m_faults.crossings);
    m_faults.intersectingPairs = static_cast<int>(m_faults.crossings.size());
    for (const auto& [a, b] : m_faults.crossings) {
      m_faults.faultyPolygons.push_back(a);
      m_faults.faultyPolygons.push_back(b);
    }
    std::ranges::sort(m_faults.faultyPolygons);
    m_faults.faultyPolygons.erase(std::ranges::unique(m_faults.faultyPolygons).begin(),
                                  m_faults.faultyPolygons.end());
    return std::move(m_faults);
  }

  std::vector<std::vector<int>> parts() {
    DisjointSets triangleSets(m_triangles.size());
    const std::vector<Side> sides = sortedSides(m_triangles, m_mesh.getNumberOfVertices());
    for (std::size_t k = 1; k < sides.size(); ++k) {
      if (sides[k].key == sides[k - 1].key) {
        triangleSets.unite(sides[k].triangle, sides[k - 1].triangle);
      }
    }
    std::vector<int> partOfRoot(m_triangles.size(), -1);
    std::vector<std::vector<int>> parts;
    // The triangles come in the order of their polygons, and so each part's polygons do.
    for (int t = 0; t < std::ssize(m_triangles); ++t) {
      int& part = partOfRoot[triangleSets.root(t)];
      if (part < 0) {
        part = static_cast<int>(parts.size());
        parts.emplace_back();
      }
      const int polygon = m_triangles[t].polygon;
      if (parts[part].empty() || parts[part].back() != polygon) parts[part].push_back(polygon);
    }
    return parts;
  }

 private:
  Point3d at(int vertex) const { return Point3d(m_mesh.getVertex(vertex)); }
  std::array<Point3d, 3> cornersOf(const Triangle& t) const {
    return {at(t.corners[0]), at(t.corners[1]), at(t.corners[2])};
  }

  void findDegenerate() {
    const int count = static_cast<int>(m_triangles.size());
    m_degenerate.assign(count, 0);
    parallelFor(count, [&](int t) {
      const auto& c = m_triangles[t].corners;
      const bool repeated = c[0] == c[1] || c[1] == c[2] || c[2] == c[0];
      m_degenerate[t] = repeated || areCollinear(at(c[0]), at(c[1]), at(c[2]));
    });
    for (int t = 0; t < count; ++t) {
      if (!m_degenerate[t]) continue;
      ++m_faults.degenerateFacets;
      m_faults.faultyPolygons.push_back(m_triangles[t].polygon);
    }
  }

  // Sides, parts, and the fans of triangles around each vertex: a vertex is pinched where its
  // triangles make more than one fan joined through the sides that meet there. On all cores: the
  // counts and the sets do not depend on the order in which the sides are met. On one thread, as
  // beside a search for crossings, they need no atomics.
  void countSides() {
    if (parallelCoresHere() > 1) {
      countSidesWith<ConcurrentSets>(true);
    } else {
      countSidesWith<DisjointSets>(false);
    }
  }

  template <class Sets>
  void countSidesWith(bool shared) {
    const std::vector<Side> sides = sortedSides(m_triangles, m_mesh.getNumberOfVertices());
    const int triangles = static_cast<int>(m_triangles.size());
    Sets triangleSets(triangles);
    Sets cornerSets(3 * m_triangles.size());
    constexpr int kGrain = 8192;
    const int sideCount = static_cast<int>(sides.size());
    struct Counts {
      int open = 0, overfull = 0, misoriented = 0;
    };
    std::vector<Counts> counts(sideCount / kGrain + 1);
    // A block takes the groups of sides that begin in it.
    parallelForBlocks(sideCount, kGrain, [&](int begin, int end) {
      Counts& counted = counts[begin / kGrain];
      int first = begin;
      while (first < end && first > 0 && sides[first].key == sides[first - 1].key) ++first;
      while (first < end) {
        int last = first + 1;
        while (last < sideCount && sides[last].key == sides[first].key) ++last;
        const int count = last - first;
        if (count == 1) ++counted.open;
        if (count > 2) ++counted.overfull;
        if (count == 2) {
          const Side& a = sides[first];
          const Side& b = sides[first + 1];
          if (a.rising == b.rising) ++counted.misoriented;
          // The corners of the two triangles at each end of the side belong to one fan.
          const auto cornerAt = [this](const Side& side, int vertex) {
            const auto& c = m_triangles[side.triangle].corners;
            const int k = static_cast<int>(std::ranges::find(c, vertex) - c.begin());
            return 3 * side.triangle + k;
          };
          const int low = static_cast<int>(a.key >> 32);
          const int high = static_cast<int>(a.key & 0xffffffffu);
          for (const int vertex : {low, high})
            cornerSets.unite(cornerAt(a, vertex), cornerAt(b, vertex));
        }
        for (int k = first + 1; k < last; ++k) {
          triangleSets.unite(sides[k].triangle, sides[first].triangle);
        }
        first = last;
      }
    });
    for (const Counts& counted : counts) {
      m_faults.openEdges += counted.open;
      m_faults.overfullEdges += counted.overfull;
      m_faults.misorientedEdges += counted.misoriented;
    }
    const std::vector<int> roots =
        offsetsOfBlocks(triangles, kGrain, [&](int t) { return triangleSets.root(t) == t; });
    m_faults.parts += roots.back();

    // The fans' roots at each vertex: a vertex that meets two is pinched.
    const int places = m_mesh.getNumberOfVertices();
    std::vector<int> fanAt(places, -1);
    std::vector<char> pinched(places, 0);
    parallelFor(triangles, [&](int t) {
      for (int k = 0; k < 3; ++k) {
        const int place = m_triangles[t].corners[k];
        int fan = -1;
        const int root = cornerSets.root(3 * t + k);
        if (!shared) {
          if (fanAt[place] < 0) {
            fanAt[place] = root;
          } else if (fanAt[place] != root) {
            pinched[place] = 1;
          }
        } else if (!std::atomic_ref<int>(fanAt[place]).compare_exchange_strong(fan, root) &&
                   fan != root) {
          std::atomic_ref<char>(pinched[place]).store(1, std::memory_order_relaxed);
        }
      }
    });
    for (int place = 0; place < places; ++place) {
      if (!pinched[place]) continue;
      ++m_faults.pinchedVertices;
      m_faults.pinches.push_back(at(place));
    }
  }

  // Whether two triangles meet elsewhere than in the corners and the side that they share.
  bool meet(const Triangle& first, const Triangle& second) const {
    // For each corner of the first, where in the second, or -1.
    std::array<int, 3> sharedIn;
    int shared = 0, at = -1;
    for (int k = 0; k < 3; ++k) {
      const int corner = first.corners[k];
      const auto& in = second.corners;
      sharedIn[k] = corner == in[0] ? 0 : corner == in[1] ? 1 : corner == in[2] ? 2 : -1;
      shared += sharedIn[k] >= 0;
      at = sharedIn[k] >= 0 ? k : at;
    }
    if (shared == 1 && farSidesMiss(first, at, second, sharedIn[at])) return false;
    return trianglesMeetBeyond(cornersOf(first), cornersOf(second), sharedIn);
  }

  // Two triangles that share one corner meet beyond it only where the side across from it in one
  // of them reaches the other: most pairs about a vertex lie so that the box of neither side meets
  // the other triangle's box, which their float corners tell exactly.
  bool farSidesMiss(const Triangle& first, int at, const Triangle& second, int atSecond) const {
    const auto box = [this](const Triangle& t) {
      Box3f box;
      for (const int corner : t.corners) box.include(m_mesh.getVertex(corner));
      return box;
    };
    const auto sideBox = [this](const Triangle& t, int across) {
      Box3f box;
      box.include(m_mesh.getVertex(t.corners[(across + 1) % 3]));
      box.include(m_mesh.getVertex(t.corners[(across + 2) % 3]));
      return box;
    };
    return !sideBox(first, at).intersects(box(second)) &&
           !sideBox(second, atSecond).intersects(box(first));
  }

  std::vector<Box3f> boxesOf(std::span<const int> triangles) const {
    std::vector<Box3f> boxes(triangles.size());
    for (std::size_t k = 0; k < triangles.size(); ++k) {
      for (const int corner : m_triangles[triangles[k]].corners) {
        boxes[k].include(m_mesh.getVertex(corner));
      }
    }
    return boxes;
  }

  void record(int t, int other) {
    const int a = m_triangles[t].polygon, b = m_triangles[other].polygon;
    m_faults.crossings.push_back({std::min(a, b), std::max(a, b)});
  }

  // Every triangle against those of `candidates` whose boxes meet its own; `counts(t, other)` tells
  // which pairs are looked at. `beside` runs on one of the cores meanwhile.
  template <class Counts>
  void findCrossings(std::span<const int> candidates, Counts counts,
                     const std::function<void()>& beside) {
    const PolygonTree tree(boxesOf(candidates));
    const int count = static_cast<int>(m_triangles.size());
    constexpr int kGrain = 2048;
    std::vector<std::vector<std::array<int, 2>>> found((count + kGrain - 1) / kGrain);
    parallelForBlocksBeside(beside, count, kGrain, [&](int begin, int end) {
      auto& pairs = found[begin / kGrain];
      for (int t = begin; t < end; ++t) {
        if (m_degenerate[t]) continue;
        Box3f box;
        for (const int corner : m_triangles[t].corners) box.include(m_mesh.getVertex(corner));
        tree.forEachAccepted([&box](const Box3f& other) { return box.intersects(other); },
                             [&](int index) {
                               const int other = candidates[index];
                               if (!counts(t, other) || m_degenerate[other]) return;
                               if (meet(m_triangles[t], m_triangles[other]))
                                 pairs.push_back({t, other});
                             });
      }
    });
    for (const auto& pairs : found) {
      for (const auto& [t, other] : pairs) record(t, other);
    }
  }

  void findIntersections(const std::function<void()>& beside) {
    std::vector<int> all(m_triangles.size());
    std::iota(all.begin(), all.end(), 0);
    const PolygonTree tree(boxesOf(all));
    constexpr int kGrain = 512;
    const int leaves = tree.leafCount();
    std::vector<std::vector<std::array<int, 2>>> found((leaves + kGrain - 1) / kGrain);
    parallelForBlocksBeside(beside, leaves, kGrain, [&](int begin, int end) {
      auto& pairs = found[begin / kGrain];
      for (int leaf = begin; leaf < end; ++leaf) {
        tree.forEachMeetingPair(leaf, [&](int t, int other) {
          if (m_degenerate[t] || m_degenerate[other]) return;
          if (meet(m_triangles[t], m_triangles[other])) pairs.push_back({t, other});
        });
      }
    });
    for (const auto& pairs : found) {
      for (const auto& [t, other] : pairs) record(t, other);
    }
  }

  // The pairs of unchanged polygons cross as they did; the changed ones are looked at anew.
  void findIntersectionsAfter(const SolidFaults& before, std::span<const int> changed,
                              std::span<const int> remap, const std::function<void()>& beside) {
    std::vector<char> isChanged(m_mesh.getNumberOfPolygons(), 0);
    for (const int polygon : changed) isChanged[polygon] = 1;
    const auto mapped = [&](int polygon) {
      if (remap.empty()) return polygon;
      return polygon < std::ssize(remap) ? remap[polygon] : -1;
    };
    for (const auto& pair : before.crossings) {
      const int a = mapped(pair[0]), b = mapped(pair[1]);
      if (a < 0 || b < 0 || isChanged[a] || isChanged[b]) continue;
      m_faults.crossings.push_back({std::min(a, b), std::max(a, b)});
    }
    std::vector<int> moved;
    for (int t = 0; t < std::ssize(m_triangles); ++t) {
      if (isChanged[m_triangles[t].polygon]) moved.push_back(t);
    }
    if (moved.empty()) {
      beside();
      return;
    }
    // A pair of two changed triangles is met from both; it counts from the first.
    findCrossings(
        moved,
        [&](int t, int other) {
          return other != t && (!isChanged[m_triangles[t].polygon] || other > t);
        },
        beside);
  }

  const CBaseMesh& m_mesh;
  std::vector<int> m_place;
  std::vector<Triangle> m_triangles;
  std::vector<char> m_degenerate;
  SolidFaults m_faults;
};

}  // namespace

SolidFaults findSolidFaults(const CBaseMesh& mesh) { return Census(mesh).run(); }

SolidFaults findSolidFaultsAfter(const CBaseMesh& mesh, const SolidFaults& before,
                                 std::span<const int> changed, std::span<const int> remap) {
  return Census(mesh).run(&before, changed, remap);
}

std::vector<std::vector<int>> partsBySharedSides(const CBaseMesh& mesh) {
  return Census(mesh).parts();
}

}  // namespace Mesh
