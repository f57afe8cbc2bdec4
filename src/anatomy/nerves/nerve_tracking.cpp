#include "anatomy/nerves/nerve_tracking.h"

#include <vtkDataArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "anatomy/nerves/canal_centring.h"
#include "anatomy/nerves/voxel_path_map.h"

namespace {

struct Seeds {
  vtkIdType start = -1;
  vtkIdType goal = -1;
};

// The pair of voxels around the two points that lies nearest to the canal's grey value.
Seeds chooseSeeds(vtkImageData* image, vtkIdType start, vtkIdType end) {
  const auto* voxels =
      static_cast<const short*>(image->GetPointData()->GetScalars()->GetVoidPointer(0));
  std::vector<vtkIdType> around[2];
  collectNeighbourVoxels(start, image, around[0], 1);
  collectNeighbourVoxels(end, image, around[1], 1);
  double low = std::min(voxels[start], voxels[end]), high = std::max(voxels[start], voxels[end]);
  for (const auto& voxelsAround : around) {
    for (const vtkIdType id : voxelsAround) {
      low = std::min<double>(low, voxels[id]);
      high = std::max<double>(high, voxels[id]);
    }
  }
  const double target = 0.25 * high + 0.75 * low;
  Seeds best;
  double bestScore = std::numeric_limits<float>::max();
  for (const vtkIdType a : around[0]) {
    for (const vtkIdType b : around[1]) {
      const double score = std::abs(voxels[a] - target) + std::abs(voxels[b] - target);
      if (score < bestScore) bestScore = score, best = {a, b};
    }
  }
  return best;
}

// The search runs between voxels beside the two points, which can lie a voxel and more along the
// canal from them, short of a point or past it; the canal is to end where the user set its ends.
// At each end the path point nearest to the user's point gives way to it, and what lies beyond
// is cut. Bending the path over a stretch towards the point keeps the curve through it no nearer
// to the canal's middle.
std::vector<Point3d> endingAt(std::vector<Point3d> path, const Point3d& first,
                              const Point3d& last) {
  const auto nearest = [&path](std::size_t from, std::size_t to, const Point3d& point) {
    std::size_t found = from;
    for (std::size_t i = from + 1; i < to; ++i) {
      if (distanceBetween(path[i], point) < distanceBetween(path[found], point)) found = i;
    }
    return found;
  };
  const std::size_t half = path.size() / 2;
  const std::size_t head = nearest(0, half, first), tail = nearest(half, path.size(), last);
  path[head] = first;
  path[tail] = last;
  path.erase(path.begin() + static_cast<std::ptrdiff_t>(tail) + 1, path.end());
  path.erase(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(head));
  return path;
}

}  // namespace

NerveTrack trackNerveCanal(vtkImageData* image, const Point3d& start, const Point3d& end,
                           const Interval& range, const NerveTrackProgress& progress) {
  NerveTrack track;
  track.points = {start, end};
  vtkDataArray* scalars = image ? image->GetPointData()->GetScalars() : nullptr;
  if (!scalars || scalars->GetDataType() != VTK_SHORT) return track;
  // The search starts in the canal's middle: around a click a voxel beside it, the seeds' grey is
  // that of the canal's wall, and the cheapest way runs along the wall or through the bone.
  const Point3d from = darkestCoreNear(image, start, range);
  const Point3d to = darkestCoreNear(image, end, range);
  double startPoint[3] = {from.x(), from.y(), from.z()};
  double endPoint[3] = {to.x(), to.y(), to.z()};
  const vtkIdType startId = image->FindPoint(startPoint);
  const vtkIdType endId = image->FindPoint(endPoint);
  if (startId < 0 || endId < 0) return track;

  const Seeds seeds = chooseSeeds(image, startId, endId);
  if (seeds.start < 0 || seeds.goal < 0) return track;
  const double* spacing = image->GetSpacing();
  const double step = std::max(
      std::sqrt(spacing[0] * spacing[0] + spacing[1] * spacing[1] + spacing[2] * spacing[2]) / 2,
      1e-8);
  CMapVolumeAStar map(image, step, seeds.start, seeds.goal, range);
  AStarPathfinder search;
  search.setReparent(false);
  search.start(map, static_cast<int>(seeds.start), static_cast<int>(seeds.goal));
  bool done = search.step();
  for (int steps = 1; !done; ++steps) {
    if (progress && !progress(steps)) {
      track.cancelled = true;
      break;
    }
    if (steps > kMaxNerveTrackSteps) break;
    done = search.step();
  }
  const std::vector<int>& path = search.getPath();
  track.voxelCount = static_cast<int>(path.size());
  if (path.size() < 2) return track;
  std::vector<Point3d> voxels;
  for (const int id : path) {
    double p[3];
    image->GetPoint(id, p);
    voxels.emplace_back(p);
  }
  // The canal is what the search may walk through without cost, and as much again beside it.
  const Interval& band = map.pixelRange();
  const std::vector<Point3d> centred =
      centreInCanal(image, voxels, Interval(band.start - band.length(), band.end + band.length()));
  // The path runs from the goal back to the start.
  track.points = endingAt(centred, end, start);
  return track;
}
