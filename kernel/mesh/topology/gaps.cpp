/*
 * Looks out from a boundary vertex for the boundary edges across a gap. It cuts them with the
 * plane through the vertex that its outward direction and normal span, and gives each crossing as
 * x outwards and y along the normal. Crossings without free space beyond their edge are dropped.
 */
#include "kernel/mesh/base_mesh.h"

namespace Mesh {

bool CBaseMesh::isFreeAt(const Point3f& point, const Vec3f& direction, const Vec3f& normal,
                         float step) const {
  const auto hit = findFirstLineHit(point + step * direction, normal);
  // With a step of 0.5, a hit at t = 1 blocks the place and one at 1.5 does not.
  return !hit || hit->t >= 3 * step;
}

bool CBaseMesh::isFreeBeyondEdge(const CPolygonEdge& edge, float t, float step) const {
  const auto frame = getOutwardDirection(edge);
  return frame && isFreeAt(interpolatePoint(t, getVertex(edge.from), getVertex(edge.to)),
                           frame->direction, frame->normal, step);
}

MK::List<CBaseMesh::Slice> CBaseMesh::findGapSlices(int vertex, float step,
                                                    std::span<const int> edges) const {
  MK::List<Slice> slices;
  const auto frame = getOutwardDirectionAtVertex(vertex);
  if (!frame || !isFreeAt(getVertex(vertex), frame->direction, frame->normal, step)) return slices;

  const Vec3f across = cross(frame->normal, frame->direction).normalized();
  // An empty list of edges means all boundary edges.
  for (const int index : edges.empty() ? boundaryEdges() : edges) {
    if (index < 0 || index >= polygonEdges().count()) continue;
    const CPolygonEdge& edge = polygonEdges()[index];
    if (!edge.isBoundary() || edge.touches(vertex)) continue;
    const Vec3f from = getVertex(edge.from) - getVertex(vertex);
    const Vec3f to = getVertex(edge.to) - getVertex(vertex);
    const float a = dot(across, from);
    const float b = dot(across, to);
    // Skips edges with both ends clearly on one side of the plane, and those too parallel to it
    // for the division below.
    if (a * b >= 1e-8 || std::abs(b - a) <= 1e-16) continue;
    // a = 1 and b = -3 give 0.25. Ends just on one side, such as 0.00001 and 0.00002, give -1,
    // which is clamped to 0.
    const float t = std::clamp(a / (a - b), 0.f, 1.f);
    if (!isFreeBeyondEdge(edge, t, step)) continue;
    const Point3f crossing = interpolatePoint(t, from, to);
    const float x = dot(crossing, frame->direction);
    const float y = dot(crossing, frame->normal);
    slices.push_back({x, y, std::hypot(x, y), edge, t});
  }
  std::ranges::stable_sort(slices, {}, &Slice::x);
  // Two edges that meet in the plane cross it at the same x; the one listed first stays.
  slices.erase(std::ranges::unique(slices, {}, &Slice::x).begin(), slices.end());
  return slices;
}

}  // namespace Mesh
