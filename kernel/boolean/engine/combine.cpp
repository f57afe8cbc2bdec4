#include "kernel/boolean/engine/combine.h"

#include <algorithm>
#include <atomic>
#include <optional>

#include "kernel/base/log.h"
#include "kernel/boolean/engine/depths.h"
#include "kernel/boolean/engine/seams.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/geometry/exact_predicates.h"
#include "kernel/mesh/search/polygon_tree.h"

namespace csg {
namespace {

// Whether two triangles of a mesh without coincident points meet elsewhere than in the corners and
// the side that they share, by exact predicates on their float corners.
bool meetBeyondShared(const TriangleMesh& mesh, int first, int second) {
  const Triangle& s = mesh.triangles[first];
  const Triangle& t = mesh.triangles[second];
  std::array<Point3d, 3> a, b;
  for (int k = 0; k < 3; ++k) a[k] = Point3d(mesh.points[s[k]]), b[k] = Point3d(mesh.points[t[k]]);
  std::array<int, 3> sharedIn{-1, -1, -1};  // For each corner of the first, where in the second.
  for (int k = 0; k < 3; ++k) {
    const auto found = std::ranges::find(t, s[k]);
    if (found != t.end()) sharedIn[k] = static_cast<int>(found - t.begin());
  }
  return Mesh::trianglesMeetBeyond(a, b, sharedIn);
}

// One attempt: the operands of a scene, cut and classified.
class Overlay {
 public:
  Overlay(const Scene& scene, const Recipe& recipe)
      : m_scene(scene), m_recipe(recipe), m_crossings(intersectMeshes(scene, kA, kB)) {
    if (logfile::isLogging()) dumpCrossedFaces();
    // Searching an operand against itself costs more than all the rest. It is done for separate
    // parts, which may well overlap unless they are known not to, and where the cut shows the
    // need.
    for (const int operand : {kA, kB}) {
      const Operand& given = scene.operand(operand);
      if (joinsSurfaces() && given.partCount > 1 && !given.partsUncrossed) addOwnCrossings(operand);
    }
    do {
      m_arrangement = cutAlongCrossings(scene, m_crossings);
      m_patches = findPatches(scene, m_arrangement, m_untangled[kA] || m_untangled[kB]);
      measureDepths(scene, m_arrangement, m_patches);
    } while (joinsSurfaces() && (untangle(kA) || untangle(kB)));
    for (const int operand : {kA, kB}) {
      if (m_untangled[operand]) measureOwnDepths(scene, m_arrangement, operand, m_patches);
    }
  }

  // Decisions are taken on the moved places, the result is made of the unmoved points: where faces
  // pass each other at a grazing angle, closer than B's growth, the cut can miss a crossing that is
  // there in floats, a fraction of a micrometre long. Such crossings lie beside the cut, so only
  // the triangles at points of crossed faces and at the points that the cut made are looked at.
  bool crossesInFloats(const TriangleMesh& mesh) const {
    using Key = std::array<float, 3>;
    constexpr int kCut = 2;
    const auto keyOf = [](const Point3f& point) { return Key{point[0], point[1], point[2]}; };
    std::vector<std::pair<Key, int>> near;  // With the operand that the point is of, or the cut.
    for (const Crossing& crossing : m_crossings) {
      for (const int face : crossing.faces) {
        for (const int corner : m_scene.triangle(face))
          near.emplace_back(keyOf(m_scene.point(corner)), m_scene.operandOf(face));
      }
    }
    for (const Point3f& point : m_arrangement.addedPoints) near.emplace_back(keyOf(point), kCut);
    parallelSort(near);
    // A triangle is of the operand of its first corner that is not the cut's. The triangles are
    // looked up on all cores and gathered in their order.
    std::vector<signed char> ofTriangle(mesh.triangles.size());
    const auto lookUp = [&](int index) {
      int of = -1;
      for (const int corner : mesh.triangles[index]) {
        const Key key = keyOf(mesh.points[corner]);
        const auto found = std::ranges::lower_bound(near, key, {}, &std::pair<Key, int>::first);
        if (found == near.end() || found->first != key) continue;
        if (of < 0 || of == kCut) of = found->second;
      }
      ofTriangle[index] = static_cast<signed char>(of);
    };
    parallelFor(static_cast<int>(mesh.triangles.size()), lookUp, 4096);
    std::vector<int> suspects, operands;
    std::vector<Box3f> boxes;
    for (int index = 0; index < std::ssize(mesh.triangles); ++index) {
      if (ofTriangle[index] < 0) continue;
      suspects.push_back(index);
      operands.push_back(ofTriangle[index]);
      const auto [p, q, r] = mesh.cornersOf(index);
      boxes.emplace_back(p, q).include(r);
    }
    if (suspects.empty()) return false;
    // Each operand is clean by itself; what the cut missed lies between the two. Whether any pair
    // meets does not depend on which core finds it first.
    const Mesh::PolygonTree tree(boxes);
    std::atomic<bool> found = false;
    parallelForBlocks(tree.leafCount(), 64, [&](int begin, int end) {
      for (int leaf = begin; leaf < end && !found.load(std::memory_order_relaxed); ++leaf) {
        tree.forEachMeetingPair(leaf, [&](int first, int second) {
          if (found.load(std::memory_order_relaxed) ||
              (operands[first] == operands[second] && operands[first] != kCut))
            return;
          if (meetBeyondShared(mesh, suspects[first], suspects[second])) found = true;
        });
      }
    });
    return found;
  }

  /// Whether an operand was found crossing itself.
  bool crossesItself() const {
    return m_knotted[kA] || m_knotted[kB] || m_arrangement.knotted[kA] || m_arrangement.knotted[kB];
  }

  Combination result() const {
    Combination combination;
    combination.surfacesCross = surfacesCross();
    combination.overlap =
        surfacesCross() || std::ranges::any_of(m_patches.all, [&](const Patch& patch) {
          return patch.depth > 0 && !isLooseSheet(patch);
        });
    for (const Selection& selection : m_recipe.selections) {
      int firstSeamPoint = 0;
      combination.meshes.push_back(gather(selection, firstSeamPoint));
      const bool closed = finish(combination.meshes.back(), firstSeamPoint, selection);
      if (combination.meshes.size() == 1) combination.closed = closed;
    }
    for (int index = 0; surfacesCross() && index < std::ssize(m_patches.all); ++index) {
      const Patch& patch = m_patches.all[index];
      if (patch.part == index && !patch.partCrossed && keeps(m_recipe.selections.front(), patch)) {
        combination.strays[patch.operand].push_back(patch.partSize);
      }
    }
    return combination;
  }

 private:
  static bool takesBoth(const Selection& selection) {
    return selection[kA].side != Keep::Nothing && selection[kB].side != Keep::Nothing;
  }

  bool surfacesCross() const { return !m_crossings.empty(); }
  bool joinsSurfaces() const { return surfacesCross() && takesBoth(m_recipe.selections.front()); }

  void dumpCrossedFaces() const {
    TriangleMesh crossed;
    for (int point = 0; point < m_scene.pointCount(); ++point)
      crossed.points.push_back(m_scene.point(point));
    for (const Crossing& crossing : m_crossings) {
      for (const int face : crossing.faces) crossed.triangles.push_back(m_scene.triangle(face));
    }
    removeUnusedPoints(crossed);
    CFlatMesh(crossed.points, crossed.triangles).writePolFile(logfile::debugPath("iMesh.pol"));
  }

  void addOwnCrossings(int operand) {
    const std::vector<Crossing> own = intersectMeshes(m_scene, operand, operand);
    m_crossings.insert(m_crossings.end(), own.begin(), own.end());
    m_untangled[operand] = true;
    m_knotted[operand] = !own.empty();
  }

  // True if the operand has turned out to cross itself, so that the cut must be made again.
  bool untangle(int operand) {
    const auto showsOverlap = [&](const Patch& patch) {
      return patch.operand != operand && (patch.depth < 0 || patch.depth > 1);
    };
    if (m_untangled[operand]) return false;
    if (!m_arrangement.knotted[operand] && std::ranges::none_of(m_patches.all, showsOverlap)) {
      return false;
    }
    addOwnCrossings(operand);
    return true;
  }

  // An uncut, open part of B inside A bounds nothing.
  bool isLooseSheet(const Patch& patch) const {
    return patch.operand == kB && !patch.partCrossed && patch.depth > 0 &&
           !m_scene.operand(kB).closed();
  }

  bool keeps(const Selection& selection, const Patch& patch) const {
    const Keep side = patch.depth > 0 ? Keep::Inside : Keep::Outside;
    if (patch.ownDepth != 0 || selection[patch.operand].side != side) return false;
    if (patch.partCrossed) return true;
    if (isLooseSheet(patch)) return false;
    return !surfacesCross() || patch.partSize >= m_recipe.smallestStray;
  }

  // The points are the arrangement's, used or not: the tidying of the seams keeps only those of
  // the triangles that are left, in their order, and renumbers the corners once. `firstSeamPoint`
  // receives the first one that the cut made.
  TriangleMesh gather(const Selection& selection, int& firstSeamPoint) const {
    constexpr int kGrain = 16384;
    std::vector<char> kept;
    for (const Patch& patch : m_patches.all) kept.push_back(keeps(selection, patch));
    const UnsetVector<int>& patchOf = m_patches.ofTriangle;
    const std::vector<int> before = offsetsOfBlocks(
        static_cast<int>(patchOf.size()), kGrain, [&](int index) { return kept[patchOf[index]]; });
    TriangleMesh mesh;
    mesh.triangles.resize(before.back());
    const auto copy = [&](int begin, int end) {
      auto next = mesh.triangles.begin() + before[begin / kGrain];
      for (int index = begin; index < end; ++index) {
        const int patch = patchOf[index];
        if (!kept[patch]) continue;
        Triangle& triangle = *next++ = m_arrangement.triangles[index];
        if (selection[m_patches.all[patch].operand].reversed) std::swap(triangle[1], triangle[2]);
      }
    };
    // The pieces of the crossed faces come last, and are mostly kept.
    const int count = static_cast<int>(patchOf.size());
    parallelForBlocks(count, kGrain, lastBlocksFirst(count, kGrain, copy));
    mesh.points.resize(m_arrangement.pointCount());
    parallelFor(
        m_arrangement.pointCount(),
        [&](int point) { mesh.points[point] = m_arrangement.point(point); }, kGrain);
    firstSeamPoint = m_arrangement.firstAdded();
    return mesh;
  }

  // Returns whether the mesh is closed.
  bool finish(TriangleMesh& mesh, int firstSeamPoint, const Selection& selection) const {
    tidySeams(mesh, firstSeamPoint, m_scene.clearance());
    if (!separateCoincidentPoints(mesh)) throw Degenerate("points of the result coincide");

    const EdgeCensus edges = countEdges(mesh);
    if (takesBoth(selection) && m_scene.operand(kA).closed() && m_scene.operand(kB).closed()) {
      if (!edges.rim.empty()) throw Degenerate("the result is not closed");
      if (!edges.manifold) throw Degenerate("the result is not manifold");
    }
    return edges.rim.empty();
  }

  const Scene& m_scene;
  const Recipe& m_recipe;
  std::vector<Crossing> m_crossings;
  std::array<bool, 2> m_untangled{};
  std::array<bool, 2> m_knotted{};
  Arrangement m_arrangement;
  Patches m_patches;
};

// Both outsides as they face: where faces are flush, a union is the same whether B grows or
// shrinks by the clearance.
bool isUnion(const Recipe& recipe) {
  constexpr KeepDirection kOutside{Keep::Outside, false};
  return recipe.selections.size() == 1 && recipe.selections.front()[kA] == kOutside &&
         recipe.selections.front()[kB] == kOutside;
}

// A union of clean operands whose facets cross in floats is made again with B shrunk instead of
// grown, which moves the faces that pass each other apart the other way; that one is taken if it
// is clean. Where an operand crosses itself the result cannot be clean, and stays as it comes.
std::optional<Combination> uniteTheOtherWay(const Operand& a, const Operand& b,
                                            const Recipe& recipe, int attempt) {
  try {
    const Scene scene(a, b, !recipe.growB, attempt);
    const Overlay overlay(scene, recipe);
    Combination combination = overlay.result();
    if (!combination.closed || overlay.crossesItself() ||
        overlay.crossesInFloats(combination.meshes.front()))
      return std::nullopt;
    return combination;
  } catch (const Degenerate&) {
    return std::nullopt;
  }
}

}  // namespace

Combination combine(const Operand& a, const Operand& b, const Recipe& recipe) {
  Combination failed;
  failed.failure = a.flaw.empty() ? b.flaw : a.flaw;
  if (!failed.failure.empty()) return failed;
  for (int attempt = 0; attempt < Scene::kAttempts; ++attempt) {
    try {
      const Scene scene(a, b, recipe.growB, attempt);
      const Overlay overlay(scene, recipe);
      Combination combination = overlay.result();
      if (isUnion(recipe) && combination.closed && !overlay.crossesItself() &&
          overlay.crossesInFloats(combination.meshes.front())) {
        if (auto other = uniteTheOtherWay(a, b, recipe, attempt)) return std::move(*other);
      }
      return combination;
    } catch (const Degenerate& error) {
      failed.failure = error.what();
    }
  }
  return failed;
}

}  // namespace csg
