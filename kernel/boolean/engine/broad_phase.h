#pragma once

#include <algorithm>
#include <array>
#include <span>
#include <type_traits>
#include <vector>

#include "kernel/base/box.h"
#include "kernel/base/parallel.h"
#include "kernel/base/unset_vector.h"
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

}  // namespace csg

/// A loop sets the boxes of a list that it makes room for.
template <>
struct MayStayUnset<csg::AABB_Tri> : std::true_type {};

namespace csg {

/// Drops from both lists the boxes that miss the overlap of the lists' bounds.
void restrictToOverlap(std::vector<AABB_Tri>& first, std::vector<AABB_Tri>& second);

/// Drops the boxes that miss `reach`.
void keepMeeting(std::vector<AABB_Tri>& boxes, const Box3f& reach);

/// The bounds of the boxes.
Box3f boundsOf(std::span<const AABB_Tri> boxes);

/// Boxes in a search tree, for those of another list to meet.
class BoxTree {
 public:
  explicit BoxTree(std::vector<AABB_Tri> boxes)
      : m_boxes(std::move(boxes)), m_tree(boxesOf(m_boxes)) {}

  const std::vector<AABB_Tri>& boxes() const { return m_boxes; }

  /// Calls `test(face of others, face of the tree)`, on all cores, for every pair whose boxes
  /// meet, and gathers the values of the optionals it returns in an order that repeats: that of
  /// `others`, and for each of them that of the tree.
  template <class Test>
  auto collect(std::span<const AABB_Tri> others, Test test) const {
    using Findings = std::vector<typename std::invoke_result_t<Test, int, int>::value_type>;
    constexpr int kGrain = 512;
    std::vector<Findings> blocks(others.size() / kGrain + 1);
    parallelForBlocks(static_cast<int>(others.size()), kGrain, [&](int begin, int end) {
      Findings found;  // Moved in once: the blocks' own lists share cache lines.
      for (int index = begin; index < end; ++index) {
        const int face = others[index].face;
        const auto meets = [own = others[index].box](const Box3f& box) {
          return box.intersects(own);
        };
        m_tree.forEachAccepted(meets, [&](int leaf) {
          if (auto finding = test(face, m_boxes[leaf].face)) found.push_back(*finding);
        });
      }
      blocks[begin / kGrain] = std::move(found);
    });
    return concatenate(blocks);
  }

 private:
  static std::vector<Box3f> boxesOf(const std::vector<AABB_Tri>& boxes) {
    std::vector<Box3f> only(boxes.size());
    std::ranges::transform(boxes, only.begin(), &AABB_Tri::box);
    return only;
  }

  std::vector<AABB_Tri> m_boxes;
  Mesh::PolygonTree m_tree;
};

/// Calls `test(face of first, face of second)`, on all cores, for every pair whose boxes meet, and
/// gathers the values of the optionals it returns in an order that repeats.
template <class Test>
auto collectOverlappingTriangles(std::vector<AABB_Tri> first, std::vector<AABB_Tri> second,
                                 Test test) {
  restrictToOverlap(first, second);
  const bool swapped = first.size() < second.size();
  if (swapped) first.swap(second);
  const BoxTree tree(std::move(second));
  return tree.collect(
      first, [&](int face, int other) { return swapped ? test(other, face) : test(face, other); });
}

/// The faces of two operands that may meet one of the other, by runs of faces that lie together,
/// and for each run of the first operand the runs of the second whose boxes meet its box.
struct NearFaces {
  /// The boxes of each operand's near faces, run by run.
  std::array<UnsetVector<AABB_Tri>, 2> faces;
  /// Where each run's near faces begin in `faces`, and last their count.
  std::array<std::vector<int>, 2> runStarts;
  /// The boxes of the second operand's runs.
  UnsetVector<Box3f> otherRuns;
  /// The runs of the second operand met by run r of the first are `met[metStarts[r]]` up to
  /// `met[metStarts[r + 1]]`.
  std::vector<int> metStarts;
  std::vector<int> met;
};

/// Calls `test(face of first, face of second)`, on all cores, for every pair of near faces whose
/// boxes meet, and gathers the values of the optionals it returns in an order that repeats. Two
/// faces' boxes can only meet where their runs' boxes do, so the pairs are those that a search of
/// all boxes finds.
template <class Test>
auto collectOverlappingTriangles(const NearFaces& near, Test test) {
  using Findings = std::vector<typename std::invoke_result_t<Test, int, int>::value_type>;
  const auto& [own, others] = near.faces;
  const auto& [ownStarts, otherStarts] = near.runStarts;
  const int runCount = static_cast<int>(ownStarts.size()) - 1;
  // Only the runs with near faces that meet other runs are worked on: they often lie together, in
  // a few places of the operand, and go to the cores a few at a time.
  std::vector<int> busy;
  for (int run = 0; run < runCount; ++run) {
    if (ownStarts[run] < ownStarts[run + 1] && near.metStarts[run] < near.metStarts[run + 1]) {
      busy.push_back(run);
    }
  }
  // The runs' work differs widely: a few a block, so that the last blocks end together. The
  // blocks' findings are joined in order, and where they end changes nothing.
  const int busyCount = static_cast<int>(busy.size());
  const int grain = itemsPerBlock(busyCount, 8);
  std::vector<Findings> blocks(busyCount / grain + 1);
  parallelForBlocks(busyCount, grain, [&](int firstBusy, int endBusy) {
    Findings found;
    for (int at = firstBusy; at < endBusy; ++at) {
      const int run = busy[at];
      for (int index = ownStarts[run]; index < ownStarts[run + 1]; ++index) {
        const AABB_Tri& face = own[index];
        for (int rank = near.metStarts[run]; rank < near.metStarts[run + 1]; ++rank) {
          const int otherRun = near.met[rank];
          if (!face.box.intersects(near.otherRuns[otherRun])) continue;
          for (int other = otherStarts[otherRun]; other < otherStarts[otherRun + 1]; ++other) {
            if (!face.box.intersects(others[other].box)) continue;
            if (auto crossing = test(face.face, others[other].face)) found.push_back(*crossing);
          }
        }
      }
    }
    blocks[firstBusy / grain] = std::move(found);
  });
  return concatenate(blocks);
}

}  // namespace csg
