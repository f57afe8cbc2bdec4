#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "kernel/base/box.h"
#include "kernel/base/unset_vector.h"

namespace Mesh {

/// A hierarchy of boxes, one a polygon.
class PolygonTree {
 public:
  explicit PolygonTree(std::span<const Box3f> boxes);

  /// The leaves, each of a few boxes, that `forEachMeetingPair` goes through.
  int leafCount() const { return static_cast<int>(m_leaves.size()); }

  /// Calls `visit(a, b)` for each pair of boxes that meet, of which `a` lies in the leaf and `b`
  /// after it in the leaf or in a later one: over all leaves, each pair once.
  template <class Visit>
  void forEachMeetingPair(int leaf, Visit visit) const {
    const int at = m_leaves[leaf];
    const Node& own = m_nodes[at];
    const std::span<const Entry> entries = std::span(m_entries).subspan(own.first, own.count);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      for (std::size_t j = i + 1; j < entries.size(); ++j) {
        if (entries[i].box.intersects(entries[j].box))
          visit(entries[i].polygon, entries[j].polygon);
      }
    }
    // Only subtrees that reach beyond the leaf hold later ones.
    for (std::size_t index = 0; index < m_nodes.size();) {
      const Node& node = m_nodes[index];
      const bool accepted = node.end > at + 1 && node.box.intersects(own.box);
      if (accepted && node.count > 0) {
        for (const Entry& other : std::span(m_entries).subspan(node.first, node.count)) {
          if (!other.box.intersects(own.box)) continue;
          for (const Entry& entry : entries) {
            if (entry.box.intersects(other.box)) visit(entry.polygon, other.polygon);
          }
        }
      }
      index = accepted ? index + 1 : node.end;
    }
  }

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

  /// A subtree below the top levels, built apart: its nodes are numbered from its root.
  struct Subtree {
    UnsetVector<Node> nodes;
    UnsetVector<int> leaves;
    Box3f box;
    int start = 0;  ///< Where its root goes.
  };

  Box3f placeTop(std::span<const std::uint64_t> keys, std::vector<Subtree>& subtrees,
                 std::size_t& subtree, int& nodes);
  /// Adds the subtree of `keys`, whose entries begin at `first`.
  Box3f addSubtree(std::span<const std::uint64_t> keys, int first, Subtree& subtree);

  UnsetVector<Node> m_nodes;
  UnsetVector<Entry> m_entries;
  UnsetVector<int> m_leaves;  ///< Their nodes.
};

}  // namespace Mesh
