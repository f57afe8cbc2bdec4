/*
 * Keeps disjoint sets as a forest of parent indices and groups the triangles that share a point.
 * The least triangle at each point is found first, then the other triangles there are linked to
 * it. Once the links are in place, the forest is turned into consecutive set numbers, in the order
 * of the sets' least members.
 */
#include "kernel/boolean/engine/triangle_sets.h"

#include <algorithm>
#include <atomic>
#include <limits>

namespace csg {

// Each member starts as its own root. The extra list covers a partial last block: 10 members in
// blocks of 4 need 3 lists, not 2.
TriangleSets::TriangleSets(std::size_t count)
    : m_grain(itemsPerBlock(static_cast<int>(count), kBlock)),
      m_parent(count),
      m_across(count / m_grain + 1) {
  parallelFor(
      static_cast<int>(count), [this](int member) { m_parent[member] = member; }, kBlock);
}

// Runs on the calling thread alone, since `link` changes parents without synchronization.
void TriangleSets::linkAcross() {
  for (std::vector<Edge>& block : m_across) {
    for (const auto& [earlier, later] : block) link(earlier, later);
    block = {};
  }
}

// The lower root becomes the parent, so a parent's index never exceeds its child's, which
// `numbers` relies on. With roots 3 and 7, 7 goes under 3; equal roots change nothing.
void TriangleSets::link(int first, int second) {
  first = find(first);
  second = find(second);
  if (first < second) m_parent[second] = first;
  if (second < first) m_parent[first] = second;
}

// A parent comes before its children. On several cores the roots are numbered by blocks first,
// each block from the count of roots before it; then the other members take their parents'
// numbers, or their roots' where the parent lies in an earlier block. Up to a block, one pass on
// one thread takes less time than three loops.
UnsetVector<int> TriangleSets::numbers() const {
  const int count = static_cast<int>(m_parent.size());
  UnsetVector<int> numbers(m_parent.size());
  if (parallelCoresHere() == 1 || count <= kBlock) {
    for (int member = 0, roots = 0; member < count; ++member) {
      const int parent = m_parent[member];
      numbers[member] = parent == member ? roots++ : numbers[parent];
    }
    return numbers;
  }
  const std::vector<int> before =
      offsetsOfBlocks(count, m_grain, [this](int member) { return m_parent[member] == member; });
  parallelForBlocks(count, m_grain, [&](int begin, int end) {
    int next = before[begin / m_grain];
    for (int member = begin; member < end; ++member) {
      if (m_parent[member] == member) numbers[member] = next++;
    }
  });
  parallelForBlocks(count, m_grain, [&](int begin, int end) {
    for (int member = begin; member < end; ++member) {
      int parent = m_parent[member];
      if (parent == member) continue;
      // Another core may still be writing that parent's number, but the roots' numbers are
      // complete since the loop before. A parent in this block precedes the member and has its
      // number already.
      if (parent < begin) {
        while (m_parent[parent] != parent) parent = m_parent[parent];
      }
      numbers[member] = numbers[parent];
    }
  });
  return numbers;
}

// Halves the path as it climbs: in 9→6→4→1, 9 is moved under 4, and the climb goes on from 4.
int TriangleSets::find(int member) {
  while (m_parent[member] != member) member = m_parent[member] = m_parent[m_parent[member]];
  return member;
}

// The least index wins, wherever the blocks run.
UnsetVector<int> firstTriangles(std::span<const Triangle> triangles,
                                const std::vector<char>& skipped) {
  constexpr int kNone = std::numeric_limits<int>::max();
  UnsetVector<int> firstAt(skipped.size());
  parallelFill(firstAt, kNone);
  const auto find = [&](int begin, int end) {
    for (int triangle = begin; triangle < end; ++triangle) {
      for (const int corner : triangles[triangle]) {
        if (skipped[corner]) continue;
        std::atomic_ref first(firstAt[corner]);
        // A failed exchange reloads `known`, so the loop ends once a lower triangle is stored
        // there.
        for (int known = first.load(std::memory_order_relaxed); triangle < known;) {
          if (first.compare_exchange_weak(known, triangle, std::memory_order_relaxed)) break;
        }
      }
    }
  };
  const int count = static_cast<int>(triangles.size());
  const int grain = itemsPerBlock(count, TriangleSets::kBlock);
  parallelForBlocks(count, grain, lastBlocksFirst(count, grain, find));
  parallelFor(
      static_cast<int>(firstAt.size()),
      [&](int point) {
        // Skipped points and those without triangles end up as -1.
        if (firstAt[point] == kNone) firstAt[point] = -1;
      },
      TriangleSets::kBlock);
  return firstAt;
}

TriangleSets trianglesAtPoints(std::span<const Triangle> triangles,
                               const std::vector<char>& skipped) {
  const UnsetVector<int> firstAt = firstTriangles(triangles, skipped);
  TriangleSets sets(triangles.size());
  sets.linkEarlier([&](int triangle, auto link) {
    for (const int corner : triangles[triangle]) {
      // Links to the first triangle suffice: if 2, 5 and 9 meet at a point, 5 and 9 both join 2.
      if (firstAt[corner] >= 0 && firstAt[corner] != triangle) link(firstAt[corner]);
    }
  });
  return sets;
}

}  // namespace csg
