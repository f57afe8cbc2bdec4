#include "kernel/boolean/engine/patches.h"

#include "kernel/boolean/engine/linked_levels.h"
#include "kernel/boolean/engine/min_cut.h"

namespace csg {
namespace {

// The triangles of an arrangement, joined wherever no cut line runs between them.
class Neighbours {
 public:
  explicit Neighbours(const Arrangement& arrangement)
      : m_arrangement(arrangement), m_edges(arrangement.mesh) {}

  template <class Visit>
  void forEachPair(Visit visit) const {
    auto cut = m_arrangement.cuts.begin();
    const auto end = m_arrangement.cuts.end();
    m_edges.forEachEdge([&](Edge edge, std::span<const EdgeTable::Use> uses) {
      while (cut != end && cut->edge < edge) ++cut;
      if (cut != end && cut->edge == edge) return;
      for (std::size_t i = 1; i < uses.size(); ++i) visit(edge, uses[0].triangle, uses[i].triangle);
    });
  }

  // The number of each triangle's region, where only triangles of equal `sides` are joined.
  std::vector<int> regions(const std::vector<bool>& sides) const {
    LinkedLevels sets(sides.size());
    forEachPair([&](Edge, int first, int second) {
      if (sides[first] == sides[second]) sets.link(first, second);
    });
    std::vector<int> numbers(sides.size());
    for (int triangle = 0, count = 0; triangle < std::ssize(numbers); ++triangle) {
      const int root = sets.root(triangle);
      numbers[triangle] = root == triangle ? count++ : numbers[root];
    }
    return numbers;
  }

 private:
  const Arrangement& m_arrangement;
  EdgeTable m_edges;
};

// Chooses the triangles behind unfinished cut lines so that the result has the least open edge.
// Ways along mesh edges zigzag, so they count half.
std::vector<bool> sidesOfLeaks(const Arrangement& arrangement, const Neighbours& neighbours,
                               const std::vector<int>& regions, const std::vector<CutEdge>& leaks) {
  MinCut choice(static_cast<int>(regions.size()));
  std::vector<bool> leaking(regions.size());
  for (const CutEdge& leak : leaks) {
    const std::int64_t weight = 2 * gridLength(arrangement, leak.edge);
    choice.pull(leak.behind, weight);
    choice.pull(leak.front, -weight);
    leaking[regions[leak.front]] = true;
  }
  neighbours.forEachPair([&](Edge edge, int first, int second) {
    if (leaking[regions[first]]) choice.join(first, second, gridLength(arrangement, edge));
  });
  return choice.solve();
}

std::vector<int> numberPatches(const Scene& scene, const Arrangement& arrangement) {
  const Neighbours neighbours(arrangement);
  std::vector<int> regions = neighbours.regions(std::vector<bool>(arrangement.faces.size()));
  std::vector<CutEdge> leaks;
  for (const CutEdge& cut : arrangement.cuts) {
    const bool byOther = scene.operandOf(cut.face) != scene.operandOf(cut.crossedBy);
    if (byOther && regions[cut.front] == regions[cut.behind]) leaks.push_back(cut);
  }
  if (leaks.empty()) return regions;
  return neighbours.regions(sidesOfLeaks(arrangement, neighbours, regions, leaks));
}

void measurePatches(const Scene& scene, const Arrangement& arrangement, Patches& patches) {
  std::vector<double> largestAreas;
  for (int triangle = 0; triangle < std::ssize(patches.ofTriangle); ++triangle) {
    const std::size_t index = patches.ofTriangle[triangle];
    if (index == patches.all.size()) {
      patches.all.push_back({.operand = scene.operandOf(arrangement.faces[triangle])});
      largestAreas.push_back(-1);
    }
    const auto placeOf = [&](int k) {
      return Point3d(arrangement.places[arrangement.mesh.triangles[triangle][k]].data());
    };
    const double area = cross(placeOf(1) - placeOf(0), placeOf(2) - placeOf(0)).length() / 2;
    Patch& patch = patches.all[index];
    ++patch.triangleCount;
    patch.area += area;
    if (area > largestAreas[index]) {
      largestAreas[index] = area;
      patch.largestTriangle = triangle;
    }
  }
}

void measureParts(const Scene& scene, const Arrangement& arrangement, Patches& patches) {
  LinkedLevels parts(patches.all.size());
  const std::vector<CutEdge>& cuts = arrangement.cuts;
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    const int front = patches.ofTriangle[cuts[i].front];
    parts.link(front, patches.ofTriangle[cuts[i].behind]);
    if (scene.operandOf(cuts[i].face) != scene.operandOf(cuts[i].crossedBy)) {
      patches.all[front].partCrossed = true;
    } else if (i > 0 && cuts[i].edge == cuts[i - 1].edge) {
      parts.link(front, patches.ofTriangle[cuts[i - 1].front]);
    }
  }
  for (int index = 0; index < std::ssize(patches.all); ++index) {
    Patch& patch = patches.all[index];
    patch.part = parts.root(index);
    patches.all[patch.part].partSize += patch.triangleCount;
    patches.all[patch.part].partCrossed |= patch.partCrossed;
  }
  for (Patch& patch : patches.all) {
    patch.partSize = patches.all[patch.part].partSize;
    patch.partCrossed = patches.all[patch.part].partCrossed;
  }
}

}  // namespace

// Coarsened so that sums over any mesh stay far from overflow.
std::int64_t gridLength(const Arrangement& arrangement, Edge edge) {
  const double length = distanceBetween(Point3d(arrangement.places[edge.first].data()),
                                        Point3d(arrangement.places[edge.second].data()));
  return 1 + static_cast<std::int64_t>(length / 4096);
}

Patches findPatches(const Scene& scene, const Arrangement& arrangement) {
  Patches patches;
  patches.ofTriangle = numberPatches(scene, arrangement);
  measurePatches(scene, arrangement, patches);
  measureParts(scene, arrangement, patches);
  return patches;
}

}  // namespace csg
