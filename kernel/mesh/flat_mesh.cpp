#include "kernel/mesh/flat_mesh.h"

#include <numbers>

#include "kernel/base/parallel.h"
#include "kernel/mesh/geometry/triangle.h"

namespace {

// Weighted by area, within bounds, so that neither a sliver nor one huge polygon decides alone.
// `beside` runs on one thread while the others take the normals.
std::vector<Vec3f> weightedPolygonNormals(
    const CFlatMesh& mesh, const std::function<void()>& beside = [] {}) {
  std::vector<Vec3f> normals(mesh.getNumberOfPolygons());
  if (normals.empty()) {
    beside();
    return normals;
  }
  std::vector<double> areas(normals.size());
  constexpr int kGrain = 1024;
  parallelForBlocksBeside(
      beside, mesh.getNumberOfPolygons(), itemsPerBlock(mesh.getNumberOfPolygons(), kGrain),
      [&](int begin, int end) {
        for (int polygon = begin; polygon < end; ++polygon) {
          areas[polygon] = mesh.getPolygonNormalAndArea(polygon, normals[polygon]);
        }
      });
  ValueStatistics statistics;
  for (const double area : areas) {
    if (std::isfinite(area)) statistics.add(area);
  }
  const double typical = statistics.rms();
  if (typical <= 0) return normals;
  for (std::size_t i = 0; i < normals.size(); ++i) {
    normals[i] *= std::clamp(areas[i] / typical, 1e-4, 5.0);
  }
  return normals;
}

}  // namespace

CFlatMesh::CFlatMesh(std::span<const Point3f> points, std::span<const std::array<int, 3>> triangles)
    : CBaseMesh(points, triangles) {}

void CFlatMesh::setFacetInfo(int polygon, const CFacetInfo& info) {
  if (polygon >= std::ssize(m_facetInfos)) m_facetInfos.resize(polygon + 1);
  m_facetInfos[polygon] = info;
}

std::optional<CFlatMesh::CFacetInfo> CFlatMesh::getFacetInfo(int polygon) const {
  if (polygon < 0 || polygon >= std::ssize(m_facetInfos)) return std::nullopt;
  return m_facetInfos[polygon];
}

void CFlatMesh::buildDerivedData() { m_derived = {computeNormals(), {}, revision()}; }

void CFlatMesh::updateDerivedData() {
  if (!hasDerivedData() || m_derived.revision != revision()) buildDerivedData();
}

void CFlatMesh::clearDerivedData() { m_derived = {}; }

Vec3f CFlatMesh::getVertexNormal(int vertex) const {
  return vertex < std::ssize(m_derived.normals) ? m_derived.normals[vertex]
                                                : CBaseMesh::getVertexNormal(vertex);
}

Vec3f CFlatMesh::getVertexDisplacement(int vertex) const {
  return vertex < std::ssize(m_derived.displacements) ? m_derived.displacements[vertex] : Vec3f();
}

void CFlatMesh::getVertexLegs(int vertex, std::vector<CPolygonLeg>& legs) const {
  legs.clear();
  for (const int polygon : getVertexNeighbours(vertex)) {
    for (int k = 0; k < getPolygonSize(polygon); ++k) {
      if (getPolygonVertex(polygon, k) != vertex) continue;
      legs.push_back({getPolygonVertex(polygon, k + 1), getPolygonVertex(polygon, k - 1), polygon});
    }
  }
}

// Ears and slivers at the rim of a scan say little about the surface and are given no vote.
Vec3f CFlatMesh::normalAt(int vertex, std::span<const Vec3f> polygonNormals,
                          std::vector<CPolygonLeg>& legs) const {
  Vec3f normal;
  getVertexLegs(vertex, legs);
  if (legs.size() == 1) return normal;
  for (const auto& [next, previous, polygon] : legs) {
    const double angle =
        std::numbers::pi - turningAngle(getVertex(previous), getVertex(vertex), getVertex(next));
    const bool isSliver = legs.size() == 2 &&
                          (angle < std::numbers::pi / 40 || getMinTriangleQuality(polygon) < 0.001);
    if (!isSliver) normal += angle * polygonNormals[polygon];
  }
  normal.normalize();
  return normal;
}

std::vector<Vec3f> CFlatMesh::computeNormals() const {
  // The polygons at each vertex, which every vertex's normal reads, are found on one thread
  // beside the polygons' normals; taken by the first vertex of the loop, they would keep the
  // loop's other threads waiting.
  const std::vector<Vec3f> polygonNormals =
      weightedPolygonNormals(*this, [this] { getVertexNeighbours(0); });
  std::vector<Vec3f> normals(getNumberOfVertices());
  parallelForBlocks(getNumberOfVertices(), 4096, [&](int begin, int end) {
    std::vector<CPolygonLeg> legs;
    for (int vertex = begin; vertex < end; ++vertex)
      normals[vertex] = normalAt(vertex, polygonNormals, legs);
  });
  return normals;
}

std::vector<Vec3f> CFlatMesh::computeNormals(std::span<const int> vertices) const {
  if (vertices.empty()) return {};
  const std::vector<Vec3f> polygonNormals = weightedPolygonNormals(*this);
  std::vector<Vec3f> normals;
  normals.reserve(vertices.size());
  std::vector<CPolygonLeg> legs;
  for (const int vertex : vertices) normals.push_back(normalAt(vertex, polygonNormals, legs));
  return normals;
}
