#include "kernel/boolean/engine/patches.h"

#include <algorithm>

#include "kernel/base/parallel.h"
#include "kernel/boolean/engine/linked_levels.h"
#include "kernel/boolean/engine/min_cut.h"
#include "kernel/boolean/engine/triangle_sets.h"

namespace csg {
namespace {

// Calls `visit(edge, first, second)` for the triangles at every edge that is no cut line.
template <class Visit>
void forEachUncutPair(const Arrangement& arrangement, const EdgeTable& edges, Visit visit) {
  auto cut = arrangement.cuts.begin();
  const auto end = arrangement.cuts.end();
  edges.forEachEdge([&](Edge edge, std::span<const EdgeTable::Use> uses) {
    while (cut != end && cut->edge < edge) ++cut;
    if (cut != end && cut->edge == edge) return;
    for (std::size_t i = 1; i < uses.size(); ++i) visit(edge, uses[0].triangle, uses[i].triangle);
  });
}

// The pairs of triangles at every edge that is no cut line, in the order of the edges, walked by
// blocks of their lower points on all cores.
std::vector<Edge> uncutPairs(const Arrangement& arrangement, const EdgeTable& edges,
                             int pointCount) {
  constexpr int kGrain = 65536;
  const std::vector<CutEdge>& cuts = arrangement.cuts;
  std::vector<std::vector<Edge>> blocks(pointCount / kGrain + 1);
  parallelForBlocks(pointCount, kGrain, [&](int begin, int end) {
    std::vector<Edge> pairs;
    auto cut =
        std::ranges::lower_bound(cuts, begin, {}, [](const CutEdge& at) { return at.edge.first; });
    edges.forEachEdgeFrom(begin, end, [&](Edge edge, std::span<const EdgeTable::Use> uses) {
      while (cut != cuts.end() && cut->edge < edge) ++cut;
      if (cut != cuts.end() && cut->edge == edge) return;
      for (std::size_t i = 1; i < uses.size(); ++i)
        pairs.emplace_back(uses[0].triangle, uses[i].triangle);
    });
    blocks[begin / kGrain] = std::move(pairs);
  });
  return concatenate(blocks);
}

UnsetVector<int> numberSets(LinkedLevels& sets, std::size_t size) {
  UnsetVector<int> numbers(size);
  for (int member = 0, count = 0; member < std::ssize(numbers); ++member) {
    const int root = sets.root(member);
    numbers[member] = root == member ? count++ : numbers[root];
  }
  return numbers;
}

// The number of each triangle's region between the cut lines. Joining all triangles at a point that
// is on no line spares sorting the edges of the whole scene. But sheets that only touch in a point
// may lie at different depths in their own operand, so where that counts, edges alone join.
UnsetVector<int> findRegions(const Arrangement& arrangement, bool byEdgesAlone) {
  std::vector<char> onLine(arrangement.pointCount(), byEdgesAlone);
  for (const CutEdge& cut : arrangement.cuts)
    onLine[cut.edge.first] = onLine[cut.edge.second] = true;

  TriangleSets sets = trianglesAtPoints(arrangement.triangles, onLine);
  // The links across blocks take one thread while the others look for the edges on lines.
  const EdgeTable edges(onLine.size(), arrangement.triangles, byEdgesAlone ? nullptr : &onLine,
                        [&sets] { sets.linkAcross(); });
  for (const auto& [first, second] : uncutPairs(arrangement, edges, arrangement.pointCount()))
    sets.link(first, second);
  return sets.numbers();
}

// Chooses the triangles behind unfinished cut lines so that the result has the least open edge.
// Ways along mesh edges zigzag, so they count half.
UnsetVector<int> divideLeakingRegions(const Arrangement& arrangement,
                                      const UnsetVector<int>& regions,
                                      const std::vector<CutEdge>& leaks) {
  MinCut choice(static_cast<int>(regions.size()));
  std::vector<bool> leaking(regions.size());
  for (const CutEdge& leak : leaks) {
    const std::int64_t weight = 2 * gridLength(arrangement, leak.edge);
    choice.pull(leak.behind, weight);
    choice.pull(leak.front, -weight);
    leaking[regions[leak.front]] = true;
  }
  const EdgeTable edges(arrangement.pointCount(), arrangement.triangles);
  forEachUncutPair(arrangement, edges, [&](Edge edge, int first, int second) {
    if (leaking[regions[first]]) choice.join(first, second, gridLength(arrangement, edge));
  });
  const std::vector<bool> behind = choice.solve();

  LinkedLevels sets(regions.size());
  forEachUncutPair(arrangement, edges, [&](Edge, int first, int second) {
    if (behind[first] == behind[second]) sets.link(first, second);
  });
  return numberSets(sets, regions.size());
}

UnsetVector<int> numberPatches(const Scene& scene, const Arrangement& arrangement,
                               bool untangling) {
  UnsetVector<int> regions = findRegions(arrangement, untangling);
  std::vector<CutEdge> leaks;
  for (const CutEdge& cut : arrangement.cuts) {
    const bool byOther = scene.operandOf(cut.face) != scene.operandOf(cut.crossedBy);
    if (byOther && regions[cut.front] == regions[cut.behind]) leaks.push_back(cut);
  }
  if (leaks.empty()) return regions;
  return divideLeakingRegions(arrangement, regions, leaks);
}

// A run of triangles of one patch: where it begins, how many, their area, and the first of the
// largest.
struct PatchRun {
  int patch;
  int first;
  int count = 0;
  double area = 0;
  int largestTriangle = -1;
  double largestArea = -1;
};

// The connected parts that the cut lines join, for the patches up to the highest that a line
// touches: the others are parts of their own, which no line crosses.
struct PartLinks {
  std::vector<int> root;
  std::vector<char> crossed;  ///< Whether the other operand crosses the patch.
};

PartLinks linkParts(const Scene& scene, const Arrangement& arrangement,
                    const UnsetVector<int>& patchOf) {
  const std::vector<CutEdge>& cuts = arrangement.cuts;
  int highest = -1;
  for (const CutEdge& cut : cuts)
    highest = std::max({highest, patchOf[cut.front], patchOf[cut.behind]});
  LinkedLevels parts(highest + 1);
  PartLinks links{std::vector<int>(highest + 1), std::vector<char>(highest + 1)};
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    const int front = patchOf[cuts[i].front];
    parts.link(front, patchOf[cuts[i].behind]);
    if (scene.operandOf(cuts[i].face) != scene.operandOf(cuts[i].crossedBy)) {
      links.crossed[front] = true;
    } else if (i > 0 && cuts[i].edge == cuts[i - 1].edge) {
      parts.link(front, patchOf[cuts[i - 1].front]);
    }
  }
  for (int patch = 0; patch <= highest; ++patch) links.root[patch] = parts.root(patch);
  return links;
}

void measureParts(const PartLinks& links, Patches& patches) {
  const int linked = static_cast<int>(links.root.size());
  for (int index = 0; index < std::ssize(patches.all); ++index) {
    Patch& patch = patches.all[index];
    patch.part = index < linked ? links.root[index] : index;
    patches.all[patch.part].partSize += patch.triangleCount;
    patches.all[patch.part].partCrossed |= index < linked && links.crossed[index];
  }
  for (Patch& patch : patches.all) {
    patch.partSize = patches.all[patch.part].partSize;
    patch.partCrossed = patches.all[patch.part].partCrossed;
  }
}

// The areas, the counts and the largest triangles are taken on all cores, by runs of triangles of
// one patch in blocks that do not depend on the cores, and each patch's area is summed from its
// runs' in their order; the cut lines join the patches into parts beside them.
void measurePatches(const Scene& scene, const Arrangement& arrangement, Patches& patches) {
  constexpr int kGrain = 16384;
  const UnsetVector<int>& patchOf = patches.ofTriangle;
  const int count = static_cast<int>(patchOf.size());
  std::vector<std::vector<PatchRun>> blocks(count / kGrain + 1);
  PartLinks links;
  const auto measureRuns = [&](int begin, int end) {
    // The run is kept here and the runs moved in once: the blocks' lists share cache lines.
    std::vector<PatchRun> runs;
    PatchRun run{patchOf[begin], begin};
    for (int triangle = begin; triangle < end; ++triangle) {
      const auto placeOf = [&](int k) {
        return Point3d(arrangement.place(arrangement.triangles[triangle][k]).data());
      };
      const double area = cross(placeOf(1) - placeOf(0), placeOf(2) - placeOf(0)).length() / 2;
      if (run.patch != patchOf[triangle]) {
        runs.push_back(run);
        run = {patchOf[triangle], triangle};
      }
      ++run.count;
      run.area += area;
      if (area > run.largestArea) run.largestArea = area, run.largestTriangle = triangle;
    }
    runs.push_back(run);
    blocks[begin / kGrain] = std::move(runs);
  };
  // The pieces of the crossed faces come last, and their points lie apart.
  parallelForBlocksBeside([&] { links = linkParts(scene, arrangement, patchOf); }, count, kGrain,
                          lastBlocksFirst(count, kGrain, measureRuns));
  // Patches are numbered in the order of their first triangles.
  std::vector<double> largestAreas;
  for (const std::vector<PatchRun>& runs : blocks) {
    for (const PatchRun& run : runs) {
      if (run.patch == std::ssize(patches.all)) {
        patches.all.push_back({.operand = scene.operandOf(arrangement.faces[run.first])});
        largestAreas.push_back(-1);
      }
      Patch& patch = patches.all[run.patch];
      patch.triangleCount += run.count;
      patch.area += run.area;
      if (run.largestArea > largestAreas[run.patch]) {
        largestAreas[run.patch] = run.largestArea;
        patch.largestTriangle = run.largestTriangle;
      }
    }
  }
  measureParts(links, patches);
}

}  // namespace

// Coarsened so that sums over any mesh stay far from overflow.
std::int64_t gridLength(const Arrangement& arrangement, Edge edge) {
  const double length = distanceBetween(Point3d(arrangement.place(edge.first).data()),
                                        Point3d(arrangement.place(edge.second).data()));
  return 1 + static_cast<std::int64_t>(length / 4096);
}

Patches findPatches(const Scene& scene, const Arrangement& arrangement, bool untangling) {
  Patches patches;
  patches.ofTriangle = numberPatches(scene, arrangement, untangling);
  measurePatches(scene, arrangement, patches);
  return patches;
}

}  // namespace csg
