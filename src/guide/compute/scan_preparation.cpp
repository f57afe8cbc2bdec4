#include "guide/compute/scan_preparation.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <queue>
#include <span>
#include <unordered_map>

#include "kernel/base/log.h"
#include "kernel/boolean/curtain.h"
#include "kernel/boolean/mesh_measures.h"
#include "kernel/boolean/repair/close_holes.h"
#include "kernel/mesh/flat_mesh.h"

namespace {

QString tr(const char* text) { return QCoreApplication::translate("StentConstruction", text); }

constexpr int kFragmentPolygons = 50;

// The part keeps its longest loop open, which is its border; all others are holes, however wide:
// one left open would become a shaft. Gives the closings wider than can be trusted.
std::vector<ScanGap> closePartHoles(CFlatMesh& part) {
  int longest = 0;
  for (const auto& loop : part.getBoundaryLoops()) longest = std::max(longest, loop.count());
  const int before = part.getNumberOfPolygons();
  std::vector<ScanGap> gaps;
  if (!closeHoles(part, longest)) return gaps;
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

struct Side {
  std::uint64_t key;
  int polygon;
  bool rising;  ///< Whether it runs from the lower vertex index to the higher.
};

// Every side of every polygon, sorted so that those between the same two vertices lie together.
class SideTable {
 public:
  explicit SideTable(const CFlatMesh& mesh) : m_firstOfPolygon(mesh.getNumberOfPolygons() + 1) {
    std::vector<Side> sides;
    for (int polygon = 0; polygon < mesh.getNumberOfPolygons(); ++polygon) {
      m_firstOfPolygon[polygon] = static_cast<int>(sides.size());
      mesh.forEachSide(polygon, [&](int from, int to) {
        sides.push_back({sideKey(from, to), polygon, from < to});
      });
    }
    m_firstOfPolygon.back() = static_cast<int>(sides.size());
    std::vector<int> order(sides.size());
    std::iota(order.begin(), order.end(), 0);
    std::ranges::sort(order, [&](int a, int b) {
      return sides[a].key != sides[b].key ? sides[a].key < sides[b].key : a < b;
    });
    m_sorted.resize(sides.size());
    m_placeOf.resize(sides.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
      m_sorted[k] = sides[order[k]];
      m_placeOf[order[k]] = static_cast<int>(k);
    }
    m_groupStart.resize(sides.size());
    m_groupEnd.resize(sides.size());
    for (std::size_t first = 0; first < m_sorted.size();) {
      std::size_t end = first + 1;
      while (end < m_sorted.size() && m_sorted[end].key == m_sorted[first].key) ++end;
      for (std::size_t k = first; k < end; ++k) {
        m_groupStart[k] = static_cast<int>(first);
        m_groupEnd[k] = static_cast<int>(end);
      }
      first = end;
    }
  }

  /// The sides that share the `corner`-th side of the polygon, itself among them.
  std::span<const Side> sharing(int polygon, int corner) const {
    const int place = m_placeOf[m_firstOfPolygon[polygon] + corner];
    return std::span(m_sorted).subspan(m_groupStart[place],
                                       m_groupEnd[place] - m_groupStart[place]);
  }

 private:
  std::vector<int> m_firstOfPolygon;
  std::vector<Side> m_sorted;
  std::vector<int> m_placeOf;
  std::vector<int> m_groupStart, m_groupEnd;
};

// How a patch faces with the flips it has been given.
struct PatchFacing {
  double facing = 0;  ///< Its area along the working direction.
  double volume = 0;  ///< Three times what it encloses, if it is closed.
  bool closed = true;
};

PatchFacing measurePatch(const CFlatMesh& mesh, const std::vector<int>& patch,
                         const std::vector<char>& flip, const SideTable& sides,
                         const std::optional<Vec3d>& workingDirection) {
  PatchFacing measured;
  for (int polygon : patch) {
    Vec3f normal;
    const double area = mesh.getPolygonNormalAndArea(polygon, normal);
    const double sign = flip[polygon] ? -1 : 1;
    measured.facing +=
        sign * area * (workingDirection ? dot(Vec3d(normal), *workingDirection) : 1.0);
    measured.volume +=
        sign * area * dot(Vec3d(normal), Vec3d(Point3d(mesh.getPolygonCentroid(polygon))));
    for (int corner = 0; corner < mesh.getPolygonSize(polygon); ++corner) {
      measured.closed = measured.closed && sides.sharing(polygon, corner).size() == 2;
    }
  }
  return measured;
}

// Scans come with patches of facets that face the other way, and the clearance and the boolean both
// go by the facets' side. Across each edge of two facets the flip is passed on, so that every
// patch agrees with itself; a closed patch then faces out, an open one the working direction,
// towards which the teeth look out, or else the way most of it already does.
int orientFacets(CFlatMesh& mesh, const std::optional<Vec3d>& workingDirection) {
  const SideTable sides(mesh);
  const int count = mesh.getNumberOfPolygons();
  std::vector<int> patchOf(count, -1);
  std::vector<char> flip(count, 0);
  std::vector<char> closedPatch(count, 0);
  std::vector<int> doomed;
  for (int seed = 0; seed < count; ++seed) {
    if (patchOf[seed] >= 0) continue;
    std::vector<int> patch{seed};
    patchOf[seed] = seed;
    for (std::size_t next = 0; next < patch.size(); ++next) {
      const int polygon = patch[next];
      int corner = 0;
      mesh.forEachSide(polygon, [&](int from, int to) {
        const auto shared = sides.sharing(polygon, corner++);
        if (shared.size() != 2) return;
        const Side& other = shared[0].polygon == polygon ? shared[1] : shared[0];
        if (patchOf[other.polygon] >= 0) return;
        const bool rising = (from < to) != static_cast<bool>(flip[polygon]);
        // Neighbours that agree run through a shared side in opposite directions.
        flip[other.polygon] = other.rising == rising;
        patchOf[other.polygon] = seed;
        patch.push_back(other.polygon);
      });
    }
    const PatchFacing measured = measurePatch(mesh, patch, flip, sides, workingDirection);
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

}  // namespace

PreparedScan prepareScanForDifference(const CFlatMesh& scan, const CFlatMesh& body,
                                      const std::optional<Vec3d>& workingDirection,
                                      double clearance) {
  PreparedScan prepared;
  CFlatMesh welded(scan);
  welded.mergeDuplicateVertices(1e-5);
  if (const int turned = orientFacets(welded, workingDirection)) {
    prepared.notes.push_back(
        turned == 1 ? tr("1 facet of the model scan faced into it and was turned.")
                    : tr("%1 facets of the model scan faced into it and were turned.").arg(turned));
  }

  auto copy = std::make_unique<CFlatMesh>();
  int dropped = 0;
  auto parts = welded.splitIntoComponents();
  if (parts.empty()) parts.push_back(std::make_unique<CFlatMesh>(std::move(welded)));
  for (auto& part : parts) {
    if (part->getNumberOfPolygons() <= kFragmentPolygons) {
      ++dropped;
      continue;
    }
    for (ScanGap& gap : closePartHoles(*part)) prepared.gaps.push_back(std::move(gap));
    copy->appendMesh(*part);
  }
  copy->mergeDuplicateVertices(1e-8);
  if (dropped > 0) {
    prepared.notes.push_back(
        dropped == 1 ? tr("1 loose fragment of the model scan was ignored.")
                     : tr("%1 loose fragments of the model scan were ignored.").arg(dropped));
  }

  if (workingDirection && boundaryStripIntersects(&body, copy.get())) {
    setOuterAngleOnBoundaries(*copy, 0.75);
    addCurtainToBoundary(*copy, -*workingDirection, 0.3);
    if (logfile::isLogging()) copy->writePolFile(logfile::debugPath("Diff-Cutain-Prolongatedpol"));
  }
  prepared.surface = std::make_unique<CFlatMesh>(*copy);
  prepared.slits = offsetKeepingClearance(*copy, clearance, &body, prepared.surface.get()).slits;
  prepared.mesh = std::move(copy);
  return prepared;
}
