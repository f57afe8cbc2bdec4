#pragma once

#include <type_traits>
#include <vector>

#include "kernel/base/box.h"
#include "kernel/base/parallel.h"
#include "kernel/mesh/search/polygon_tree.h"

namespace csg {

/// The box of one triangle.
struct AABB_Tri {
  Box3f box;
  int face = -1;

  void setFromTriangle(const Point3f& p, const Point3f& q, const Point3f& r) {
    box = Box3f(p, q);
    box.include(r);
  }
};

/// Drops from both lists the boxes that miss the overlap of the lists' bounds.
void restrictToOverlap(std::vector<AABB_Tri>& first, std::vector<AABB_Tri>& second);

/// Calls `test(face of first, face of second)`, on all cores, for every pair whose boxes meet, and
/// gathers the values of the optionals it returns in an order that repeats.
template <class Test>
auto collectOverlappingTriangles(std::vector<AABB_Tri> first, std::vector<AABB_Tri> second,
                                 Test test) {
  using Findings = std::vector<typename std::invoke_result_t<Test, int, int>::value_type>;
  restrictToOverlap(first, second);
  const bool swapped = first.size() < second.size();
  if (swapped) first.swap(second);
  std::vector<Box3f> boxes(second.size());
  std::ranges::transform(second, boxes.begin(), &AABB_Tri::box);
  const Mesh::PolygonTree tree(boxes);

  constexpr int kGrain = 512;
  std::vector<Findings> blocks(first.size() / kGrain + 1);
  const auto query = [&](int index) {
    const int face = first[index].face;
    const auto meets = [own = first[index].box](const Box3f& box) { return box.intersects(own); };
    tree.forEachAccepted(meets, [&](int leaf) {
      const int other = second[leaf].face;
      const auto found = swapped ? test(other, face) : test(face, other);
      if (found) blocks[index / kGrain].push_back(*found);
    });
  };
  parallelFor(static_cast<int>(first.size()), query, kGrain);
  return concatenate(blocks);
}

}  // namespace csg
