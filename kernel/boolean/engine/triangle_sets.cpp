#include "kernel/boolean/engine/triangle_sets.h"

#include <algorithm>
#include <atomic>
#include <limits>

namespace csg {

TriangleSets::TriangleSets(std::size_t count) : m_parent(count), m_across(count / kBlock + 1) {
  parallelFor(
      static_cast<int>(count), [this](int member) { m_parent[member] = member; }, kBlock);
}

void TriangleSets::link(int first, int second) {
  first = find(first);
  second = find(second);
  if (first < second) m_parent[second] = first;
  if (second < first) m_parent[first] = second;
}

// A parent comes before its children.
std::vector<int> TriangleSets::numbers() const {
  std::vector<int> numbers(m_parent.size());
  int count = 0;
  for (int member = 0; member < std::ssize(numbers); ++member) {
    const int parent = m_parent[member];
    numbers[member] = parent == member ? count++ : numbers[parent];
  }
  return numbers;
}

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
        for (int known = first.load(std::memory_order_relaxed); triangle < known;) {
          if (first.compare_exchange_weak(known, triangle, std::memory_order_relaxed)) break;
        }
      }
    }
  };
  parallelForBlocks(static_cast<int>(triangles.size()), TriangleSets::kBlock, find);
  parallelFor(
      static_cast<int>(firstAt.size()),
      [&](int point) {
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
      if (firstAt[corner] >= 0 && firstAt[corner] != triangle) link(firstAt[corner]);
    }
  });
  return sets;
}

}  // namespace csg
