/*
 * Computes areas, lengths, angles, normals, means and tolerances from the vertex coordinates of a
 * mesh. Areas and normals flow through getPolygonNormalAndArea, which splits a polygon into
 * triangles and combines their results; the total area, vertex normals, mean normals and fairness
 * energy build on it. Lengths flow through getEdgeLength, so its lower limit carries over into
 * perimeters, statistics and loop segments. The coordinate tolerance comes from a rank among the
 * point magnitudes, found by a parallel count when the points are many.
 */
#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <numbers>
#include <numeric>
#include <span>
#include <vector>

#include "kernel/base/parallel.h"
#include "kernel/base/point_fit.h"
#include "kernel/mesh/base_mesh.h"
#include "kernel/mesh/geometry/triangle.h"

namespace Mesh {
namespace {

// The comparison is strict, and an area that is NaN fails it too, so both give nullopt.
std::optional<Vec3f> normalAboveArea(const Point3f& a, const Point3f& b, const Point3f& c,
                                     double leastArea) {
  Vec3f normal;
  if (triangleNormalAndArea(a, b, c, normal) > leastArea) return normal;
  return std::nullopt;
}

// Sums in doubles and rounds to floats once at the end. An empty list is divided by 1 instead of
// 0, and a vertex listed twice counts twice.
Point3f meanOfVertices(const CBaseMesh& mesh, std::span<const int> vertices) {
  Point3d sum;
  for (const int vertex : vertices) sum += Point3d(mesh.getVertex(vertex));
  return Point3f(sum / std::max<std::size_t>(vertices.size(), 1));
}

/// The largest coordinate magnitude of the point at that fraction of the finite points, in the
/// order of those magnitudes; 0 without finite points.
float orderedMagnitude(std::span<const Point3f> points, int numerator, int denominator) {
  // The upper 16 bits of a float hold its sign, its exponent and 7 bits of fraction, so a share
  // spans at most 1/128 of a power of two: 1.0f is 0x3f800000 and falls in share 0x3f80 with
  // everything below 1.0078125.
  constexpr int kShift = 16;
  constexpr std::size_t kShares = std::size_t{1} << (32 - kShift);
  if (points.size() < kShares) {
    std::vector<float> magnitudes;
    magnitudes.reserve(points.size());
    for (const Point3f& point : points) {
      if (point.isFinite()) magnitudes.push_back(point.maxAbsComponent());
    }
    if (magnitudes.empty()) return 0;
    // Multiplying before dividing keeps the rank whole and rounds it down: 11 magnitudes at 9/10
    // give index 9, the second largest.
    const auto at = magnitudes.begin() + (magnitudes.size() - 1) * numerator / denominator;
    std::ranges::nth_element(magnitudes, at);
    return *at;
  }
  // A magnitude is never negative, so its bits order it as a whole number. Many magnitudes are
  // counted by their highest bits, and only those of the share that holds the one sought sorted.
  const auto bitsOf = [](const Point3f& point) {
    return std::bit_cast<std::uint32_t>(point.maxAbsComponent());
  };
  // Each block of points is counted, and later searched, on a core of its own.
  constexpr int kBlock = 1 << 16;
  const int count = static_cast<int>(points.size());
  std::vector<std::vector<int>> blockCounts((count + kBlock - 1) / kBlock);
  parallelForBlocks(count, kBlock, [&](int begin, int end) {
    // Each block writes to its own slot, so the counting needs no locks.
    std::vector<int>& counts = blockCounts[begin / kBlock];
    counts.assign(kShares, 0);
    for (const Point3f& point : points.subspan(begin, end - begin)) {
      if (point.isFinite()) ++counts[bitsOf(point) >> kShift];
    }
  });
  std::vector<int> counts(kShares);
  for (const std::vector<int>& block : blockCounts) {
    for (std::size_t share = 0; share < kShares; ++share) counts[share] += block[share];
  }
  const std::size_t finite = std::accumulate(counts.begin(), counts.end(), std::size_t{0});
  if (finite == 0) return 0;
  std::size_t rank = (finite - 1) * numerator / denominator;
  // Walks up the shares, taking their counts off the rank until it falls inside one. With counts
  // 3, 0, 4 and rank 5 it stops at share 2 with rank 2 left. The rank starts below the sum of the
  // counts, so the walk ends within them.
  std::uint32_t share = 0;
  while (rank >= static_cast<std::size_t>(counts[share])) rank -= counts[share++];
  std::vector<std::vector<float>> blockShares(blockCounts.size());
  parallelForBlocks(count, kBlock, [&](int begin, int end) {
    std::vector<float>& found = blockShares[begin / kBlock];
    for (const Point3f& point : points.subspan(begin, end - begin)) {
      // This must select exactly the points counted above, or the remaining rank could point past
      // the end of the share.
      if (point.isFinite() && bitsOf(point) >> kShift == share) {
        found.push_back(point.maxAbsComponent());
      }
    }
  });
  std::vector<float> inShare = concatenate(blockShares);
  std::ranges::nth_element(inShare, inShare.begin() + rank);
  return inShare[rank];
}

}  // namespace

const Box3f& CBaseMesh::getBoundingBox() const {
  return m_boundingBox.get([this] {
    Box3f box;
    for (const Point3f& point : m_vertexCoords) box.include(point);
    return box;
  });
}

// From the magnitude of the bulk of the points, not of the farthest: one damaged coordinate far
// out would otherwise weld every other vertex into its neighbours.
double CBaseMesh::getCoordinateTolerance() const {
  return 5 * 0x1p-31 * orderedMagnitude(m_vertexCoords, 9, 10);
}

double CBaseMesh::getTotalArea() const {
  double area = 0;
  for (int polygon = 0; polygon < getNumberOfPolygons(); ++polygon) area += getPolygonArea(polygon);
  return area;
}

ValueStatistics CBaseMesh::getEdgeLengthStatistics(bool keepLengths) const {
  ValueStatistics statistics(keepLengths);
  for (int polygon = 0; polygon < getNumberOfPolygons(); ++polygon) {
    // A side that two polygons share is added once for each of them.
    forEachSide(polygon, [&](int from, int to) { statistics.add(getEdgeLength({from, to})); });
  }
  return statistics;
}

double CBaseMesh::computeFairnessEnergy() const {
  double sum = 0;
  for (const CPolygonEdge& edge : polygonEdges()) {
    if (edge.isBoundary()) continue;
    const Vec3d across(getPolygonCentroid(edge.opposite) - getPolygonCentroid(edge.polygon));
    const Vec3d bend(getPolygonNormal(edge.opposite) - getPolygonNormal(edge.polygon));
    // Coinciding centroids give no direction, and the division below would be by zero. Otherwise
    // the term is the squared part of the normals' change along the line between centroids: 2
    // apart with a change of 0.5 along that line gives 1² / 4 = 0.25.
    if (across.squaredLength() <= kLengthFloor) continue;
    sum += std::pow(dot(across, bend), 2) / across.squaredLength();
  }
  return 5 * sum;
}

std::optional<PrincipalAxes> CBaseMesh::principalFrame(bool boundaryOnly) const {
  std::vector<Point3f> points;
  for (int vertex = 0; vertex < getNumberOfVertices(); ++vertex) {
    if (!boundaryOnly || isBoundaryVertex(vertex)) points.push_back(getVertex(vertex));
  }
  if (points.size() < 3) return std::nullopt;
  return principalAxesOfPoints(points);
}

Vec3f CBaseMesh::getPolygonNormal(int polygon) const {
  Vec3f normal;
  getPolygonNormalAndArea(polygon, normal);
  return normal;
}

double CBaseMesh::getPolygonNormalAndArea(int polygon, Vec3f& normal) const {
  double area = 0;
  normal = {};
  forEachTriangle(polygon, [&](const Point3f& a, const Point3f& b, const Point3f& c) {
    Vec3f unit;
    area += triangleNormalAndArea(a, b, c, unit);
    // The triangles' normals count equally whatever their areas, while the areas add up
    // separately.
    normal += unit;
  });
  if (getPolygonSize(polygon) > 3) normal.normalize();
  return area;
}

std::optional<Vec3f> CBaseMesh::getFacetNormal(int polygon) const {
  const auto [a, b, c] = getTriangleCorners(polygon);
  // The limit is 100 times that of getTriangleNormal: a triangle of area 1e-7 has a normal there
  // but none here.
  return normalAboveArea(a, b, c, 1e-6);
}

std::optional<Vec3f> CBaseMesh::getTriangleNormal(int a, int b, int c) const {
  return normalAboveArea(getVertex(a), getVertex(b), getVertex(c), 1e-8);
}

Vec3f CBaseMesh::getVertexNormal(int vertex) const {
  Vec3f sum;
  for (const int polygon : getVertexNeighbours(vertex)) sum += getPolygonNormal(polygon);
  return sum.normalized();
}

Vec3f CBaseMesh::getMeanNormal(std::span<const int> polygons) const {
  Vec3f sum;
  for (const int polygon : polygons) {
    Vec3f normal;
    const double area = getPolygonNormalAndArea(polygon, normal);
    // Weighs by area and turns a normal that opposes the sum so far, so the first polygons set the
    // side. Areas 2 and 1 with opposite normals add up to 3 along the first instead of 1. A
    // polygon whose area is not finite is left out.
    if (std::isfinite(area)) sum += (dot(sum, normal) < 0 ? -area : area) * normal;
  }
  return sum.normalized();
}

Point3f CBaseMesh::getMeanPoint(std::span<const int> polygons) const {
  return meanOfVertices(*this, collectPolygonVertices(polygons));
}

double CBaseMesh::getPolygonArea(int polygon) const {
  Vec3f normal;
  return getPolygonNormalAndArea(polygon, normal);
}

double CBaseMesh::getPolygonPerimeter(int polygon) const {
  double sum = 0;
  forEachSide(polygon, [&](int from, int to) { sum += getEdgeLength({from, to}); });
  return sum;
}

Point3f CBaseMesh::getPolygonCentroid(int polygon) const {
  return meanOfVertices(*this, getPolygonVertices(polygon));
}

// The weights are used as given, without scaling to a sum of 1, and there must be at least one for
// each corner.
Point3f CBaseMesh::evaluatePolygonPoint(int polygon, std::span<const float> weights) const {
  Point3f sum;
  for (int k = 0; k < getPolygonSize(polygon); ++k) {
    sum += weights[k] * getPolygonVertexPoint(polygon, k);
  }
  return sum;
}

double CBaseMesh::getCornerAngle(int polygon, int corner) const {
  // Corner 0 asks for index -1 and the last corner for the index past the end, which relies on
  // getPolygonVertexPoint counting round the polygon. A square's corner turns by π/2 and leaves
  // π/2.
  return std::numbers::pi - turningAngle(getPolygonVertexPoint(polygon, corner - 1),
                                         getPolygonVertexPoint(polygon, corner),
                                         getPolygonVertexPoint(polygon, corner + 1));
}

double CBaseMesh::getMinTriangleQuality(int polygon) const {
  double worst = std::numeric_limits<double>::max();
  forEachTriangle(polygon, [&](const Point3f& a, const Point3f& b, const Point3f& c) {
    const Point3d p(a), q(b), r(c);
    // A quality that is NaN never replaces the worst so far; without triangles the largest double
    // is returned.
    worst = std::min(worst, triangleQuality(distanceBetween(p, q), distanceBetween(q, r),
                                            distanceBetween(r, p)));
  });
  return worst;
}

float CBaseMesh::getEdgeLength(const CPolygonEdge& edge) const {
  // Coinciding ends give kLengthFloor instead of 0.
  return std::max<float>(distanceBetween(getVertex(edge.from), getVertex(edge.to)), kLengthFloor);
}

MK::List<float> CBaseMesh::getLoopSegmentLengths(std::span<const int> loop) const {
  MK::List<float> lengths;
  if (loop.size() < 2) return lengths;
  for (std::size_t k = 0; k < loop.size(); ++k) {
    // Entry k runs from loop[k] to the next vertex, and the last closes the loop; two vertices
    // therefore give the same length twice.
    lengths.push_back(getEdgeLength({loop[k], loop[(k + 1) % loop.size()]}));
  }
  return lengths;
}

}  // namespace Mesh
