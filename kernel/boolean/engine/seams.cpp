#include "kernel/boolean/engine/seams.h"

#include <algorithm>
#include <span>
#include <vector>

#include "kernel/base/parallel.h"

namespace csg {
namespace {

constexpr Triangle kRemoved{-1, -1, -1};
constexpr int kMostRounds = 32;

// The edge of a triangle that lies opposite one of its corners, in the triangle's direction.
Edge oppositeEdge(const Triangle& triangle, int corner) {
  const auto k = std::ranges::find(triangle, corner) - triangle.begin();
  return {triangle[(k + 1) % 3], triangle[(k + 2) % 3]};
}

// The triangles at each of some points, all in one list: each point's have room for as many again
// as it had at first, and move to the end of the list when they outgrow that. A list for each
// point would take an allocation of its own, and its freeing, for every point near a seam.
class Stars {
 public:
  explicit Stars(std::span<const int> sizes) : m_places(sizes.size()) {
    int first = 0;
    for (std::size_t star = 0; star < sizes.size(); ++star) {
      m_places[star] = {first, 0, 2 * sizes[star]};
      first += m_places[star].room;
    }
    m_triangles.resize(first);
  }

  /// Valid until a triangle is added.
  std::span<const int> operator[](int star) const {
    const Place& place = m_places[star];
    return std::span(m_triangles).subspan(place.first, place.size);
  }

  void add(int star, int triangle) {
    Place& place = m_places[star];
    if (place.size == place.room) {
      const int first = static_cast<int>(m_triangles.size());
      place.room = 2 * place.room + 1;
      m_triangles.resize(first + place.room);
      std::copy_n(m_triangles.begin() + place.first, place.size, m_triangles.begin() + first);
      place.first = first;
    }
    m_triangles[place.first + place.size++] = triangle;
  }

  void erase(int star, int triangle) {
    Place& place = m_places[star];
    const auto begin = m_triangles.begin() + place.first;
    place.size = static_cast<int>(std::remove(begin, begin + place.size, triangle) - begin);
  }

 private:
  struct Place {
    int first;
    int size;
    int room;
  };

  std::vector<Place> m_places;
  std::vector<int> m_triangles;
};

class SeamTidier {
 public:
  // Few triangles lie at a seam: they are sought on all cores.
  SeamTidier(TriangleMesh& mesh, int firstSeamPoint, double tolerance)
      : m_mesh(mesh),
        m_tolerance(tolerance),
        m_starOf(mesh.points.size()),
        m_firstAdded(static_cast<int>(mesh.triangles.size())) {
    parallelFill(m_starOf, -1);
    m_suspects = trianglesWhere(
        [&](const Triangle& triangle) { return std::ranges::max(triangle) >= firstSeamPoint; });
    for (const int index : m_suspects) {
      for (const int corner : mesh.triangles[index]) {
        if (!hasStar(corner)) m_starOf[corner] = m_starCount++;
      }
    }
    m_entered = trianglesWhere([this](const Triangle& triangle) {
      return std::ranges::any_of(triangle, [this](int corner) { return hasStar(corner); });
    });
  }

  // A triangle that cannot be mended yet may be once its neighbours are. Mending only removes
  // triangles at the stars and adds others, so those that need none at first are passed over from
  // the start. The mending runs on one thread while the others note the points of the triangles
  // that it cannot reach. Returns which points the triangles that are left use; `keep` then
  // drops the others.
  std::vector<char> run() {
    std::vector<char> flat(m_suspects.size());
    parallelFor(static_cast<int>(m_suspects.size()), [&](int rank) {
      flat[rank] = height(longestEdgeFirst(m_mesh.triangles[m_suspects[rank]])) < m_tolerance;
    });
    std::vector<int> suspects;
    for (std::size_t rank = 0; rank < flat.size(); ++rank) {
      if (flat[rank]) suspects.push_back(m_suspects[rank]);
    }
    m_suspects = std::move(suspects);
    std::vector<char> used(m_mesh.points.size());
    const auto markUnreached = [&](int begin, int end) {
      auto entered = std::ranges::lower_bound(m_entered, begin);
      for (int index = begin; index < end; ++index) {
        if (entered != m_entered.end() && *entered == index) {
          ++entered;
        } else {
          markCorners(used, m_mesh.triangles[index]);
        }
      }
    };
    parallelForBlocksBeside([this] { mend(); }, m_firstAdded, kGrain, markUnreached);
    for (const int index : m_entered) {
      if (m_mesh.triangles[index] != kRemoved) markCorners(used, m_mesh.triangles[index]);
    }
    for (const Triangle& triangle : m_added) {
      if (triangle != kRemoved) markCorners(used, triangle);
    }
    return used;
  }

  // The triangles that are left, in the order of the others and the added ones last, with their
  // corners numbered anew. Only triangles at the stars can have gone.
  void keep(const UnsetVector<int>& renumbered) {
    const UnsetVector<Triangle>& all = m_mesh.triangles;
    const int count = static_cast<int>(all.size());
    std::vector<int> before(count / kGrain + 2);
    for (const int index : m_entered) before[index / kGrain + 1] -= all[index] == kRemoved;
    for (int block = 0; block + 1 < std::ssize(before); ++block) {
      before[block + 1] += before[block] + std::min(kGrain, count - block * kGrain);
    }
    const auto isKept = [](const Triangle& triangle) { return triangle != kRemoved; };
    const auto renumber = [&](const Triangle& triangle) {
      return Triangle{renumbered[triangle[0]], renumbered[triangle[1]], renumbered[triangle[2]]};
    };
    UnsetVector<Triangle> kept(before.back() + std::ranges::count_if(m_added, isKept));
    parallelForBlocks(count, kGrain, [&](int begin, int end) {
      auto next = kept.begin() + before[begin / kGrain];
      for (int index = begin; index < end; ++index) {
        if (isKept(all[index])) *next++ = renumber(all[index]);
      }
    });
    auto next = kept.begin() + before.back();
    for (const Triangle& triangle : m_added) {
      if (isKept(triangle)) *next++ = renumber(triangle);
    }
    m_mesh.triangles = std::move(kept);
  }

 private:
  static constexpr int kGrain = 16384;

  template <class Test>
  std::vector<int> trianglesWhere(Test test) const {
    std::vector<std::vector<int>> blocks(m_mesh.triangles.size() / kGrain + 1);
    parallelForBlocks(static_cast<int>(m_mesh.triangles.size()), kGrain, [&](int begin, int end) {
      std::vector<int> block;  // Moved in once: the blocks' own lists share cache lines.
      for (int index = begin; index < end; ++index) {
        if (test(m_mesh.triangles[index])) block.push_back(index);
      }
      blocks[begin / kGrain] = std::move(block);
    });
    return concatenate(blocks);
  }

  // The triangles at the stars are entered in their order, in one list: threads that share the
  // allocator's arenas would wait on each other for small allocations far longer than one thread
  // takes for all.
  void mend() {
    std::vector<int> sizes(m_starCount);
    for (const int index : m_entered) {
      for (const int corner : m_mesh.triangles[index]) {
        if (hasStar(corner)) ++sizes[m_starOf[corner]];
      }
    }
    m_stars = Stars(sizes);
    for (const int index : m_entered) enter(index);
    bool changed = true;
    for (int round = 0; changed && round < kMostRounds; ++round) {
      changed = false;
      for (const int index : std::exchange(m_suspects, {})) {
        const Triangle triangle = longestEdgeFirst(at(index));
        if (triangle == kRemoved || height(triangle) >= m_tolerance) continue;
        if (collapseShortEdge(triangle) || dissolve(index, triangle)) {
          changed = true;
        } else {
          m_suspects.push_back(index);
        }
      }
    }
  }

  Triangle& at(int index) {
    return index < m_firstAdded ? m_mesh.triangles[index] : m_added[index - m_firstAdded];
  }

  bool hasStar(int point) const { return m_starOf[point] >= 0; }
  std::span<const int> star(int point) const { return m_stars[m_starOf[point]]; }

  void enter(int index) {
    for (const int corner : at(index)) {
      if (hasStar(corner)) m_stars.add(m_starOf[corner], index);
    }
  }

  void remove(int index) {
    for (const int corner : std::exchange(at(index), kRemoved)) {
      if (hasStar(corner)) m_stars.erase(m_starOf[corner], index);
    }
  }

  Triangle longestEdgeFirst(Triangle triangle) const {
    if (triangle == kRemoved) return triangle;
    std::array<double, 3> lengths;
    for (int k = 0; k < 3; ++k) lengths[k] = m_mesh.edgeLength(triangle[k], triangle[(k + 1) % 3]);
    std::ranges::rotate(triangle,
                        triangle.begin() + (std::ranges::max_element(lengths) - lengths.begin()));
    return triangle;
  }

  // The least of the triangle's heights.
  double height(const Triangle& triangle) const {
    const Triangle turned = longestEdgeFirst(triangle);
    return m_mesh.areaNormal(turned).length() /
           std::max(m_mesh.edgeLength(turned[0], turned[1]), kLengthFloor);
  }

  // The lower index survives, so the operands' own points outlast those of the cut.
  bool collapseShortEdge(const Triangle& triangle) {
    for (int k = 0; k < 3; ++k) {
      const auto [kept, lost] = undirected(triangle[k], triangle[(k + 1) % 3]);
      if (!hasStar(kept) || !hasStar(lost) || m_mesh.edgeLength(kept, lost) >= m_tolerance)
        continue;
      std::vector<Edge> fan;
      for (const int index : star(lost)) {
        const Edge edge = oppositeEdge(at(index), lost);
        if (edge.first != kept && edge.second != kept) fan.push_back(edge);
      }
      const std::span<const int> around = star(lost);
      if (replaceByFan({around.begin(), around.end()}, kept, fan)) return true;
    }
    return false;
  }

  // A flat triangle's apex lies on its long edge, and can divide the neighbour there instead.
  bool dissolve(int index, const Triangle& triangle) {
    const auto [a, b, apex] = triangle;
    if (!hasStar(a) || !hasStar(apex)) return false;
    const std::span<const int> around = star(a);
    const auto neighbour = std::ranges::find_if(
        around, [&, a = a, b = b](int other) { return oppositeEdge(at(other), a).second == b; });
    if (neighbour == around.end()) return false;
    const int far = oppositeEdge(at(*neighbour), a).first;
    if (far == apex) return false;

    const double base = m_mesh.edgeLength(a, b);
    const bool improves =
        height({b, a, far}) < m_tolerance
            ? std::max({m_mesh.edgeLength(a, far), m_mesh.edgeLength(b, far),
                        m_mesh.edgeLength(apex, far)}) < base
            : std::min(height({apex, a, far}), height({apex, far, b})) > height(triangle);
    return improves && replaceByFan({index, *neighbour}, apex, {{a, far}, {far, b}});
  }

  // Replaces triangles by those from `centre` to each edge of `fan`. One that lies back to back
  // with a present one takes that away. Changes nothing if an edge would get more than two.
  bool replaceByFan(std::vector<int> replaced, int centre, std::vector<Edge> fan) {
    std::vector<Edge> present;
    for (const int index : star(centre)) {
      if (std::ranges::find(replaced, index) != replaced.end()) continue;
      const auto [from, to] = oppositeEdge(at(index), centre);
      if (std::erase(fan, Edge{to, from}) > 0) {
        replaced.push_back(index);
      } else {
        present.emplace_back(from, to);
      }
    }
    for (const Edge& added : fan) {
      for (const Edge& edge : present) {
        if (edge.first == added.first || edge.second == added.second) return false;
      }
    }
    for (const int index : replaced) remove(index);
    for (const auto& [from, to] : fan) {
      m_suspects.push_back(m_firstAdded + static_cast<int>(m_added.size()));
      m_added.push_back({centre, from, to});
      enter(m_suspects.back());
    }
    return true;
  }

  TriangleMesh& m_mesh;
  double m_tolerance;
  UnsetVector<int> m_starOf;
  int m_firstAdded;
  int m_starCount = 0;
  Stars m_stars{{}};              // The triangles at each point near a seam.
  std::vector<int> m_entered;     ///< The triangles at the stars at first, ascending.
  std::vector<Triangle> m_added;  ///< Those that mending made, numbered from `m_firstAdded`.
  std::vector<int> m_suspects;
};

}  // namespace

void tidySeams(TriangleMesh& mesh, int firstSeamPoint, double tolerance) {
  SeamTidier tidier(mesh, firstSeamPoint, tolerance);
  const std::vector<char> used = tidier.run();
  tidier.keep(takeMarkedPoints(mesh, used, [&](int point) { return mesh.points[point]; }));
}

bool separateCoincidentPoints(TriangleMesh& mesh) {
  const double step = floatResolution(coordinateRange(mesh));
  UnsetVector<int> all(mesh.points.size());
  parallelFor(
      static_cast<int>(all.size()), [&](int point) { all[point] = point; }, kCheapGrain);
  for (int round = 0; round < kMostRounds; ++round) {
    // Readers weld within a small fraction of the resolution, not only what is equal.
    const std::vector<Edge> pairs = findCoincidentPoints(mesh.points, all, step / 8);
    if (pairs.empty()) return true;

    // Towards its neighbours a point moves away from the surface that it touches. Only the few
    // points that move need their pulls: their terms are found on all cores, and summed in the
    // order of the triangles.
    constexpr int kGrain = 16384;
    std::vector<char> moves(mesh.points.size());
    for (const auto& [point, earlier] : pairs) moves[point] = 1;
    std::vector<std::vector<std::pair<int, Vec3d>>> terms(mesh.triangles.size() / kGrain + 1);
    parallelForBlocks(static_cast<int>(mesh.triangles.size()), kGrain, [&](int begin, int end) {
      for (int index = begin; index < end; ++index) {
        const Triangle& triangle = mesh.triangles[index];
        for (const int corner : triangle) {
          if (!moves[corner]) continue;
          const Point3d point(mesh.points[corner]);
          const auto [from, to] = oppositeEdge(triangle, corner);
          terms[begin / kGrain].emplace_back(
              corner, (Point3d(mesh.points[from]) - point) + (Point3d(mesh.points[to]) - point));
        }
      }
    });
    std::vector<Vec3d> pulls(pairs.size());  // In the order of the pairs, which is the points'.
    for (const auto& block : terms) {
      for (const auto& [corner, term] : block) {
        pulls[std::ranges::lower_bound(pairs, corner, {}, &Edge::first) - pairs.begin()] += term;
      }
    }
    for (std::size_t rank = 0; rank < pairs.size(); ++rank) {
      const int point = pairs[rank].first;
      const Vec3d pull = pulls[rank].length() > step ? pulls[rank] : Vec3d(1, 0, 0);
      mesh.points[point] = Point3f(Point3d(mesh.points[point]) + step * pull.normalized());
    }
  }
  return false;
}

}  // namespace csg
