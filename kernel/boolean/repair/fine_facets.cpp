#include "kernel/boolean/repair/fine_facets.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <limits>
#include <numeric>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "kernel/base/beside.h"
#include "kernel/base/parallel.h"
#include "kernel/boolean/repair/close_holes.h"
#include "kernel/boolean/repair/fine_facet_changes.h"
#include "kernel/boolean/repair/surface_fill.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/geometry/solid_faults.h"

// A corner is under the least angle where it is acute and its sine is under that of the angle.
bool isFineTriangle(const Point3f& a, const Point3f& b, const Point3f& c, double shortest,
                    double sineOfLeast) {
  const std::array<Point3d, 3> p{Point3d(a), Point3d(b), Point3d(c)};
  const double area = cross(p[1] - p[0], p[2] - p[0]).length();
  for (int k = 0; k < 3; ++k) {
    const Vec3d along = p[(k + 1) % 3] - p[k], back = p[(k + 2) % 3] - p[k];
    const double side = along.length();
    if (side < shortest) return true;
    if (dot(along, back) > 0 && area < sineOfLeast * side * back.length()) return true;
  }
  return false;
}

Shape shapeOf(const Point3f& a, const Point3f& b, const Point3f& c) {
  const std::array<Point3d, 3> p{Point3d(a), Point3d(b), Point3d(c)};
  Shape shape;
  for (int k = 0; k < 3; ++k) {
    const Vec3d along = p[(k + 1) % 3] - p[k], back = p[(k + 2) % 3] - p[k];
    shape.sides[k] = along.length();
    shape.angles[k] = std::atan2(cross(along, back).length(), dot(along, back));
  }
  shape.normal = cross(p[1] - p[0], p[2] - p[0]);
  return shape;
}

// A side longer by a thousandth faces a corner wider by far more than rounding moves one's measure.
double leastAngleOf(const Point3f& a, const Point3f& b, const Point3f& c) {
  constexpr double kLonger = 1 + 1e-3;
  const std::array<Point3d, 3> p{Point3d(a), Point3d(b), Point3d(c)};
  std::array<double, 3> sides;
  for (int k = 0; k < 3; ++k) sides[k] = (p[(k + 1) % 3] - p[k]).length();
  const double shortest = std::ranges::min(sides);
  double least = std::numeric_limits<double>::infinity();
  for (int k = 0; k < 3; ++k) {
    if (sides[k] > kLonger * shortest) continue;
    // Side k runs from corner k to corner k + 1 and faces the third.
    const int corner = (k + 2) % 3;
    const Vec3d along = p[(corner + 1) % 3] - p[corner], back = p[(corner + 2) % 3] - p[corner];
    least = std::min(least, std::atan2(cross(along, back).length(), dot(along, back)));
  }
  return least;
}

namespace {

using Corners = std::array<Point3f, 3>;

// How many fine triangles make it worth judging the mesh beside their removal.
constexpr int kJudgedBeside = 512;

// How many rounds, each with a ring of neighbours more, take out the triangles that cross.
constexpr int kFoldRounds = 3;
// A triangle that crosses goes where its shortest side is shorter: the surface moves by no more.
constexpr double kMostFoldedSide = 0.01;

double shortestSide(const CFlatMesh& mesh, int polygon) {
  const Corners c = mesh.getTriangleCorners(polygon);
  double shortest = 1e30;
  for (int k = 0; k < 3; ++k) {
    shortest = std::min(shortest, (Point3d(c[(k + 1) % 3]) - Point3d(c[k])).length());
  }
  return shortest;
}

// How many rings of neighbours round a fine triangle that no local change takes out go with it.
constexpr int kPatchRings = 3;

bool hasFineTriangle(const CFlatMesh& mesh, int polygon, double shortest, double sineOfLeast) {
  bool fine = false;
  mesh.forEachTriangle(polygon, [&](const Point3f& a, const Point3f& b, const Point3f& c) {
    fine = fine || isFineTriangle(a, b, c, shortest, sineOfLeast);
  });
  return fine;
}

bool isFinePolygon(const CFlatMesh& mesh, int polygon, double shortest, double leastAngle) {
  return hasFineTriangle(mesh, polygon, shortest, std::sin(leastAngle));
}

std::vector<int> ringsAround(const CFlatMesh& mesh, int polygon, int rings) {
  std::vector<int> patch{polygon};
  for (int ring = 0; ring < rings; ++ring) {
    const std::size_t end = patch.size();
    for (std::size_t k = 0; k < end; ++k) {
      for (const int corner : mesh.getPolygonVertices(patch[k])) {
        for (const int other : mesh.getVertexNeighbours(corner)) patch.push_back(other);
      }
    }
    std::ranges::sort(patch);
    patch.erase(std::ranges::unique(patch).begin(), patch.end());
  }
  return patch;
}

std::vector<Corners> cornersOf(const CFlatMesh& mesh, std::span<const int> polygons) {
  std::vector<Corners> corners;
  for (const int polygon : polygons) corners.push_back(mesh.getTriangleCorners(polygon));
  return corners;
}

// Where the filling of the patch lies off the surface that the patch held farther than `offBy`
// allows, it is drawn onto that surface, and where it still lies off, the place and how far.
// Closed from its rim alone, a filling cuts across the curve of what it replaces: a ring round a
// needle on a sphere of 5 mm whose sides are half a millimetre lies 24 µm under it.
std::optional<std::pair<Point3d, double>> fillingOff(const CFlatMesh& mesh,
                                                     std::span<const int> patch, CFlatMesh& attempt,
                                                     std::vector<int>& filled,
                                                     const FillBound& offBy) {
  const ReplacedSurface replaced(mesh, patch);
  if (!replaced.farthestBeyond(attempt, filled, kJudgedOff, offBy)) return std::nullopt;
  followReplacedSurface(attempt, filled, replaced, kFillTolerance, fillGrowthFor(patch.size()));
  return replaced.farthestBeyond(attempt, filled, kJudgedOff, offBy);
}

// A strip of slivers along a straight crease leaves no local change: the fine triangle goes with
// rings of its neighbours and the hole is closed again from its rim, where that leaves fewer fine
// triangles, after local changes in the filling, and a closed surface that crosses nowhere.
// `given`, where valid, judges the mesh as it was before sound local changes, which keep a closed
// solid one with the same parts and no crossing.
int replaceFinePatches(CFlatMesh& mesh, double shortest, double leastAngle,
                       const FacetChangeCheck& keeps, std::future<Mesh::SolidFaults> given,
                       const FillBound& offBy, std::vector<FillOff>* offFills) {
  Mesh::SolidFaults faults;
  if (given.valid()) faults = given.get();
  if (!faults.isClosedSolids()) faults = Mesh::findSolidFaults(mesh);
  if (!faults.isClosedSolids()) return 0;
  int replaced = 0;
  int left = countFineFacets(mesh, shortest, leastAngle);
  for (bool found = true; found && left > 0;) {
    found = false;
    for (int polygon = 0; polygon < mesh.getNumberOfPolygons() && !found; ++polygon) {
      if (!isFinePolygon(mesh, polygon, shortest, leastAngle)) continue;
      for (int rings = 1; rings <= kPatchRings && !found; ++rings) {
        const std::vector<int> patch = ringsAround(mesh, polygon, rings);
        const std::vector<Corners> before = cornersOf(mesh, patch);
        const auto finer = std::ranges::count_if(
            patch, [&](int p) { return isFinePolygon(mesh, p, shortest, leastAngle); });
        CFlatMesh attempt(mesh);
        std::vector<int> remap;
        attempt.deletePolygons(patch, false, &remap);
        const int kept = attempt.getNumberOfPolygons();
        closeHoles(attempt, 4 * static_cast<int>(patch.size()) + 8);
        std::vector<int> filled(attempt.getNumberOfPolygons() - kept);
        std::iota(filled.begin(), filled.end(), kept);
        if (!attempt.isClosed() ||
            std::ranges::any_of(filled, [&](int p) { return attempt.getPolygonSize(p) != 3; })) {
          continue;
        }
        const auto beyond = offBy ? fillingOff(mesh, patch, attempt, filled, offBy) : std::nullopt;
        if (beyond && !offFills) continue;
        if (keeps && !keeps(before, cornersOf(attempt, filled))) continue;
        // The mesh was clean: its faults name no polygon that the remap would have to follow.
        const Mesh::SolidFaults after = Mesh::findSolidFaultsAfter(attempt, faults, filled, remap);
        if (!after.isClosedSolids() || after.parts != faults.parts) continue;
        // The filling may hold fine triangles of its own, which sound local changes take out.
        const int fine = left - static_cast<int>(finer) +
                         changeFineFacets(attempt, shortest, leastAngle, keeps, kept).left;
        if (fine >= left) continue;
        attempt.removeUnusedVertices();
        mesh = std::move(attempt);
        if (beyond) offFills->push_back({beyond->first, beyond->second});
        left = fine;
        found = true;
        ++replaced;
      }
    }
  }
  return replaced;
}

}  // namespace

FineFacets removeFineFacets(CFlatMesh& mesh, double shortest, double leastAngle,
                            const FacetChangeCheck& keeps, const FillBound& offBy,
                            std::vector<FillOff>* offFills) {
  // Where many are fine, some may be left for the patches, which need the mesh judged: it is judged
  // as it was welded, on the other cores, while the local changes run on this one.
  std::future<Mesh::SolidFaults> given;
  FineFacets done = changeFineFacets(mesh, shortest, leastAngle, keeps, 0, [&](int fine) {
    if (fine < kJudgedBeside) return;
    given = startBeside([welded = CFlatMesh(mesh)] { return Mesh::findSolidFaults(welded); });
  });
  if (done.left == 0) return done;
  done.replaced =
      replaceFinePatches(mesh, shortest, leastAngle, keeps, std::move(given), offBy, offFills);
  done.left = countFineFacets(mesh, shortest, leastAngle);
  if (done.replaced > 0) {
    done.changed.clear();
    done.remap.clear();
  }
  return done;
}

Mesh::SolidFaults removeFoldedFacets(CFlatMesh& mesh, double shortest, double leastAngle,
                                     const FacetChangeCheck& keeps,
                                     const Mesh::SolidFaults* judged) {
  const int vertices = mesh.getNumberOfVertices();
  mesh.mergeIdenticalVertices();
  // The changes keep a surface manifold; one that is not already is left to other mending.
  const auto manifold = [](const Mesh::SolidFaults& f) {
    return f.openEdges == 0 && f.overfullEdges == 0 && f.misorientedEdges == 0 &&
           f.pinchedVertices == 0;
  };
  // Rounding knots the corners of a fold a hair apart, finer than the grid, and which of their
  // triangles cross then depends on where the mesh lies: in one placement the rounds below took
  // all of a knot out, in another no change could start on it beside a crossing that it did not
  // take out, and a patch closed it 7 µm off the fitting side; where fine triangles crossed in one
  // placement alone, their changes with a ring of neighbours moved the surface 9 µm there. The
  // fine triangles all go first, crossing or not, as they would go from a sound solid, by changes
  // that may keep a crossing that the triangles they take away had: the rounds start from the same
  // folds wherever the mesh lies.
  Mesh::SolidFaults faults;
  FineFacets untied;
  if (judged && mesh.getNumberOfVertices() == vertices) {
    faults = *judged;
    if (!manifold(faults)) return faults;
    untied = changeFineFacets(mesh, shortest, leastAngle, keeps, 0, {}, {}, true);
  } else {
    // Judged on the other cores, as welded, while the changes go on this one: they stop once the
    // judge finds the mesh not manifold, which then stays as it was.
    const CFlatMesh welded(mesh);
    std::atomic<bool> notManifold = false;
    std::future<Mesh::SolidFaults> judging;
    // It starts once the changes have their tree under way and their fine triangles counted.
    const auto judge = [&](int) {
      judging = startBeside([&] {
        Mesh::SolidFaults found = Mesh::findSolidFaults(welded);
        if (!manifold(found)) notManifold = true;
        return found;
      });
    };
    untied = changeFineFacets(mesh, shortest, leastAngle, keeps, 0, judge, {}, true,
                              [&] { return notManifold.load(std::memory_order_relaxed); });
    faults = judging.valid() ? judging.get() : Mesh::findSolidFaults(welded);
    if (!manifold(faults)) {
      mesh = welded;
      return faults;
    }
  }
  if (!untied.changed.empty() || !untied.remap.empty()) {
    faults = Mesh::findSolidFaultsAfter(mesh, faults, untied.changed, untied.remap);
  }
  for (int round = 0; round < kFoldRounds && faults.intersectingPairs > 0; ++round) {
    mesh.buildDerivedData();
    std::vector<int> folded;
    for (const auto& [one, other] : faults.crossings) {
      for (const int polygon : {one, other}) {
        const std::vector<int> around = ringsAround(mesh, polygon, round);
        folded.insert(folded.end(), around.begin(), around.end());
      }
    }
    std::ranges::sort(folded);
    folded.erase(std::ranges::unique(folded).begin(), folded.end());
    std::erase_if(folded, [&](int polygon) {
      return mesh.getPolygonSize(polygon) != 3 || shortestSide(mesh, polygon) >= kMostFoldedSide;
    });
    if (folded.empty()) break;
    const FineFacets done = changeFineFacets(mesh, shortest, leastAngle, keeps, 0, {}, folded);
    if (done.collapsed + done.flipped + done.stretched > 0) faults = Mesh::findSolidFaults(mesh);
  }
  return faults;
}

// Looked for on all cores, and gathered in the polygons' order.
std::vector<int> findFineFacets(const CFlatMesh& mesh, double shortest, double leastAngle) {
  constexpr int kGrain = 8192;
  const double sine = std::sin(leastAngle);
  const int count = mesh.getNumberOfPolygons();
  std::vector<std::vector<int>> blocks(count / kGrain + 1);
  parallelForBlocks(count, kGrain, [&](int begin, int end) {
    std::vector<int> fine;
    for (int polygon = begin; polygon < end; ++polygon) {
      if (hasFineTriangle(mesh, polygon, shortest, sine)) fine.push_back(polygon);
    }
    blocks[begin / kGrain] = std::move(fine);
  });
  return concatenate(blocks);
}

int countFineFacets(const CFlatMesh& mesh, double shortest, double leastAngle) {
  return static_cast<int>(findFineFacets(mesh, shortest, leastAngle).size());
}
