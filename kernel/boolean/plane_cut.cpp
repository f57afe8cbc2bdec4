/*
 * Cuts a mesh with a stack of parallel planes and joins loose segments into polylines. The cut
 * compares vertex heights along the normal, computed once for all planes. Chaining welds the
 * segment ends into nodes, links them and walks the links until none is left. It does not look at
 * plane numbers, so segments of different planes join where their ends weld.
 */
#include "kernel/boolean/plane_cut.h"

#include <numeric>
#include <set>

#include "kernel/boolean/engine/triangle_mesh.h"
#include "kernel/mesh/base_mesh.h"

namespace MeshFunctions {
namespace {

// A corner on the plane is found from both its sides, so the segment ends at the farthest crossing.
std::optional<PolyPlaneIntersection> cutPolygon(const Mesh::CBaseMesh& mesh, int polygon,
                                                const std::vector<double>& heights, double level) {
  std::optional<PolyPlaneIntersection> segment;
  mesh.forEachSide(polygon, [&](int from, int to) {
    // Going from the lower end gives two polygons that share a side the very same point on it.
    if (heights[from] > heights[to]) std::swap(from, to);
    // A level side would divide by zero; its corners are found from the sides next to it. A
    // polygon lying in the plane gives no segment.
    if (!(heights[from] <= level && level <= heights[to]) || heights[from] == heights[to]) return;
    const double t = (level - heights[from]) / (heights[to] - heights[from]);
    const Point3f point(
        interpolatePoint(t, Point3d(mesh.getVertex(from)), Point3d(mesh.getVertex(to))));
    if (!segment) segment = {point, point};
    if (squaredDistance(point, segment->start) > squaredDistance(segment->end, segment->start)) {
      segment->end = point;
    }
  });
  return segment;
}

// Both ends must be past the same limit: a segment from below `lower` to above `upper` stays. With
// a normal, the radius is not used.
bool isClipped(const PolyPlaneIntersection& segment, const CutClip& clip, const Point3f& origin) {
  const auto bothEnds = [&](auto isBeyond) {
    return isBeyond(segment.start) && isBeyond(segment.end);
  };
  const auto isFar = [&](const Point3f& end) { return distanceBetween(end, origin) > clip.radius; };
  const auto isBelow = [&](const Point3f& end) { return dot(end - *clip.lower, *clip.normal) < 0; };
  const auto isAbove = [&](const Point3f& end) { return dot(end - *clip.upper, *clip.normal) > 0; };
  if (!clip.normal) return clip.radius >= 0 && bothEnds(isFar);
  return (clip.lower && bothEnds(isBelow)) || (clip.upper && bothEnds(isAbove));
}

// Uses up the links on its way.
Polyline walk(int start, const std::vector<Point3f>& ends, std::vector<std::set<int>>& links) {
  Polyline line{{ends[start]}};
  int current = start;
  while (!links[current].empty() && !line.closed) {
    const int next = links[current].extract(links[current].begin()).value();
    links[next].erase(current);
    line.points.push_back(ends[next]);
    // On return, an even start has an even number of links left and the loop closes; an odd start
    // has an odd number left, so the walk goes on.
    line.closed = next == start && links[start].size() % 2 == 0;
    current = next;
  }
  return line;
}

}  // namespace

MK::List<PolyPlaneIntersection> planeCutSegments(const Mesh::CBaseMesh& mesh,
                                                 const PlaneStack& planes, const CutClip& clip) {
  std::vector<double> heights;
  for (const Point3f& vertex : mesh.vertices()) {
    heights.push_back(dot(Point3d(vertex) - Point3d(planes.origin), Vec3d(planes.normal)));
  }
  MK::List<PolyPlaneIntersection> segments;
  for (int plane = 0; plane < planes.count; ++plane) {
    // Five planes from 0 to 8 lie at 0, 2, 4, 6 and 8; a single plane lies at `first`.
    const double share = double(plane) / std::max(1, planes.count - 1);
    // Heights and level both scale with the normal's length, so it need not be a unit vector.
    const float level = static_cast<float>(std::lerp(planes.first, planes.last, share)) *
                        dot(planes.stacking, planes.normal);
    for (int polygon = 0; polygon < mesh.getNumberOfPolygons(); ++polygon) {
      const auto segment = cutPolygon(mesh, polygon, heights, level);
      if (segment && !isClipped(*segment, clip, planes.origin)) {
        segments.push_back({segment->start, segment->end, plane});
      }
    }
  }
  return segments;
}

MK::List<Polyline> chainSegments(std::span<const PolyPlaneIntersection> segments,
                                 double tolerance) {
  std::vector<Point3f> ends;
  for (const auto& segment : segments) ends.insert(ends.end(), {segment.start, segment.end});
  std::vector<int> all(ends.size());
  std::iota(all.begin(), all.end(), 0);
  const std::vector<int> welded = csg::weldPoints(ends, all, tolerance);

  std::vector<std::set<int>> links(ends.size());
  for (const int end : all) {
    // The ends of a segment are neighbours in `ends`, so `end ^ 1` is the other one, as with 6 and
    // 7. The sets absorb repeated segments.
    if (welded[end] != welded[end ^ 1]) links[welded[end]].insert(welded[end ^ 1]);
  }
  MK::List<Polyline> lines;
  for (const int end : all) {
    // Open chains go first, which leaves every node with an even number of links, so that the
    // walks below return to their start. A walk begun midway along an open chain would split it.
    if (links[end].size() % 2 == 1) lines.push_back(walk(end, ends, links));
  }
  for (const int end : all) {
    while (!links[end].empty()) lines.push_back(walk(end, ends, links));
  }
  return lines;
}

}  // namespace MeshFunctions
