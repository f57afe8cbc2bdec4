/*
 * Compares two meshes by shooting lines from sampled vertices of the second, along their normals,
 * onto the first. The second is tried as stored and then, if that fails, carried into the stored
 * frame of the first. Tolerances scale with the first mesh's size, so the test does not depend on
 * units.
 */
#include "casefile/objects/coincidence.h"

#include <numeric>

#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "kernel/mesh/flat_mesh.h"

namespace {

constexpr int kSampleCount = 100;
// With fewer hits than this out of the hundred samples, the distances say too little to judge by.
constexpr std::size_t kFewestHits = 34;

/// From samples of `probe` along their normals to the nearest hit, ascending.
std::vector<double> sampleDistances(const CFlatMesh& target, const CFlatMesh& probe, double limit) {
  std::vector<double> distances;
  for (std::int64_t k = 0; k < kSampleCount; ++k) {
    // Spreads the samples evenly over the vertex indices: of 250 vertices, k = 3 takes number 7. A
    // mesh with fewer than 100 has some sampled repeatedly. The 64-bit k keeps the product from
    // overflowing.
    const int vertex = k * probe.getNumberOfVertices() / kSampleCount;
    const Mesh::HitList hits =
        target.findLineHits(probe.getVertex(vertex), probe.getVertexNormal(vertex),
                            {.fallback = true, .firstOnly = true});
    if (hits.empty()) continue;
    // Not the hit's own `t`, which is 0 for one beyond the boundary.
    const double distance = (hits.front().position() - probe.getVertex(vertex)).length();
    // A line may strike a far part of the target; such distances are dropped and do not count as
    // hits.
    if (distance < limit) distances.push_back(distance);
  }
  std::ranges::sort(distances);
  return distances;
}

}  // namespace

bool meshesCoincide(const oxaPolyData* first, const oxaPolyData* second, bool& placed) {
  // Set before the first return, so the caller's variable is defined on every path.
  placed = false;
  if (!first || !second || !first->GetBBox().IsValid() || !second->GetBBox().IsValid())
    return false;
  const auto target = polyDataToFlatMesh(first->getMesh());
  const double extent = target->getBoundingBox().extent().maxAbsComponent();
  const double tolerance = extent / 125;
  const auto distancesUnder = [&](const ON_Xform& move) {
    return sampleDistances(*target, *polyDataToFlatMesh(second->getMesh(), move), extent / 2);
  };

  const std::vector<double> stored = distancesUnder(ON_Xform::Identity());
  // The list is ascending, so this asks that about 60 percent lie within tolerance: of 100
  // distances, number 60 counted from 0 must be below it. With an extent of 50 the tolerance is
  // 0.4.
  if (stored.size() >= kFewestHits && stored[stored.size() * 6 / 10] < tolerance) return true;

  // Rather than moving the target to where the first is placed, the probe is moved back by the
  // inverse, so one target serves both tests.
  const std::vector<double> moved = distancesUnder(getObjectUserDataXform(first).Inverse());
  placed = moved.size() >= kFewestHits &&
           std::reduce(moved.begin(), moved.end()) / moved.size() < tolerance;
  return placed;
}
