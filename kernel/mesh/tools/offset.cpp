/*
 * Moves a mesh's vertices along their normals, either into a second mesh or in place. The offset
 * into another mesh first decides for each vertex whether its new place is clear of the surface,
 * then copies the polygons whose corners all have one and which have not turned over, and finally
 * records the moves. The variant in place moves each vertex with a finite normal and makes no such
 * tests.
 */
#include <fstream>
#include <iomanip>

#include "kernel/base/data_point.h"
#include "kernel/base/log.h"
#include "kernel/base/parallel.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/geometry/triangle.h"
#include "kernel/mesh/search/spatial_hash.h"

namespace {

// For each vertex its new place, or nothing if it is left out.
using Targets = std::vector<std::optional<Point3f>>;

std::optional<Targets> findTargets(const CFlatMesh& mesh, double distance, double clearance,
                                   bool skipBoundary, const CProgressFeature& progress) {
  // The clearance lengthens the distance whatever its own sign: -2 with 0.5 gives -2.5.
  const double reach = distance + (distance < 0 ? -1 : 1) * std::abs(clearance);
  std::vector<Point3f> centroids;
  for (const int polygon : mesh.allPolygons())
    centroids.push_back(mesh.getPolygonCentroid(polygon));
  // Cells smaller than the radius hug the surface, so most are passed over by their box.
  const Mesh::C3DHash<Point3f> surface(std::abs(reach) / 2, centroids);

  Targets targets(mesh.getNumberOfVertices());
  // Runs on several threads; each call writes the slot of its own vertex and nothing else. A
  // vertex without a usable normal keeps an empty slot.
  const auto place = [&](int vertex) {
    const Point3f& point = mesh.getVertex(vertex);
    const Vec3f normal = mesh.getVertexNormal(vertex);
    if (!point.isFinite() || !normal.isFinite() || normal == Vec3f()) return;
    if (skipBoundary && mesh.isBoundaryVertex(vertex)) return;
    // The free space is tested at the full reach, but the vertex goes to the plain distance: with
    // distance 2 and clearance 0.5 the test is at 2.5 and the target at 2.
    if (surface.isFree(point + reach * normal, 0.995 * reach)) {
      targets[vertex] = point + distance * normal;
    }
  };
  constexpr int kBatch = 32768;
  progress.startProgress(mesh.getNumberOfVertices());
  for (int first = 0; first < mesh.getNumberOfVertices(); first += kBatch) {
    // Batches let progress be reported, and a stop noticed, between the parallel parts. 70,000
    // vertices make two full batches and one of 4464.
    const int count = std::min(kBatch, mesh.getNumberOfVertices() - first);
    parallelFor(count, [&](int i) { place(first + i); });
    if (!progress.stepProgress(count)) return std::nullopt;
  }
  return targets;
}

// From every other corner.
Vec3f estimatePolygonNormal(std::span<const Point3f> points) {
  Vec3f sum;
  // Cuts off the odd corners: a quad gives the triangles 0 1 2 and 2 3 0, which cover it. The
  // modulo closes the last one.
  for (std::size_t k = 1; k < points.size(); k += 2) {
    sum += triangleNormal(points[k - 1], points[k], points[(k + 1) % points.size()]);
  }
  return sum.normalized();
}

void addMovedPolygons(const CFlatMesh& mesh, const Targets& targets, CFlatMesh& out) {
  // -1 until a surviving polygon first uses the vertex, so vertices without a polygon do not reach
  // the output.
  std::vector<int> newIndex(targets.size(), -1);
  std::vector<Point3f> points;
  std::vector<int> corners;
  for (int polygon = 0; polygon < mesh.getNumberOfPolygons(); ++polygon) {
    points.clear();
    for (const int vertex : mesh.getPolygonVertices(polygon)) {
      if (targets[vertex]) points.push_back(*targets[vertex]);
    }
    if (std::ssize(points) < mesh.getPolygonSize(polygon)) continue;
    // Drops polygons that the move has turned over or collapsed. The negation also catches a NaN
    // normal.
    if (!(dot(estimatePolygonNormal(points), mesh.getPolygonNormal(polygon)) > 0)) continue;
    corners.clear();
    for (const int vertex : mesh.getPolygonVertices(polygon)) {
      if (newIndex[vertex] < 0) newIndex[vertex] = out.addVertex(*targets[vertex]);
      corners.push_back(newIndex[vertex]);
    }
    out.addPolygon(corners);
  }
}

void recordMoves(const CFlatMesh& mesh, const Targets& targets, CDataPointList* dataPoints) {
  std::ofstream dump;
  const bool dumping = logfile::openDebugStream(dump, "orig-offset.npts");
  dump << std::setprecision(12);
  for (int vertex = 0; vertex < mesh.getNumberOfVertices(); ++vertex) {
    if (!targets[vertex]) continue;
    const Point3f& point = mesh.getVertex(vertex);
    if (dumping) dump << point << ' ' << mesh.getVertexNormal(vertex) << '\n';
    // Holds the whole move from the old place to the new one, not a unit normal. It is recorded
    // for every vertex with a target, even if its polygons were dropped.
    if (dataPoints) dataPoints->emplace_back(point).SurfNormal = *targets[vertex] - point;
  }
}

}  // namespace

// Appends to `out`, so the result counts polygons that were there before as well. Returns 0 when
// the progress reporter stops the search, with `out` untouched.
int CFlatMesh::offsetMesh(double distance, double clearance, CFlatMesh& out, CProgress* reporter,
                          bool skipBoundary, CDataPointList* dataPoints) {
  const iTorv::CBenchmark watch("FlatMesh offset");
  computePolygonEdges();
  updateDerivedData();
  const auto targets = findTargets(*this, distance, clearance, skipBoundary, {reporter});
  if (!targets) return 0;
  addMovedPolygons(*this, *targets, out);
  // Has to precede the clearing of the derived data, as the dump reads the vertex normals.
  recordMoves(*this, *targets, dataPoints);
  clearDerivedData();
  out.mergeDuplicateVertices(out.getCoordinateTolerance());
  return out.getNumberOfPolygons();
}

void CFlatMesh::displaceAlongNormals(double distance) {
  updateDerivedData();
  for (int vertex = 0; vertex < getNumberOfVertices(); ++vertex) {
    const Vec3f normal = getVertexNormal(vertex);
    if (normal.isFinite()) setVertex(vertex, getVertex(vertex) + distance * normal);
  }
  clearDerivedData();
}
