#include "kernel/boolean/repair/mend_solid.h"

#include <algorithm>
#include <array>
#include <map>
#include <numeric>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "kernel/boolean/repair/close_holes.h"
#include "kernel/boolean/repair/crossing_nudge.h"
#include "kernel/boolean/repair/patch_bulk.h"
#include "kernel/boolean/repair/surface_fill.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/geometry/triangle.h"

namespace {

constexpr int kRelaxSteps = 10;
// How far a relaxed vertex may lie off the surface of the patch as it was, at least. A fold of
// facets of some width, a vertex dragged across its neighbours, may need its vertices drawn as far
// as its narrowest facet is wide; a fold with a sliver in it, as rounding makes them, is
// uncrumpled by micrometres: drawn farther, the patch no longer follows the surface that it
// smooths and cuts the edges in it, such as the rim of the wall that a sleeve sits in. A
// hundredth of a millimetre is far below what a printer resolves.
constexpr double kRelaxDrift = 0.01;
// How far a corner is moved to part two facets that cross: far below what a printer resolves or
// what changes how a template seats.
constexpr double kMostNudge = 0.001;

int faultCount(const Mesh::SolidFaults& faults) {
  return faults.openEdges + faults.overfullEdges + faults.misorientedEdges +
         faults.pinchedVertices + faults.degenerateFacets + faults.intersectingPairs;
}

// Whether the polygon has the side between the two vertices, either way.
bool hasSide(std::span<const int> corners, int a, int b) {
  const int n = static_cast<int>(corners.size());
  for (int k = 0; k < n; ++k) {
    const int from = corners[k], to = corners[(k + 1) % n];
    if ((from == a && to == b) || (from == b && to == a)) return true;
  }
  return false;
}

// The polygons that share that side of the polygon, but for itself.
template <class Visit>
void forEachAcross(const CFlatMesh& mesh, int polygon, int side, const Visit& visit) {
  const auto corners = mesh.getPolygonVertices(polygon);
  const int a = corners[side], b = corners[(side + 1) % corners.size()];
  for (const int other : mesh.getVertexNeighbours(a)) {
    if (other != polygon && hasSide(mesh.getPolygonVertices(other), a, b)) visit(other);
  }
}

// Where rings grow round a fold, on both its sheets, they can close round a few polygons that the
// last ring did not reach: the pieces of the rest that only the patch borders. Taken out with the
// patch; left, each would stay a loose sheet with a rim of its own in the hole. A piece that grows
// past a size that no such island has is the surface around, and so is every piece when the patch
// borders nothing else.
std::vector<int> islandsIn(const CFlatMesh& mesh, const std::vector<int>& patch,
                           const std::vector<char>& inPatch) {
  const std::size_t largest = 4 * patch.size() + 64;
  std::vector<int> pieceOf(mesh.getNumberOfPolygons(), -1);
  std::vector<int> islands;
  bool rimElsewhere = false;
  int pieces = 0;
  for (const int start : patch) {
    const int count = static_cast<int>(mesh.getPolygonVertices(start).size());
    for (int side = 0; side < count; ++side) {
      forEachAcross(mesh, start, side, [&](int seed) {
        if (inPatch[seed] || pieceOf[seed] >= 0) return;
        std::vector<int> piece{seed};
        pieceOf[seed] = pieces;
        // A piece that reaches one given up on as too large is part of it.
        bool open = false, large = false;
        for (std::size_t k = 0; k < piece.size() && !large; ++k) {
          const int polygon = piece[k];
          const int sides = static_cast<int>(mesh.getPolygonVertices(polygon).size());
          for (int s = 0; s < sides; ++s) {
            bool across = false;
            forEachAcross(mesh, polygon, s, [&](int other) {
              across = true;
              if (inPatch[other]) return;
              if (pieceOf[other] >= 0) {
                large = large || pieceOf[other] != pieces;
                return;
              }
              pieceOf[other] = pieces;
              piece.push_back(other);
            });
            open = open || !across;
          }
          large = large || piece.size() > largest;
        }
        ++pieces;
        if (large || open) {
          rimElsewhere = true;
        } else {
          islands.insert(islands.end(), piece.begin(), piece.end());
        }
      });
    }
  }
  if (!rimElsewhere) return {};
  return islands;
}

// The polygons at the faults, and `rings` rings of their neighbours through shared vertices, with
// the islands that they close round.
std::vector<int> patchAround(const CFlatMesh& mesh, const Mesh::SolidFaults& faults, int rings) {
  std::vector<char> taken(mesh.getNumberOfPolygons(), 0);
  std::vector<int> patch;
  const auto take = [&](int polygon) {
    if (!taken[polygon]) {
      taken[polygon] = 1;
      patch.push_back(polygon);
    }
  };
  for (const int polygon : faults.faultyPolygons) take(polygon);
  if (!faults.pinches.empty()) {
    std::map<std::array<float, 3>, int> pinched;
    for (const Point3d& at : faults.pinches) {
      pinched[{float(at[0]), float(at[1]), float(at[2])}] = 0;
    }
    for (int vertex = 0; vertex < mesh.getNumberOfVertices(); ++vertex) {
      const Point3f& p = mesh.getVertex(vertex);
      if (!pinched.contains({p[0], p[1], p[2]})) continue;
      for (const int polygon : mesh.getVertexNeighbours(vertex)) take(polygon);
    }
  }
  for (int ring = 0; ring < rings; ++ring) {
    const std::size_t end = patch.size();
    for (std::size_t k = 0; k < end; ++k) {
      for (const int corner : mesh.getPolygonVertices(patch[k])) {
        for (const int polygon : mesh.getVertexNeighbours(corner)) take(polygon);
      }
    }
  }
  for (const int polygon : islandsIn(mesh, patch, taken)) take(polygon);
  return patch;
}

// Where sheets touch at one vertex, each fan of polygons around it gets a vertex of its own, drawn
// a step into the fan, so that the sheets part there. The step is far below what the template keeps
// from the scan and large enough to move a float.
std::vector<int> partPinchedVertices(CFlatMesh& mesh, const std::vector<Point3d>& pinches) {
  std::vector<int> changed;
  std::map<std::array<float, 3>, int> pinched;
  for (const Point3d& at : pinches) pinched[{float(at[0]), float(at[1]), float(at[2])}] = 0;
  mesh.buildDerivedData();
  const int count = mesh.getNumberOfVertices();
  for (int vertex = 0; vertex < count; ++vertex) {
    const Point3f centre = mesh.getVertex(vertex);
    if (!pinched.contains({centre[0], centre[1], centre[2]})) continue;
    const std::span<const int> star = mesh.getVertexNeighbours(vertex);
    std::vector<int> polygons(star.begin(), star.end());
    std::vector<int> fan(polygons.size());
    std::iota(fan.begin(), fan.end(), 0);
    for (bool joined = true; joined;) {
      joined = false;
      for (std::size_t i = 0; i < polygons.size(); ++i) {
        for (std::size_t j = i + 1; j < polygons.size(); ++j) {
          if (fan[i] == fan[j]) continue;
          const auto a = mesh.getPolygonVertices(polygons[i]);
          for (const int other : a) {
            if (other == vertex || !hasSide(a, vertex, other) ||
                !hasSide(mesh.getPolygonVertices(polygons[j]), vertex, other)) {
              continue;
            }
            const int low = std::min(fan[i], fan[j]), high = std::max(fan[i], fan[j]);
            std::ranges::replace(fan, high, low);
            joined = true;
            break;
          }
        }
      }
    }
    std::map<int, std::vector<int>> fans;
    for (std::size_t k = 0; k < polygons.size(); ++k) fans[fan[k]].push_back(polygons[k]);
    if (fans.size() < 2) continue;
    for (const auto& [first, members] : fans) {
      Vec3d towards;
      double shortest = 1e9;
      for (const int polygon : members) {
        for (const int corner : mesh.getPolygonVertices(polygon)) {
          if (corner == vertex) continue;
          const Vec3d side = Point3d(mesh.getVertex(corner)) - Point3d(centre);
          towards += side;
          shortest = std::min(shortest, side.length());
        }
      }
      if (towards.length() < 1e-12) continue;
      const double step = std::min(1e-3, 0.05 * shortest);
      const int copy = mesh.addVertex(Point3f(Point3d(centre) + step * towards.normalized()));
      for (const int polygon : members) {
        const auto corners = mesh.getPolygonVertices(polygon);
        const int at = static_cast<int>(std::ranges::find(corners, vertex) - corners.begin());
        mesh.setPolygonVertex(polygon, at, copy);
        changed.push_back(polygon);
      }
    }
  }
  mesh.removeUnusedVertices();
  return changed;
}

Box3f boxOf(const CFlatMesh& mesh, const std::vector<int>& polygons) {
  Box3f box;
  for (const int polygon : polygons) {
    for (const int corner : mesh.getPolygonVertices(polygon)) box.include(mesh.getVertex(corner));
  }
  return box;
}

// The vertices inside the patch, whose polygons all belong to it.
std::vector<int> innerVertices(const CFlatMesh& mesh, const std::vector<int>& patch) {
  std::vector<char> inPatch(mesh.getNumberOfPolygons(), 0);
  for (const int polygon : patch) inPatch[polygon] = 1;
  std::vector<int> inner;
  for (const int polygon : patch) {
    for (const int corner : mesh.getPolygonVertices(polygon)) {
      const auto around = mesh.getVertexNeighbours(corner);
      if (std::ranges::all_of(around, [&](int p) { return inPatch[p] != 0; }))
        inner.push_back(corner);
    }
  }
  std::ranges::sort(inner);
  inner.erase(std::ranges::unique(inner).begin(), inner.end());
  return inner;
}

// Draws each of the inner vertices half way to the middle of its neighbours, `steps` times: a fold
// uncrumples without the surface being cut, and the patch's rim stays where it is. Returns the
// vertices that moved and where they were.
std::vector<std::pair<int, Point3f>> relaxPatch(CFlatMesh& mesh, const std::vector<int>& inner,
                                                int steps) {
  std::vector<std::vector<int>> neighbours(inner.size());
  for (std::size_t k = 0; k < inner.size(); ++k) {
    for (const int polygon : mesh.getVertexNeighbours(inner[k])) {
      for (const int corner : mesh.getPolygonVertices(polygon)) {
        if (corner != inner[k]) neighbours[k].push_back(corner);
      }
    }
    std::ranges::sort(neighbours[k]);
    neighbours[k].erase(std::ranges::unique(neighbours[k]).begin(), neighbours[k].end());
  }
  std::vector<std::pair<int, Point3f>> was;
  for (const int vertex : inner) was.emplace_back(vertex, mesh.getVertex(vertex));
  std::vector<Point3d> moved(inner.size());
  for (int step = 0; step < steps; ++step) {
    for (std::size_t k = 0; k < inner.size(); ++k) {
      Vec3d middle;
      for (const int other : neighbours[k]) middle += Vec3d(Point3d(mesh.getVertex(other)));
      middle /= static_cast<double>(neighbours[k].size());
      moved[k] = Point3d(0.5 * (Vec3d(Point3d(mesh.getVertex(inner[k]))) + middle));
    }
    for (std::size_t k = 0; k < inner.size(); ++k) mesh.setVertex(inner[k], Point3f(moved[k]));
  }
  return was;
}

// The narrowest of the faulty polygons' triangles, by the height over their longest side.
double narrowestFold(const CFlatMesh& mesh, const Mesh::SolidFaults& faults) {
  double narrowest = faults.faultyPolygons.empty() ? 0 : 1e9;
  for (const int polygon : faults.faultyPolygons) {
    mesh.forEachTriangle(polygon, [&](const Point3f& a, const Point3f& b, const Point3f& c) {
      const double longest =
          std::max({(Point3d(b) - Point3d(a)).length(), (Point3d(c) - Point3d(b)).length(),
                    (Point3d(a) - Point3d(c)).length()});
      narrowest = std::min(narrowest, longest > 0 ? 2 * triangleArea(a, b, c) / longest : 0.0);
    });
  }
  return narrowest;
}

// Parts the sheets at the pinches given, where that leaves fewer faults and no open edge, and
// `keeps` accepts it. Whether it did.
bool partPinches(CFlatMesh& mesh, Mesh::SolidFaults& faults, const std::vector<Point3d>& pinches,
                 const MendCheck& keeps, std::vector<Box3f>* mended) {
  CFlatMesh attempt(mesh);
  const std::vector<int> changed = partPinchedVertices(attempt, pinches);
  Mesh::SolidFaults after = Mesh::findSolidFaultsAfter(attempt, faults, changed);
  // Parted by a step, the fans may cross by as little where they met at a grazing angle: a
  // corner moved by a hair parts them, as it parts any pair that rounding left crossing.
  if (keeps && after.openEdges == 0 && after.intersectingPairs > 0 &&
      faultCount(after) >= faultCount(faults)) {
    nudgeCrossings(attempt, after, kMostNudge, keeps);
  }
  if (after.openEdges != 0 || faultCount(after) >= faultCount(faults) ||
      (keeps && !keeps(attempt, changed))) {
    return false;
  }
  if (mended) {
    Box3f parted;
    for (const Point3d& at : pinches) parted.include(Point3f(at));
    parted.widen(0.01f);
    mended->push_back(parted);
  }
  mesh = std::move(attempt);
  faults = std::move(after);
  return true;
}

// Parts the pinches all at once, or else each on its own: a pinch among crossing facets may fold
// more when parted, and the others are then parted rather than all of them taken out with the patch
// round that one, as wide as the crossings need it, which stands off where the pinches lay.
bool partAllPinches(CFlatMesh& mesh, Mesh::SolidFaults& faults, const MendCheck& keeps,
                    std::vector<Box3f>* mended) {
  bool changes = partPinches(mesh, faults, faults.pinches, keeps, mended);
  if (!changes && faults.pinches.size() > 1) {
    const std::vector<Point3d> pinches = faults.pinches;
    for (const Point3d& at : pinches)
      changes = partPinches(mesh, faults, {at}, keeps, mended) || changes;
  }
  return changes;
}

}  // namespace

Mesh::SolidFaults partPinchedSheets(CFlatMesh& mesh, const Mesh::SolidFaults& faults,
                                    const MendCheck& keeps, std::vector<Box3f>* mended) {
  if (faults.pinchedVertices == 0) return faults;
  Mesh::SolidFaults parted = faults;
  if (!partAllPinches(mesh, parted, keeps, mended)) return faults;
  return Mesh::findSolidFaults(mesh);
}

Mesh::SolidFaults mendSolidFaults(CFlatMesh& mesh, int rounds, const MendCheck& keeps,
                                  std::vector<Box3f>* mended, const FillBound& offBy,
                                  std::vector<FillOff>* offFills, const MendStop& stopped) {
  mesh.mergeIdenticalVertices();
  Mesh::SolidFaults faults = Mesh::findSolidFaults(mesh);
  if (faults.isClosedSolid() || faults.triangles == 0) return faults;
  bool changes = false;
  // Crossings that rounding left by a hair go by moving a corner as far: a patch about them would
  // have to follow the edge or the corner of the surface that they often lie at.
  if (keeps && faults.intersectingPairs > 0) {
    changes = dropFacetTwins(mesh, faults);
    changes = nudgeCrossings(mesh, faults, kMostNudge, keeps) > 0 || changes;
    if (faults.isClosedSolid()) return Mesh::findSolidFaults(mesh);
  }
  if (faults.pinchedVertices > 0) {
    changes = partAllPinches(mesh, faults, keeps, mended) || changes;
    if (changes && faults.isClosedSolid()) return Mesh::findSolidFaults(mesh);
  }
  const auto better = [&faults](const Mesh::SolidFaults& after) {
    return after.isClosedSolid() || (after.openEdges == 0 && after.parts <= faults.parts &&
                                     faultCount(after) < faultCount(faults));
  };
  // Relaxing moves vertices only: it is tried on the mesh itself, and undone where it fails or
  // where it would take a part's volume or a wall's thickness away.
  // Each attempt may take seconds on a large part: a stop is honoured between them.
  const auto stop = [&] { return stopped && stopped(); };
  for (int round = 0; round < rounds && !faults.isClosedSolids(); ++round) {
    if (stop()) return faults;
    const std::vector<int> patch = patchAround(mesh, faults, round + 1);
    if (patch.empty() || std::ssize(patch) * 2 > mesh.getNumberOfPolygons()) break;
    const std::vector<int> inner = innerVertices(mesh, patch);
    const PatchBulk bulk(mesh, patch, inner);
    const ReplacedSurface surface(mesh, patch);
    const double drift = std::max(kRelaxDrift, narrowestFold(mesh, faults));
    const auto was = relaxPatch(mesh, inner, kRelaxSteps);
    if (!surface.holds(mesh, was, drift)) {
      for (const auto& [vertex, at] : was) mesh.setVertex(vertex, at);
      continue;
    }
    // A relax may draw the surface as far off as its narrowest fold is wide: it is held to the
    // bound that a filling keeps, and told of as one is.
    const auto beyond =
        offBy ? surface.farthestBeyond(mesh, patch, kJudgedOff, offBy) : std::nullopt;
    Mesh::SolidFaults after = Mesh::findSolidFaultsAfter(mesh, faults, patch);
    if ((!beyond || offFills) && better(after) && bulk.keptIn(mesh) &&
        (!keeps || keeps(mesh, patch))) {
      if (mended) mended->push_back(boxOf(mesh, patch));
      if (beyond) offFills->push_back({beyond->first, beyond->second});
      mesh.buildDerivedData();
      faults = std::move(after);
      changes = true;
    } else {
      for (const auto& [vertex, at] : was) mesh.setVertex(vertex, at);
    }
  }
  for (int round = 0; round < rounds && !faults.isClosedSolids(); ++round) {
    if (stop()) return faults;
    CFlatMesh attempt(mesh);
    attempt.buildDerivedData();
    const std::vector<int> patch = patchAround(attempt, faults, round + 1);
    if (patch.empty() || std::ssize(patch) * 2 > attempt.getNumberOfPolygons()) break;
    const Box3f patchBox = boxOf(attempt, patch);
    const ReplacedSurface replaced(attempt, patch);
    std::vector<int> remap;
    attempt.deletePolygons(patch, false, &remap);
    attempt.removeUnusedVertices();
    const int kept = attempt.getNumberOfPolygons();
    closeHoles(attempt, 4 * static_cast<int>(patch.size()) + 8);
    std::vector<int> filled(attempt.getNumberOfPolygons() - kept);
    std::iota(filled.begin(), filled.end(), kept);
    followReplacedSurface(attempt, filled, replaced, kFillTolerance, fillGrowthFor(patch.size()));
    // A filling that cannot follow the surface, as across an edge that runs through the fault,
    // changes the shape there.
    const auto beyond =
        offBy ? replaced.farthestBeyond(attempt, filled, kJudgedOff, offBy) : std::nullopt;
    if (beyond && !offFills) continue;
    Mesh::SolidFaults after = Mesh::findSolidFaultsAfter(attempt, faults, filled, remap);
    if (better(after) && !closingTakesBulk(mesh, attempt, patch) &&
        (!keeps || keeps(attempt, filled))) {
      if (mended) mended->push_back(patchBox);
      if (beyond) offFills->push_back({beyond->first, beyond->second});
      mesh = std::move(attempt);
      faults = std::move(after);
      changes = true;
      // A patch moves corners about the crossings that it leaves, where a move may now part them:
      // at a knife edge of the upper cast's template, 4 of them were left and patches ever wider
      // about them stood 9 to 21 µm off it.
      if (keeps && faults.intersectingPairs > 0) nudgeCrossings(mesh, faults, kMostNudge, keeps);
    }
  }
  // The attempts were judged where they changed the mesh; what is handed on is judged whole.
  return changes ? Mesh::findSolidFaults(mesh) : faults;
}
