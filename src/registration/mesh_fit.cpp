/*
 * Finds the motion that lays samples of a moving object on a fixed mesh, by repeated pairing and
 * fitting. `run` drives the passes: `measure` collects the pairs under the motion so far,
 * `runEulerBestFit` turns them into a further motion, and the two are combined for the next pass.
 * The entry points differ in how they sample, how many pairs they keep and which pass they return.
 * Two of them apply the motion to the object after the last pass; the one for reference points
 * just returns it.
 */
#include "registration/mesh_fit.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <numbers>

#include "kernel/base/log.h"
#include "kernel/mesh/base_mesh.h"
#include "kernel/mesh/tools/transform_mesh.h"
#include "kernel/nurbs/reshape/transform.h"
#include "kernel/nurbs/text/geometry_file.h"
#include "registration/euler_best_fit.h"
#include "registration/point_normals.h"

namespace {

// The moving object stays where it is during the passes: the hits are brought to it instead.
struct MeshMeshFitJob {
  const Mesh::CBaseMesh& fixed;
  MeshFitOptions options;
  /// Each group loses its own largest gaps.
  std::vector<std::vector<CPointNormal>> groups = {};
  // The share of pairs that each group keeps in a pass; unset, all of them stay.
  std::optional<double> keptShare = {};
  // The passes end once the rms movement of one of them is no more than this.
  double restingMovement = 0.01;
  std::function<void(const MeshFit&)> passDone = {};
  /// Else a pass that finds too few pairs ends the passes, and the best one before it counts.
  bool shortPassFails = false;

  // Casts the sample's line from where the motion puts it, then carries the hit and its normal
  // back by the inverse. Point and target thus share the frame of the unmoved object, and samples
  // never need to be rewritten between passes.
  std::optional<FitPair> pair(const CPointNormal& sample, const C3DTransformation& motion) const {
    const Vec3f direction(motion.rotateVector(sample.normal));
    const auto hit =
        fixed.findFirstLineHit(Point3f(motion.transformVertex(sample.point)), direction);
    if (!hit || hit->t >= options.pairingDistance) return std::nullopt;
    // For unit normals, a product of 0.6 (about 53 degrees) is dropped, while -0.8 is kept, since
    // the sign is ignored.
    if (options.normalCheck &&
        std::abs(dot(direction, hit->normal)) < std::numbers::sqrt2_v<float> / 2)
      return std::nullopt;

    const C3DTransformation back = motion.inverse();
    return FitPair{back.transformVertex(Point3d(hit->position())),
                   sample.point,
                   back.rotateVector(Vec3d(hit->normal)),
                   sample.surface,
                   sample.u,
                   sample.v,
                   options.pointToPoint};
  }

  std::vector<FitPair> measure(const C3DTransformation& motion) const {
    std::vector<FitPair> all;
    for (const auto& group : groups) {
      std::vector<FitPair> pairs;
      for (const CPointNormal& sample : group) {
        if (const auto found = pair(sample, motion)) pairs.push_back(*found);
      }
      // Trimmed before the groups are merged: over all pairs together, a group that still lies
      // further off could lose most of its pairs to the others.
      if (keptShare) keepSmallestGaps(pairs, *keptShare);
      all.insert(all.end(), pairs.begin(), pairs.end());
    }
    if (logfile::isLogging()) {
      for (const FitPair& kept : all)
        logfile::dumpSegment("bestfitLin.out", kept.target, kept.point, std::ios::app);
    }
    return all;
  }

  // The fits of all passes, each with the whole motion up to it.
  std::vector<MeshFit> run() const {
    std::vector<MeshFit> passes;
    C3DTransformation motion;
    for (int pass = 0; pass <= options.passLimit; ++pass) {
      const auto pairs = measure(motion);
      // Counted after the trimming, so the pairs dropped there do not help to reach the minimum.
      if (std::ssize(pairs) < std::max(options.minPoints, 6)) {
        logfile::sstream() << "nPointsUsed = " << pairs.size() << " nMinNumPoints "
                           << options.minPoints << '\n';
        // Earlier good passes are given up as well: if the fifth pass finds too few pairs, the
        // four before it are lost. A fit that fails below only ends the passes, whatever this flag
        // says.
        if (shortPassFails) return {};
        break;
      }
      auto fit = runEulerBestFit(pairs);
      if (!fit) break;

      // The new fit takes unmoved samples to targets in the same frame, so it belongs before the
      // motion so far, not after it. The order of the two matters here.
      motion = fit->motion.combineWith(motion);
      passes.push_back({motion, fit->rms, fit->movement.count});
      logfile::sstream() << "bestRMS = " << fit->rms << " at iter = " << pass
                         << " with #points=" << pairs.size() << '\n';
      if (passDone) passDone(passes.back());
      // Tested after the pass is stored and reported, so the pass that comes to rest is among the
      // results.
      if (fit->movement.rms() <= restingMovement) break;
    }
    return passes;
  }

  // A later pass may pair other samples and end with a higher rms, so the last one need not be the
  // best. Of equal ones the earliest is taken.
  std::optional<MeshFit> bestPass() const {
    const auto passes = run();
    if (passes.empty()) return std::nullopt;
    return std::ranges::min(passes, {}, &MeshFit::rms);
  }
};

// Does nothing unless logging is on. The atomic counter gives calls from several threads different
// file names, such as "-001" and "-002".
void dumpAligned(const Mesh::CBaseMesh* moving, const Mesh::CBaseMesh& fixed) {
  static std::atomic<int> calls = 0;
  if (!logfile::isLogging()) return;
  char number[16];
  std::snprintf(number, sizeof number, "-%03i", ++calls);
  const std::string stem = (moving ? "MeshMeshBestfit" : "") + std::string(number);
  if (moving) moving->writePolFile(logfile::debugPath(stem + "-0-aligned.pol"));
  fixed.writePolFile(logfile::debugPath(stem + "-1-aligned.pol"));
}

}  // namespace

std::optional<MeshFit> MeshMeshBestFit(Mesh::CBaseMesh& moving, const Mesh::CBaseMesh& fixed,
                                       const MeshFitOptions& options) {
  const MeshMeshFitJob job{
      fixed, options, {downsamplePointNormals(sampleFacets(moving), options.sampleBudget)}, 0.95};
  const auto fit = job.bestPass();
  if (fit) {
    // Locked only for the change itself; the sampling and the passes run before the lock is taken.
    const std::scoped_lock guard(moving);
    transformMesh(moving, fit->motion);
  }
  dumpAligned(&moving, fixed);
  return fit;
}

std::optional<MeshFit> MeshNurbsBestFit(const Mesh::CBaseMesh& fixed,
                                        std::span<iTorv::NurbsSurf* const> moving,
                                        const MeshFitOptions& options) {
  MeshMeshFitJob job{fixed, options, {}, 0.9};
  job.shortPassFails = true;
  // Each surface forms a group with the whole sample budget to itself, but a single motion is
  // fitted to all groups, so the surfaces keep their places relative to each other.
  for (const auto* surface : moving)
    job.groups.push_back(sampleSpans(*surface, options.sampleBudget));
  const auto fit = job.bestPass();
  if (fit) {
    for (auto* surface : moving) transformNurbsSurf(surface, fit->motion);
  }
  dumpAligned(nullptr, fixed);
  return fit;
}

std::optional<MeshFit> fitMeshAtReferencePoints(
    const Mesh::CBaseMesh& reference, const Mesh::CBaseMesh& moving,
    std::span<const Point3d> referencePoints, double hitDistanceLimit,
    const std::function<void(const MeshFit&)>& passDone) {
  logfile::sstream() << "#refPoints " << referencePoints.size() << '\n';
  const MeshFitOptions options{.pairingDistance = hitDistanceLimit, .passLimit = 12};
  const auto near =
      samplesNear(sampleFacets(moving), referencePoints, 1.55 * moving.getHashCellSize());
  // No share is set, so every pair found near the picked points counts. The passes go on to a
  // finer rest of 0.005, or up to 13 of them.
  const auto passes =
      MeshMeshFitJob{reference, options, {downsamplePointNormals(near, options.sampleBudget)},
                     {},        0.005,   passDone}
          .run();
  // The last pass, not the one with the lowest rms, so the result is the same motion that
  // `passDone` was given last.
  return passes.empty() ? std::nullopt : std::optional(passes.back());
}
