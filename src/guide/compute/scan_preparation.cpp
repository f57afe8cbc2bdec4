#include "guide/compute/scan_preparation.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <numeric>
#include <queue>
#include <set>
#include <span>
#include <unordered_map>

#include "kernel/base/log.h"
#include "kernel/base/parallel.h"
#include "kernel/boolean/curtain.h"
#include "kernel/boolean/mesh_measures.h"
#include "kernel/boolean/repair/close_holes.h"
#include "kernel/boolean/repair/loop_filler.h"
#include "kernel/mesh/buckets.h"
#include "kernel/mesh/flat_mesh.h"

namespace {

QString tr(const char* text) { return QCoreApplication::translate("StentConstruction", text); }

constexpr int kFragmentPolygons = 50;
// The scan is welded within this as it comes, and its parts within this once their holes are
// closed.
constexpr double kFirstWeld = 1e-5;
constexpr double kSecondWeld = 1e-8;
// Above 1, the filling closes a loop rather than only cutting its sharp corners.
constexpr double kHoleClosing = 1.01;

// The part keeps its longest loop open, which is its border; all others are holes, however wide:
// one left open would become a shaft. A border that passes a vertex twice, as where a cut runs
// between two facets that meet at a corner, is found as several loops that share that vertex:
// the longest that runs mostly along the border is the border, and closing it would lay a patch
// across the scan; the others there are holes that meet it at that vertex. Gives the closings
// wider than can be trusted.
std::vector<ScanGap> closePartHoles(CFlatMesh& part) {
  const MK::List<Mesh::EdgeList> rims = part.getBoundaryLoops();
  int longest = 0;
  for (const auto& loop : rims) longest = std::max(longest, loop.count());
  std::set<std::pair<int, int>> border;
  for (const auto& loop : rims) {
    if (loop.count() < longest) continue;
    for (const Mesh::CPolygonEdge& side : loop) border.emplace(side.from, side.to);
  }
  const MK::List<Mesh::EdgeList> loops = findSimpleLoops(part);
  const Mesh::EdgeList* rim = nullptr;
  for (const Mesh::EdgeList& loop : loops) {
    const auto along = std::ranges::count_if(loop, [&](const Mesh::CPolygonEdge& side) {
      return border.contains({side.from, side.to});
    });
    if (2 * along > loop.count() && (!rim || loop.count() > rim->count())) rim = &loop;
  }
  const int before = part.getNumberOfPolygons();
  {
    LoopFiller filler(part);
    for (const Mesh::EdgeList& loop : loops) {
      if (loop.count() < longest && &loop != rim) filler.fill(loop, true, kHoleClosing);
    }
  }
  std::vector<ScanGap> gaps;
  if (part.getNumberOfPolygons() == before) return gaps;
  std::vector<int> added(part.getNumberOfPolygons() - before);
  std::iota(added.begin(), added.end(), before);
  CFlatMesh closings;
  part.copyPolygonsTo(added, closings);
  auto patches = closings.splitIntoComponents();
  if (patches.empty()) patches.push_back(std::make_unique<CFlatMesh>(std::move(closings)));
  for (auto& patch : patches) {
    if (patch->getBoundingBox().diagonal() <= kTrustedGapWidth) continue;
    double widest = 0;
    for (const Point3f& a : patch->vertices()) {
      for (const Point3f& b : patch->vertices())
        widest = std::max(widest, double((a - b).length()));
    }
    if (widest > kTrustedGapWidth) gaps.push_back({std::move(patch), widest});
  }
  return gaps;
}

// Across each side of each polygon: the polygon on the other side of its edge, where the edge has
// just these two sides.
class SidePairs {
 public:
  struct Across {
    int polygon = -1;     ///< -1 where the edge has one side, or more than two.
    bool rising = false;  ///< Whether that side runs from the lower vertex index to the higher.
  };

  explicit SidePairs(const CFlatMesh& mesh) : m_first(mesh.getNumberOfPolygons() + 1) {
    const int count = mesh.getNumberOfPolygons();
    for (int polygon = 0; polygon < count; ++polygon)
      m_first[polygon + 1] = m_first[polygon] + mesh.getPolygonSize(polygon);
    // Each polygon's sides go where those of the polygons before it end, on all cores.
    std::vector<std::uint64_t> keys(m_first.back());
    m_own.resize(keys.size());
    parallelFor(count, [&](int polygon) {
      int side = m_first[polygon];
      mesh.forEachSide(polygon, [&](int from, int to) {
        keys[side] = sideKey(from, to);
        m_own[side++] = {polygon, from < to};
      });
    });
    const std::vector<Across>& sides = m_own;
    m_across.resize(keys.size());
    // The sides of an edge share its lower vertex, and each vertex has a handful of sides.
    const Mesh::Buckets<int> byLower(mesh.getNumberOfVertices(), [&](auto put) {
      for (std::size_t k = 0; k < keys.size(); ++k) {
        put(static_cast<int>(keys[k] >> 32), static_cast<int>(k));
      }
    });
    // Each side is matched within its own vertex's group alone.
    parallelFor(byLower.keyCount(), [&](int vertex) {
      const std::span<const int> group = byLower[vertex];
      for (std::size_t i = 0; i < group.size(); ++i) {
        int partner = -1, sharing = 0;
        for (std::size_t j = 0; j < group.size(); ++j) {
          if (keys[group[j]] != keys[group[i]]) continue;
          ++sharing;
          if (j != i) partner = group[j];
        }
        if (sharing == 2) m_across[group[i]] = sides[partner];
      }
    });
  }

  const Across& across(int polygon, int corner) const {
    return m_across[m_first[polygon] + corner];
  }
  int sideCount(int polygon) const { return m_first[polygon + 1] - m_first[polygon]; }
  /// Whether the polygon's side from the corner runs from the lower vertex index to the higher.
  bool rises(int polygon, int corner) const { return m_own[m_first[polygon] + corner].rising; }

 private:
  std::vector<int> m_first;  ///< Of each polygon's sides.
  std::vector<Across> m_across;
  std::vector<Across> m_own;  ///< Each side itself.
};

// How a patch faces with the flips it has been given.
struct PatchFacing {
  double facing = 0;  ///< Its area along the working direction.
  double volume = 0;  ///< Three times what it encloses, if it is closed.
  bool closed = true;
};

// What each polygon adds to its patch's measures as it faces now: its area along the working
// direction and the cone to the origin that it spans, and whether each of its sides has another.
struct PolygonMeasures {
  std::vector<double> facing, volume;
  std::vector<char> paired;

  PolygonMeasures(const CFlatMesh& mesh, const SidePairs& sides,
                  const std::optional<Vec3d>& workingDirection)
      : facing(mesh.getNumberOfPolygons()),
        volume(mesh.getNumberOfPolygons()),
        paired(mesh.getNumberOfPolygons()) {
    parallelFor(mesh.getNumberOfPolygons(), [&](int polygon) {
      Vec3f normal;
      const double area = mesh.getPolygonNormalAndArea(polygon, normal);
      facing[polygon] = area * (workingDirection ? dot(Vec3d(normal), *workingDirection) : 1.0);
      volume[polygon] = area * dot(Vec3d(normal), Vec3d(Point3d(mesh.getPolygonCentroid(polygon))));
      bool all = true;
      for (int corner = 0; corner < mesh.getPolygonSize(polygon); ++corner) {
        all = all && sides.across(polygon, corner).polygon >= 0;
      }
      paired[polygon] = all;
    });
  }
};

// Summed by blocks of a fixed size, so that the sums repeat on any number of cores.
PatchFacing measurePatch(const std::vector<int>& patch, const std::vector<char>& flip,
                         const PolygonMeasures& measures) {
  constexpr int kBlock = 8192;
  const int count = static_cast<int>(patch.size());
  std::vector<PatchFacing> blocks((count + kBlock - 1) / kBlock);
  parallelForBlocks(count, kBlock, [&](int begin, int end) {
    PatchFacing& measured = blocks[begin / kBlock];
    for (int k = begin; k < end; ++k) {
      const int polygon = patch[k];
      // A turned polygon adds the same with its sign changed, which rounds alike.
      const double sign = flip[polygon] ? -1 : 1;
      measured.facing += sign * measures.facing[polygon];
      measured.volume += sign * measures.volume[polygon];
      measured.closed = measured.closed && measures.paired[polygon];
    }
  });
  PatchFacing measured;
  for (const PatchFacing& block : blocks) {
    measured.facing += block.facing;
    measured.volume += block.volume;
    measured.closed = measured.closed && block.closed;
  }
  return measured;
}

// Scans come with patches of facets that face the other way, and the clearance and the boolean both
// go by the facets' side. Across each edge of two facets the flip is passed on, so that every
// patch agrees with itself; a closed patch then faces out, an open one the working direction,
// towards which the teeth look out, or else the way most of it already does. `patches` gets how
// many patches there are.
int orientFacets(CFlatMesh& mesh, const std::optional<Vec3d>& workingDirection, int& patches) {
  const SidePairs sides(mesh);
  const PolygonMeasures measures(mesh, sides, workingDirection);
  const int count = mesh.getNumberOfPolygons();
  std::vector<int> patchOf(count, -1);
  std::vector<char> flip(count, 0);
  std::vector<char> closedPatch(count, 0);
  std::vector<int> doomed;
  patches = 0;
  for (int seed = 0; seed < count; ++seed) {
    if (patchOf[seed] >= 0) continue;
    ++patches;
    std::vector<int> patch{seed};
    patchOf[seed] = seed;
    for (std::size_t next = 0; next < patch.size(); ++next) {
      const int polygon = patch[next];
      for (int corner = 0; corner < sides.sideCount(polygon); ++corner) {
        const SidePairs::Across& other = sides.across(polygon, corner);
        if (other.polygon < 0 || patchOf[other.polygon] >= 0) continue;
        const bool rising = sides.rises(polygon, corner) != static_cast<bool>(flip[polygon]);
        // Neighbours that agree run through a shared side in opposite directions.
        flip[other.polygon] = other.rising == rising;
        patchOf[other.polygon] = seed;
        patch.push_back(other.polygon);
      }
    }
    const PatchFacing measured = measurePatch(patch, flip, measures);
    // A closed part, a crown or a cast scanned all round, faces every way alike: it faces out,
    // so that it encloses what it bounds. Without a direction, an open patch keeps the side that
    // most of its area faces already.
    const bool turnPatch = measured.closed    ? measured.volume < 0
                           : workingDirection ? measured.facing < 0
                                              : false;
    closedPatch[seed] = measured.closed;
    for (int polygon : patch) {
      if (static_cast<bool>(flip[polygon]) != turnPatch) doomed.push_back(polygon);
    }
  }
  if (!workingDirection) {
    // Facing counts only with a direction: keep each open patch's majority.
    std::erase_if(doomed, [&](int polygon) { return !closedPatch[patchOf[polygon]]; });
    std::unordered_map<int, double> flippedArea, keptArea;
    for (int polygon = 0; polygon < count; ++polygon) {
      Vec3f normal;
      (flip[polygon] ? flippedArea : keptArea)[patchOf[polygon]] +=
          mesh.getPolygonNormalAndArea(polygon, normal);
    }
    for (int polygon = 0; polygon < count; ++polygon) {
      const int patch = patchOf[polygon];
      if (closedPatch[patch]) continue;
      const bool minorityFlipped = flippedArea[patch] < keptArea[patch];
      if (static_cast<bool>(flip[polygon]) == minorityFlipped) doomed.push_back(polygon);
    }
  }
  if (!doomed.empty()) mesh.flipPolygons(doomed);
  return static_cast<int>(doomed.size());
}

// Whether `b` runs round the corners of `a` the other way.
bool runsBack(std::span<const int> a, std::span<const int> b) {
  const std::size_t n = a.size();
  if (b.size() != n || n < 3) return false;
  const auto start = std::ranges::find(b, a[0]);
  if (start == b.end()) return false;
  const std::size_t k = start - b.begin();
  for (std::size_t i = 1; i < n; ++i) {
    if (a[i] != b[(k + n - i) % n]) return false;
  }
  return true;
}

// For each facet of the pairs, how many of its sides run opposite to a side of a facet other
// than the pair's, as sides of neighbours that agree do, less how many run the same way.
std::vector<std::array<int, 2>> agreementWithNeighbours(
    const CFlatMesh& mesh, const std::vector<std::array<int, 2>>& pairs) {
  struct Member {
    int pair, which;
  };
  std::unordered_map<std::uint64_t, std::vector<Member>> bySide;
  const auto key = [](int from, int to) {
    return std::uint64_t(std::uint32_t(from)) << 32 | std::uint32_t(to);
  };
  for (int k = 0; k < std::ssize(pairs); ++k) {
    for (int which : {0, 1}) {
      mesh.forEachSide(pairs[k][which], [&](int from, int to) {
        bySide[key(from, to)].push_back({k, which});
      });
    }
  }
  std::vector<std::array<int, 2>> agreement(pairs.size(), {0, 0});
  for (int other = 0; other < mesh.getNumberOfPolygons(); ++other) {
    mesh.forEachSide(other, [&](int from, int to) {
      for (const auto& [side, sign] : {std::pair{key(to, from), 1}, {key(from, to), -1}}) {
        const auto found = bySide.find(side);
        if (found == bySide.end()) continue;
        for (const Member& member : found->second) {
          if (std::ranges::find(pairs[member.pair], other) == pairs[member.pair].end())
            agreement[member.pair][member.which] += sign;
        }
      }
    });
  }
  return agreement;
}

// A scan may hold a facet twice, once each way round: the surface faces both ways there, and the
// template cut from it keeps edges between facets that face opposite ways. Of each such pair the
// facet that its neighbours disagree with is dropped; the surface stays as it was. Gives how many.
int dropFacetsDoubledBack(CFlatMesh& mesh) {
  const int count = mesh.getNumberOfPolygons();
  // A pair shares its smallest corner, so each facet is compared with a handful of others.
  const Mesh::Buckets<int> bySmallest(mesh.getNumberOfVertices(), [&](auto put) {
    for (int polygon = 0; polygon < count; ++polygon) {
      const std::span<const int> corners = mesh.getPolygonVertices(polygon);
      if (!corners.empty()) put(std::ranges::min(corners), polygon);
    }
  });
  std::vector<std::array<int, 2>> pairs;
  for (int vertex = 0; vertex < bySmallest.keyCount(); ++vertex) {
    const std::span<const int> group = bySmallest[vertex];
    for (std::size_t i = 0; i < group.size(); ++i) {
      for (std::size_t j = i + 1; j < group.size(); ++j) {
        if (runsBack(mesh.getPolygonVertices(group[i]), mesh.getPolygonVertices(group[j])))
          pairs.push_back({group[i], group[j]});
      }
    }
  }
  if (pairs.empty()) return 0;
  const std::vector<std::array<int, 2>> agreement = agreementWithNeighbours(mesh, pairs);
  std::vector<int> doomed;
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    doomed.push_back(pairs[k][agreement[k][0] >= agreement[k][1] ? 1 : 0]);
  }
  std::ranges::sort(doomed);
  doomed.erase(std::ranges::unique(doomed).begin(), doomed.end());
  mesh.deletePolygons(doomed);
  return static_cast<int>(doomed.size());
}

// The parts of the welded scan, which it may leave moved from, but its fragments, which `prepared`
// notes as ignored and `dropped` counts, with their holes closed, which it notes as gaps: put
// together and welded again. `patches` is how many patches orienting the facets found.
std::unique_ptr<CFlatMesh> partsWithHolesClosed(CFlatMesh& welded, int patches,
                                                PreparedScan& prepared, int& dropped) {
  // A scan whose facets all lie in one patch, joined through the sides that two of them share, is
  // one part, as it mostly is.
  auto parts =
      patches == 1 ? std::vector<std::unique_ptr<CFlatMesh>>() : welded.splitIntoComponents();
  if (parts.empty()) parts.push_back(std::make_unique<CFlatMesh>(std::move(welded)));
  std::vector<std::unique_ptr<CFlatMesh>> kept;
  bool closedFromOwnVertices = true;
  for (auto& part : parts) {
    if (part->getNumberOfPolygons() <= kFragmentPolygons) {
      ++dropped;
      prepared.ignored.push_back(part->getBoundingBox());
      continue;
    }
    const int vertices = part->getNumberOfVertices();
    for (ScanGap& gap : closePartHoles(*part)) prepared.gaps.push_back(std::move(gap));
    closedFromOwnVertices = closedFromOwnVertices && part->getNumberOfVertices() == vertices;
    kept.push_back(std::move(part));
  }
  // A scan of one part, the most common, is taken as it is rather than copied.
  auto copy = kept.size() == 1 ? std::move(kept.front()) : std::make_unique<CFlatMesh>();
  if (kept.size() > 1) {
    for (const auto& part : kept) copy->appendMesh(*part);
  }
  // A weld within less than the first merges none of the vertices that the first kept, and the
  // closing adds none where it closes the holes from their own vertices: then only the polygons
  // that the closing may have collapsed or repeated go, as the weld would take them out. Parts put
  // together, and scans whose rounding is coarser than the first weld, are welded again.
  if (kept.size() == 1 && closedFromOwnVertices && copy->weldTolerance(kSecondWeld) < kFirstWeld) {
    copy->removePolygonsWithRepeatedVertices();
    copy->removeUnusedVertices();
  } else {
    copy->mergeDuplicateVertices(kSecondWeld);
  }
  return copy;
}

}  // namespace

PreparedScan cleanScanForDifference(const CFlatMesh& scan,
                                    const std::optional<Vec3d>& workingDirection) {
  PreparedScan prepared;
  CFlatMesh welded(scan);
  welded.mergeDuplicateVertices(kFirstWeld);
  if (const int dropped = dropFacetsDoubledBack(welded)) {
    prepared.notes.push_back(
        dropped == 1
            ? tr("1 facet of the model scan lay doubled back on another and was left out.")
            : tr("%1 facets of the model scan lay doubled back on others and were left out.")
                  .arg(dropped));
  }
  int patches = 0;
  if (const int turned = orientFacets(welded, workingDirection, patches)) {
    prepared.notes.push_back(
        turned == 1 ? tr("1 facet of the model scan faced into it and was turned.")
                    : tr("%1 facets of the model scan faced into it and were turned.").arg(turned));
  }

  int dropped = 0;
  auto copy = partsWithHolesClosed(welded, patches, prepared, dropped);
  if (dropped > 0) {
    prepared.notes.push_back(
        dropped == 1 ? tr("1 loose fragment of the model scan was ignored.")
                     : tr("%1 loose fragments of the model scan were ignored.").arg(dropped));
  }
  // The edges, for the curtain's test of the rim against the body, beside the offset's structures.
  auto edges = std::async(std::launch::async, [&copy] { copy->boundaryEdges(); });
  prepareOffsetSurface(*copy);
  edges.get();
  prepared.mesh = std::move(copy);
  return prepared;
}

bool reachesOverTheBorder(const CFlatMesh& cleaned, const CFlatMesh& body,
                          const std::optional<Vec3d>& workingDirection) {
  return workingDirection && boundaryStripIntersects(&body, &cleaned);
}

namespace {

// Held near where `reach` says the body's parts are, or everywhere without it.
PreparedScan offsetHeldNear(PreparedScan cleaned, const OffsetReach* reach, double clearance,
                            const std::function<void(const CFlatMesh& surface)>& beside = {}) {
  PreparedScan prepared = std::move(cleaned);
  // The cleaned scan is the surface, with what was built on it; the offset moves a copy.
  prepared.surface = std::move(prepared.mesh);
  // Ended before the surface can go, whatever the offset does.
  std::future<void> alongside;
  if (beside) {
    alongside = std::async(std::launch::async,
                           [&beside, &surface = *prepared.surface] { beside(surface); });
  }
  prepared.mesh = std::make_unique<CFlatMesh>(*prepared.surface);
  prepared.slits =
      offsetKeepingClearance(*prepared.mesh, clearance, reach, prepared.surface.get()).slits;
  if (alongside.valid()) alongside.get();
  return prepared;
}

}  // namespace

PreparedScan offsetCleanedScan(PreparedScan cleaned, std::span<const CFlatMesh* const> bodyParts,
                               double clearance) {
  if (bodyParts.empty()) return offsetHeldNear(std::move(cleaned), nullptr, clearance);
  const OffsetReach reach(bodyParts);
  return offsetHeldNear(std::move(cleaned), &reach, clearance);
}

PreparedScan offsetCleanedScan(PreparedScan cleaned, const OffsetReach& reach, double clearance,
                               const std::function<void(const CFlatMesh& surface)>& beside) {
  return offsetHeldNear(std::move(cleaned), &reach, clearance, beside);
}

PreparedScan finishScanForDifference(PreparedScan cleaned, const CFlatMesh& body,
                                     const std::optional<Vec3d>& workingDirection,
                                     double clearance) {
  CFlatMesh& scan = *cleaned.mesh;
  if (reachesOverTheBorder(scan, body, workingDirection)) {
    setOuterAngleOnBoundaries(scan, 0.75);
    addCurtainToBoundary(scan, -*workingDirection, 0.3);
    prepareOffsetSurface(scan);
    if (logfile::isLogging()) scan.writePolFile(logfile::debugPath("Diff-Cutain-Prolongatedpol"));
  }
  const CFlatMesh* const parts[] = {&body};
  return offsetCleanedScan(std::move(cleaned), parts, clearance);
}

PreparedScan prepareScanForDifference(const CFlatMesh& scan, const CFlatMesh& body,
                                      const std::optional<Vec3d>& workingDirection,
                                      double clearance) {
  return finishScanForDifference(cleanScanForDifference(scan, workingDirection), body,
                                 workingDirection, clearance);
}
