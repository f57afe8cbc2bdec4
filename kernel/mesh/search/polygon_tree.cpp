#include "kernel/mesh/search/polygon_tree.h"

#include <array>
#include <bit>
#include <limits>
#include <numeric>
#include <utility>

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
// whole, in a few linear passes. Each pass counts by blocks on all cores; a block's keys of one
// digit go after those of the blocks before it, so every pass is as stable as a serial one.
void sortByUpperHalf(std::vector<std::uint64_t>& keys) {
  constexpr int kGrain = 1 << 16;
  const int count = static_cast<int>(keys.size());
  const int blocks = (count + kGrain - 1) / kGrain;
  std::vector<std::uint64_t> sorted(keys.size());
  std::vector<std::array<int, 256>> starts(blocks);
  for (int shift = 32; shift < 64; shift += 8) {
    parallelForBlocks(count, kGrain, [&](int begin, int end) {
      std::array<int, 256>& counts = starts[begin / kGrain];
      counts.fill(0);
      for (int i = begin; i < end; ++i) ++counts[keys[i] >> shift & 0xFF];
    });
    int start = 0;
    for (int digit = 0; digit < 256; ++digit) {
      for (std::array<int, 256>& counts : starts) start += std::exchange(counts[digit], start);
    }
    parallelForBlocks(count, kGrain, [&](int begin, int end) {
      std::array<int, 256>& next = starts[begin / kGrain];
      for (int i = begin; i < end; ++i) sorted[next[keys[i] >> shift & 0xFF]++] = keys[i];
    });
    keys.swap(sorted);
  }
}

// Ranges of keys of at most this many are built as one job: the levels above them are few, and a
// job is long enough to be worth a thread. Jobs cost a copy of their nodes into place: below the
// second size, or on one core, that and waking the threads cost more than they save.
constexpr std::size_t kJobSize = 2048;
constexpr std::size_t kParallelSize = 1 << 16;

// Where the tree splits a range of more than a leaf's keys: at the highest bit in which its first
// and last keys differ.
std::span<const std::uint64_t>::iterator splitOf(std::span<const std::uint64_t> keys) {
  const std::uint64_t bit = std::bit_floor(keys.front() ^ keys.back());
  return std::ranges::partition_point(keys, [bit](std::uint64_t key) { return (key & bit) == 0; });
}

// The ranges that the top levels of the tree part the keys into, in order.
void collectJobs(std::span<const std::uint64_t> keys,
                 std::vector<std::span<const std::uint64_t>>& jobs) {
  if (keys.size() <= kJobSize) {
    jobs.push_back(keys);
    return;
  }
  const auto middle = splitOf(keys);
  collectJobs({keys.begin(), middle}, jobs);
  collectJobs({middle, keys.end()}, jobs);
}

}  // namespace

// A key is the curve position above the index, so keys differ even where positions do not.
//
// The top levels are laid out here, and the subtrees below them, each of a job's keys, are built
// on all cores, each apart with its own numbering, and then moved into place: the nodes come out
// as one walk down the tree would lay them out.
PolygonTree::PolygonTree(std::span<const Box3f> boxes) {
  constexpr int kGrain = 16384;
  const int count = static_cast<int>(boxes.size());
  std::vector<Box3f> blockBounds(count / kGrain + 1);
  parallelForBlocks(count, kGrain, [&](int begin, int end) {
    Box3f block;  // Written once: the blocks' bounds share cache lines.
    for (int index = begin; index < end; ++index) block.include(boxes[index]);
    blockBounds[begin / kGrain] = block;
  });
  Box3f bounds;
  for (const Box3f& box : blockBounds) bounds.include(box);
  // Empty boxes get the largest key, and go.
  constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();
  std::vector<std::uint64_t> keys(boxes.size());
  parallelFor(
      count,
      [&](int index) {
        keys[index] = boxes[index].isEmpty()
                          ? kNone
                          : curvePosition(boxes[index].centre(), bounds) << 32 | index;
      },
      kGrain);
  sortByUpperHalf(keys);
  keys.erase(std::ranges::lower_bound(keys, kNone), keys.end());
  if (keys.empty()) return;

  // The entries are the keys' boxes in the keys' order. Gathered here, on all cores, the boxes'
  // reads do not wait for one another as they do inside the walk.
  m_entries.resize(keys.size());
  parallelFor(
      static_cast<int>(keys.size()),
      [&](int index) {
        const int polygon = static_cast<int>(keys[index] & 0xFFFFFFFF);
        m_entries[index] = {boxes[polygon], polygon};
      },
      kGrain);
  std::vector<std::span<const std::uint64_t>> jobs;
  if (keys.size() < kParallelSize || parallelCores() == 1) {
    jobs.emplace_back(keys);
  } else {
    collectJobs(keys, jobs);
  }
  std::vector<Subtree> subtrees(jobs.size());
  parallelFor(
      static_cast<int>(jobs.size()),
      [&](int job) {
        Subtree& subtree = subtrees[job];
        subtree.nodes.reserve(jobs[job].size());
        subtree.leaves.reserve(jobs[job].size() / 2);
        subtree.box =
            addSubtree(jobs[job], static_cast<int>(jobs[job].data() - keys.data()), subtree);
      },
      1);
  if (subtrees.size() == 1) {
    m_nodes = std::move(subtrees.front().nodes);
    m_leaves = std::move(subtrees.front().leaves);
    return;
  }
  // A binary tree has one node fewer above its subtrees than it has subtrees.
  std::size_t nodes = jobs.size() - 1;
  for (const Subtree& built : subtrees) nodes += built.nodes.size();
  m_nodes.resize(nodes);
  std::size_t subtree = 0;
  int placed = 0;
  placeTop(keys, subtrees, subtree, placed);
  std::vector<int> leaves(subtrees.size() + 1);
  for (std::size_t job = 0; job < subtrees.size(); ++job)
    leaves[job + 1] = leaves[job] + static_cast<int>(subtrees[job].leaves.size());
  m_leaves.resize(leaves.back());
  parallelFor(
      static_cast<int>(subtrees.size()),
      [&](int job) {
        const Subtree& built = subtrees[job];
        std::ranges::transform(built.nodes, m_nodes.begin() + built.start, [&](Node node) {
          node.end += built.start;
          if (node.count == 0) node.first += built.start;
          return node;
        });
        std::ranges::transform(built.leaves, m_leaves.begin() + leaves[job],
                               [&](int leaf) { return leaf + built.start; });
      },
      1);
}

// Numbers the nodes above the jobs, as the walk meets them, and gives each job's subtree its
// place after them.
Box3f PolygonTree::placeTop(std::span<const std::uint64_t> keys, std::vector<Subtree>& subtrees,
                            std::size_t& subtree, int& nodes) {
  if (keys.size() <= kJobSize) {
    Subtree& built = subtrees[subtree++];
    built.start = nodes;
    nodes += static_cast<int>(built.nodes.size());
    return built.box;
  }
  const int index = nodes++;
  const auto middle = splitOf(keys);
  Node node{{}, 0, 0, 0};
  node.box = placeTop({keys.begin(), middle}, subtrees, subtree, nodes);
  node.first = nodes;
  node.box.include(placeTop({middle, keys.end()}, subtrees, subtree, nodes));
  node.end = nodes;
  m_nodes[index] = node;
  return node.box;
}

Box3f PolygonTree::addSubtree(std::span<const std::uint64_t> keys, int first, Subtree& subtree) {
  const std::size_t index = subtree.nodes.size();
  Node node{{}, 0, 0, 0};
  subtree.nodes.push_back(node);
  if (keys.size() <= kLeafSize) {
    node.first = first;
    node.count = static_cast<int>(keys.size());
    for (const Entry& entry : std::span(m_entries).subspan(first, keys.size()))
      node.box.include(entry.box);
    subtree.leaves.push_back(static_cast<int>(index));
  } else {
    const auto middle = splitOf(keys);
    node.box = addSubtree({keys.begin(), middle}, first, subtree);
    node.first = static_cast<int>(subtree.nodes.size());
    node.box.include(
        addSubtree({middle, keys.end()}, first + static_cast<int>(middle - keys.begin()), subtree));
  }
  node.end = static_cast<int>(subtree.nodes.size());
  subtree.nodes[index] = node;
  return node.box;
}

}  // namespace Mesh
