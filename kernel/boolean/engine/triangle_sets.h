#pragma once

#include <array>
#include <span>
#include <vector>

#include "kernel/base/parallel.h"
#include "kernel/boolean/engine/triangle_mesh.h"

namespace csg {

/// Disjoint sets of triangles whose root is their lowest member, as in `LinkedLevels`, so that
/// they are numbered alike however their links were made. Links within a block of triangles are
/// made on all cores, the few between blocks afterwards. The blocks are cut finer where there are
/// fewer triangles than several blocks a core (`itemsPerBlock`): where they end changes nothing.
class TriangleSets {
 public:
  static constexpr int kBlock = 65536;

  explicit TriangleSets(std::size_t count);

  /// Calls `visit(triangle, link)` for each triangle, where `link(earlier)` joins it to an earlier
  /// one. The links within blocks are made on all cores; those between them wait for
  /// `linkAcross`.
  template <class Visit>
  void linkEarlier(Visit visit) {
    const auto linkBlock = [&](int begin, int end) {
      std::vector<Edge> across;  // Moved in once: the blocks' own lists share cache lines.
      // The triangles of a block that link to one earlier triangle mostly come close together. The
      // block's last one that did is kept, and the next one links to it instead, within the block:
      // the sets are the same, and the links left for one thread are fewer.
      std::array<Edge, kRecentAcross> recent;
      recent.fill({-1, -1});
      for (int triangle = begin; triangle < end; ++triangle) {
        visit(triangle, [&](int earlier) {
          if (earlier >= begin) {
            link(earlier, triangle);
            return;
          }
          Edge& last = recent[earlier % kRecentAcross];
          if (last.first == earlier) {
            link(last.second, triangle);
          } else {
            across.emplace_back(earlier, triangle);
          }
          last = {earlier, triangle};
        });
      }
      m_across[begin / m_grain] = std::move(across);
    };
    // The triangles that a cut adds come last, and link across blocks most.
    const int count = static_cast<int>(m_parent.size());
    parallelForBlocks(count, m_grain, lastBlocksFirst(count, m_grain, linkBlock));
  }

  /// Makes the links between blocks that `linkEarlier` left, on the calling thread.
  void linkAcross();

  void link(int first, int second);

  /// For each triangle the number of its set, counted in the order of the sets' roots. Links
  /// left to `linkAcross` do not count.
  UnsetVector<int> numbers() const;

 private:
  static constexpr int kRecentAcross = 256;

  int find(int member);

  int m_grain;  ///< Triangles a block.
  UnsetVector<int> m_parent;
  std::vector<std::vector<Edge>> m_across;
};

/// The first triangle at each point that is not marked in `skipped`, or -1.
UnsetVector<int> firstTriangles(std::span<const Triangle> triangles,
                                const std::vector<char>& skipped);

/// The sets of triangles that meet in points that are not marked in `skipped`, once their links
/// across blocks are made (`TriangleSets::linkAcross`).
TriangleSets trianglesAtPoints(std::span<const Triangle> triangles,
                               const std::vector<char>& skipped);

}  // namespace csg
