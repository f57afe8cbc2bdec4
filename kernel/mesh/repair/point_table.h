#pragma once

#include <span>
#include <vector>

#include "kernel/base/vertex.h"

namespace Mesh {

/// The distinct points of a list, in the order in which they first come, and for each point of the
/// list the number of its own among them. Points are the same when their coordinates are, bit for
/// bit, except that -0 is +0.
struct DistinctPoints {
  std::vector<Point3f> points;
  std::vector<int> indices;
};

/// Runs on all cores; the result does not depend on how many there are.
DistinctPoints numberDistinctPoints(std::span<const Point3f> points);

/// For each of the distinct points the one that it goes into: the earliest point within the
/// tolerance that is kept, or itself, which is then kept. A row of close points does not collapse
/// into one. The points must be distinct.
std::vector<int> findKeptPoints(std::span<const Point3f> points, double tolerance);

}  // namespace Mesh
