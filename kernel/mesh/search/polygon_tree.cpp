#include "kernel/mesh/search/polygon_tree.h"

#include <array>
#include <bit>
#include <limits>
#include <numeric>

#include "kernel/base/parallel.h"

namespace Mesh {
namespace {

// A few boxes a leaf halve the tree, so that more of it stays in the cache: a search over a
// million polygons waits mostly for memory.
constexpr std::size_t kLeafSize = 4;

// The place of a point on a Z curve through the box, ten bits an axis.
std::uint64_t curvePosition(const Point3f& point, const Box3f& bounds) {
  const float size = bounds.extent().maxAbsComponent();
  std::uint64_t position = 0;
  for (int k = 0; k < 3; ++k) {
    const float fraction = (point[k] - bounds.min[k]) / size;
    auto bits = static_cast<std::uint64_t>(fraction > 0 ? 1023 * std::min(fraction, 1.f) : 0);
    bits = (bits | bits << 16) & 0x030000FF;
    bits = (bits | bits << 8) & 0x0300F00F;
    bits = (bits | bits << 4) & 0x030C30C3;
    position |= ((bits | bits << 2) & 0x09249249) << k;
  }
  return position;
}

// Sorts keys whose lower halves ascend by their upper halves, stably: the same as sorting them
// whole, in a few linear passes.
void sortByUpperHalf(std::vector<std::uint64_t>& keys) {
  std::vector<std::uint64_t> sorted(keys.size());
  for (int shift = 32; shift < 64; shift += 8) {
    std::array<std::size_t, 257> starts{};
    for (const std::uint64_t key : keys) ++starts[(key >> shift & 0xFF) + 1];
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    for (const std::uint64_t key : keys) sorted[starts[key >> shift & 0xFF]++] = key;
    keys.swap(sorted);
  }
}

}  // namespace

// A key is the curve position above the index, so keys differ even where positions do not.
PolygonTree::PolygonTree(std::span<const Box3f> boxes) {
  Box3f bounds;
  for (const Box3f& box : boxes) bounds.include(box);
  // Empty boxes get the largest key, and go.
  constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();
  std::vector<std::uint64_t> keys(boxes.size());
  parallelFor(
      static_cast<int>(boxes.size()),
      [&](int index) {
        keys[index] = boxes[index].isEmpty()
                          ? kNone
                          : curvePosition(boxes[index].centre(), bounds) << 32 | index;
      },
      16384);
  sortByUpperHalf(keys);
  keys.erase(std::ranges::lower_bound(keys, kNone), keys.end());
  m_nodes.reserve(keys.size());
  m_entries.reserve(keys.size());
  if (!keys.empty()) addSubtree(keys, boxes);
  for (int index = 0; index < std::ssize(m_nodes); ++index) {
    if (m_nodes[index].count > 0) m_leaves.push_back(index);
  }
}

Box3f PolygonTree::addSubtree(std::span<const std::uint64_t> keys, std::span<const Box3f> boxes) {
  const std::size_t index = m_nodes.size();
  Node node{{}, 0, 0, 0};
  m_nodes.push_back(node);
  if (keys.size() <= kLeafSize) {
    node.first = static_cast<int>(m_entries.size());
    node.count = static_cast<int>(keys.size());
    for (const std::uint64_t key : keys) {
      const int polygon = static_cast<int>(key & 0xFFFFFFFF);
      m_entries.push_back({boxes[polygon], polygon});
      node.box.include(boxes[polygon]);
    }
  } else {
    const std::uint64_t bit = std::bit_floor(keys.front() ^ keys.back());
    const auto middle =
        std::ranges::partition_point(keys, [bit](std::uint64_t key) { return (key & bit) == 0; });
    node.box = addSubtree({keys.begin(), middle}, boxes);
    node.first = static_cast<int>(m_nodes.size());
    node.box.include(addSubtree({middle, keys.end()}, boxes));
  }
  node.end = static_cast<int>(m_nodes.size());
  m_nodes[index] = node;
  return node.box;
}

}  // namespace Mesh
