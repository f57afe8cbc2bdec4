#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "kernel/base/box.h"

namespace Mesh {

/// A hierarchy of boxes, one a polygon.
class PolygonTree {
 public:
  explicit PolygonTree(std::span<const Box3f> boxes);

  /// Calls `visit(index)` for every box that `accepts`. The test must also accept every box that
  /// contains an accepted one.
  template <class Test, class Visit>
  void forEachAccepted(Test accepts, Visit visit) const {
    for (std::size_t index = 0; index < m_nodes.size();) {
      const Node& node = m_nodes[index];
      const bool accepted = accepts(node.box);
      if (accepted && node.count > 0) {
        for (const Entry& entry : std::span(m_entries).subspan(node.first, node.count)) {
          if (node.count == 1 || accepts(entry.box)) visit(entry.polygon);
        }
      } else if (accepted) {
        // The second child lies beyond the first one's subtree, far away in memory; the walk
        // gets there, by a descent or by a jump, once it is done with the first.
        __builtin_prefetch(m_nodes.data() + node.first);
      }
      index = accepted ? index + 1 : node.end;
    }
  }

 private:
  /// A node is followed by its descendants, up to `end`. A leaf has `count` entries from `first`;
  /// another node has its second child at `first`.
  struct Node {
    Box3f box;
    int end;
    int first;
    int count;
  };
  struct Entry {
    Box3f box;
    int polygon;
  };

  Box3f addSubtree(std::span<const std::uint64_t> keys, std::span<const Box3f> boxes);

  std::vector<Node> m_nodes;
  std::vector<Entry> m_entries;
};

}  // namespace Mesh
