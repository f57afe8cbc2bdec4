#include "kernel/boolean/engine/depths.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "kernel/base/parallel.h"
#include "kernel/boolean/engine/linked_levels.h"

namespace csg {
namespace {

// An uncut part is inside an open mesh only if that nearly closes around it.
constexpr double kEnclosed = 0.75;

// What the cut edges say about the levels of patches. Around the rim of an open operand they can
// contradict each other; then the longer lines prevail.
class Testimony {
 public:
  void add(int lower, int upper, int rise, std::int64_t weight) {
    m_weights[{lower, upper, rise}] += weight;
  }

  void applyTo(LinkedLevels& levels) const {
    std::vector<std::pair<Claim, std::int64_t>> claims(m_weights.begin(), m_weights.end());
    std::ranges::stable_sort(claims, std::greater(),
                             [](const auto& claim) { return claim.second; });
    for (const auto& [claim, weight] : claims) levels.link(claim[0], claim[1], claim[2]);
  }

 private:
  using Claim = std::array<int, 3>;
  std::map<Claim, std::int64_t> m_weights;
};

// The lowest level in front of a fair share of the cut; those below it are folds of the surface.
int outsideLevel(const std::map<int, std::int64_t>& cutLengths) {
  std::int64_t longest = 0;
  for (const auto& [level, length] : cutLengths) longest = std::max(longest, length);
  return std::ranges::find_if(cutLengths,
                              [&](const auto& entry) { return 5 * entry.second >= longest; })
      ->first;
}

class DepthGauge {
 public:
  DepthGauge(const Scene& scene, const Arrangement& arrangement, Patches& patches)
      : m_scene(scene), m_arrangement(arrangement), m_patches(patches) {
    measureCuts();
  }

  void measureDepths() {
    LinkedLevels levels(m_patches.all.size());
    Testimony testimony;
    forEachCut([&](const Cut& cut) {
      testimony.add(cut.front, cut.behind, cut.byOther, cut.weight);
      if (!cut.byOther) testimony.add(cut.front, cut.otherFront, 0, cut.weight);
    });
    testimony.applyTo(levels);

    std::map<int, std::map<int, std::int64_t>> cutLengths;
    forEachCut([&](const Cut& cut) {
      if (cut.byOther && cut.front != cut.behind) {
        cutLengths[levels.root(cut.front)][levels.level(cut.front)] += cut.weight;
      }
    });
    settle(levels, &Patch::depth, [&](int root, const Patch& patch, int level) {
      const int other = 1 - patch.operand;
      // An inside-out operand encloses what its faces do not, whether it is cut or not.
      if (m_scene.operand(other).closed()) return closedDepthAt(patch, other);
      const auto lengths = cutLengths.find(root);
      if (lengths == cutLengths.end()) return int{windingNumberAt(patch, other) > kEnclosed};
      return level - outsideLevel(lengths->second);
    });
  }

  // Along a cut the other operand's patches have measured this one already. Tying to that first
  // makes the kept pieces of both fit.
  void measureOwnDepths(int operand) {
    const int ground = static_cast<int>(m_patches.all.size());
    Testimony ofOther, ofSelf;
    forEachCut([&](const Cut& cut) {
      if (m_patches.all[cut.front].operand != operand) return;
      if (cut.byOther) {
        const int depth = m_patches.all[cut.otherFront].depth;
        for (const int patch : {cut.front, cut.behind})
          ofOther.add(ground, patch, depth, cut.weight);
      } else {
        ofSelf.add(cut.front, cut.behind, 1, cut.weight);
        ofSelf.add(cut.front, cut.otherFront, 0, cut.weight);
      }
    });
    LinkedLevels levels(ground + 1);
    ofOther.applyTo(levels);
    ofSelf.applyTo(levels);

    const int groundRoot = levels.root(ground), groundLevel = levels.level(ground);
    settle(levels, &Patch::ownDepth, [&](int root, const Patch& patch, int level) {
      if (patch.operand != operand) return patch.ownDepth;
      if (root == groundRoot) return level - groundLevel;
      return m_scene.operand(operand).closed() ? closedDepthAt(patch, operand) : 0;
    });
  }

 private:
  // A cut edge in terms of patches. `otherFront` is `front` as the crossing face has it.
  struct Cut {
    int front;
    int behind;
    int otherFront;
    bool byOther;
    std::int64_t weight;
  };

  template <class Visit>
  void forEachCut(Visit visit) const {
    for (std::size_t i = 0; i < m_cuts.size(); ++i) {
      if (m_paired[i]) visit(m_cuts[i]);
    }
  }

  // Each cut edge in terms of patches, on all cores, where its partner is there.
  void measureCuts() {
    const std::vector<CutEdge>& cuts = m_arrangement.cuts;
    const UnsetVector<int>& patchOf = m_patches.ofTriangle;
    m_cuts.resize(cuts.size());
    m_paired.resize(cuts.size());
    const auto measure = [&](int i) {
      const CutEdge& cut = cuts[i];
      const std::size_t partner = i > 0 && cuts[i - 1].edge == cut.edge ? i - 1 : i + 1;
      // Unless an operand is cut along its crossings with itself, only one face has their knots.
      m_paired[i] = partner < cuts.size() && cuts[partner].edge == cut.edge;
      if (!m_paired[i]) return;
      m_cuts[i] = {patchOf[cut.front], patchOf[cut.behind], patchOf[cuts[partner].front],
                   m_scene.operandOf(cut.face) != m_scene.operandOf(cut.crossedBy),
                   gridLength(m_arrangement, cut.edge)};
    };
    parallelFor(static_cast<int>(cuts.size()), measure, 1024);
  }

  // Asks `valueAt(root, patch, level)` for the largest patch of each linked set, on all cores, and
  // gives the others their values from that.
  template <class ValueAt>
  void settle(LinkedLevels& levels, int Patch::*value, ValueAt valueAt) {
    std::vector<Patch>& all = m_patches.all;
    const int count = static_cast<int>(all.size());
    std::vector<int> largest(count, -1), level(count), offsets(count), roots;
    for (int patch = 0; patch < count; ++patch) {
      level[patch] = levels.level(patch);
      int& best = largest[levels.root(patch)];
      if (best < 0) roots.push_back(patch);
      if (best < 0 || all[patch].area > all[best].area) best = patch;
    }
    const auto measure = [&](int index) {
      const int root = roots[index], patch = largest[root];
      offsets[root] = valueAt(root, all[patch], level[patch]) - level[patch];
    };
    parallelFor(static_cast<int>(roots.size()), measure, 1);
    for (int patch = 0; patch < count; ++patch) {
      all[patch].*value = level[patch] + offsets[levels.root(patch)];
    }
  }

  double windingNumberAt(const Patch& patch, int operand) const {
    GridPoint centre{};
    for (int axis = 0; axis < 3; ++axis) {
      for (const int corner : m_arrangement.triangles[patch.largestTriangle]) {
        centre[axis] += m_arrangement.place(corner)[axis];
      }
      centre[axis] /= 3;
    }
    return m_scene.windingNumber(operand, centre, m_arrangement.faces[patch.largestTriangle]);
  }

  int closedDepthAt(const Patch& patch, int operand) const {
    return static_cast<int>(windingNumberAt(patch, operand)) + m_scene.operand(operand).inverted;
  }

  const Scene& m_scene;
  const Arrangement& m_arrangement;
  Patches& m_patches;
  std::vector<Cut> m_cuts;  ///< By cut edge; set where it is paired.
  std::vector<char> m_paired;
};

}  // namespace

void measureDepths(const Scene& scene, const Arrangement& arrangement, Patches& patches) {
  DepthGauge(scene, arrangement, patches).measureDepths();
}

void measureOwnDepths(const Scene& scene, const Arrangement& arrangement, int operand,
                      Patches& patches) {
  DepthGauge(scene, arrangement, patches).measureOwnDepths(operand);
}

}  // namespace csg
