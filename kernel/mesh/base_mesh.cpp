#include "kernel/mesh/base_mesh.h"

#include <cassert>
#include <functional>
#include <numeric>

#include "kernel/base/log.h"
#include "kernel/base/parallel.h"
#include "kernel/base/sorting.h"

namespace Mesh {

CBaseMesh::CBaseMesh(std::span<const Point3f> points, std::span<const std::array<int, 3>> triangles)
    : m_vertexCoords(points.begin(), points.end()),
      m_polygonStream(4 * triangles.size(), 3),
      m_polygonOffsets(triangles.size()) {
  for (int polygon = 0; polygon < getNumberOfPolygons(); ++polygon) {
    m_polygonOffsets[polygon] = 4 * polygon;
    std::ranges::copy(triangles[polygon], &m_polygonStream[4 * polygon + 1]);
  }
}

int CBaseMesh::getNumberOfTriangles() const {
  int count = 0;
  for (const int offset : m_polygonOffsets) count += std::max(m_polygonStream[offset] - 2, 0);
  return count;
}

std::array<Point3f, 3> CBaseMesh::getTriangleCorners(int polygon) const {
  return {getPolygonVertexPoint(polygon, 0), getPolygonVertexPoint(polygon, 1),
          getPolygonVertexPoint(polygon, 2)};
}

std::optional<std::array<Point3f, 3>> CBaseMesh::getTriangle(int polygon) const {
  if (getPolygonSize(polygon) != 3) return std::nullopt;
  return getTriangleCorners(polygon);
}

MK::List<int> CBaseMesh::allPolygons() const {
  MK::List<int> polygons(m_polygonOffsets.size());
  std::iota(polygons.begin(), polygons.end(), 0);
  return polygons;
}

MK::List<int> CBaseMesh::collectUsedVertices() const {
  std::vector<char> isUsed(m_vertexCoords.size());
  for (int polygon = 0; polygon < getNumberOfPolygons(); ++polygon) {
    for (const int vertex : getPolygonVertices(polygon)) isUsed[vertex] = true;
  }
  MK::List<int> used;
  for (int vertex = 0; vertex < getNumberOfVertices(); ++vertex) {
    if (isUsed[vertex]) used.push_back(vertex);
  }
  return used;
}

MK::List<int> CBaseMesh::collectPolygonVertices(std::span<const int> polygons) const {
  MK::List<int> used;
  for (const int polygon : polygons) {
    const auto corners = getPolygonVertices(polygon);
    used.insert(used.end(), corners.begin(), corners.end());
  }
  sortUnique(used);
  return used;
}

void CBaseMesh::reserveMore(int vertices, int polygons, int corners) {
  // At least doubling keeps many small requests linear.
  const auto grow = [](auto& items, std::size_t more) {
    if (items.size() + more <= items.capacity()) return;
    items.reserve(items.size() + std::max(more, items.size()));
  };
  grow(m_vertexCoords, vertices);
  grow(m_polygonOffsets, polygons);
  grow(m_polygonStream, std::size_t{1} + polygons + corners);
}

int CBaseMesh::addVertex(const Point3f& point) {
  m_vertexCoords.push_back(point);
  m_boundingBox.reset();
  noteChange();
  return getNumberOfVertices() - 1;
}

int CBaseMesh::addPolygon(std::span<const int> corners) {
  assert(std::ranges::all_of(corners, [this](int vertex) { return isVertex(vertex); }));
  // `corners` may lie in the stream itself, which must therefore not move while they are read.
  std::vector<int> formerStream;
  if (m_polygonStream.capacity() <= m_polygonStream.size() + corners.size()) {
    formerStream.swap(m_polygonStream);
    m_polygonStream.reserve(2 * formerStream.size() + corners.size() + 1);
    m_polygonStream.assign(formerStream.begin(), formerStream.end());
  }
  m_polygonOffsets.push_back(static_cast<int>(m_polygonStream.size()));
  m_polygonStream.push_back(static_cast<int>(corners.size()));
  for (const int vertex : corners) m_polygonStream.push_back(vertex);
  invalidateTopology();
  noteChange();
  return getNumberOfPolygons() - 1;
}

int CBaseMesh::addTriangle(Point3f a, Point3f b, Point3f c) {
  return addPolygon({addVertex(a), addVertex(b), addVertex(c)});
}

int CBaseMesh::addQuad(Point3f a, Point3f b, Point3f c, Point3f d, bool split) {
  const std::array at{addVertex(a), addVertex(b), addVertex(c), addVertex(d)};
  if (!split) return addPolygon(at);
  addPolygon({at[0], at[1], at[2]});
  return addPolygon({at[0], at[2], at[3]});
}

void CBaseMesh::appendTriangles(std::span<const Point3f> points, std::span<const int> corners) {
  const int shift = getNumberOfVertices();
  m_vertexCoords.insert(m_vertexCoords.end(), points.begin(), points.end());
  const std::size_t firstPolygon = m_polygonOffsets.size();
  const std::size_t firstRecord = m_polygonStream.size();
  const int count = static_cast<int>(corners.size() / 3);
  m_polygonOffsets.resize(firstPolygon + count);
  m_polygonStream.resize(firstRecord + std::size_t{4} * count);
  parallelForBlocks(count, 1 << 16, [&](int begin, int end) {
    for (int triangle = begin; triangle < end; ++triangle) {
      const std::size_t record = firstRecord + std::size_t{4} * triangle;
      m_polygonOffsets[firstPolygon + triangle] = static_cast<int>(record);
      m_polygonStream[record] = 3;
      for (int k = 0; k < 3; ++k)
        m_polygonStream[record + 1 + k] = corners[3 * triangle + k] + shift;
    }
  });
  noteMovedVertices();
  noteChangedPolygons();
}

void CBaseMesh::appendMesh(const CBaseMesh& other, bool mergeVertices) {
  // Counted beforehand, as `other` may be this mesh.
  const int shift = getNumberOfVertices();
  const int vertexCount = other.getNumberOfVertices();
  const int polygonCount = other.getNumberOfPolygons();
  for (int vertex = 0; vertex < vertexCount; ++vertex) addVertex(other.getVertex(vertex));
  std::vector<int> corners;
  for (int polygon = 0; polygon < polygonCount; ++polygon) {
    corners.clear();
    for (const int vertex : other.getPolygonVertices(polygon)) corners.push_back(vertex + shift);
    addPolygon(corners);
  }
  if (mergeVertices) mergeDuplicateVertices(1e-5);
}

bool CBaseMesh::copyPolygonsTo(std::span<const int> polygons, CBaseMesh& target) const {
  if (polygons.empty()) return false;
  std::vector<int> corners;
  for (const int polygon : polygons) {
    if (getPolygonSize(polygon) < 3) continue;
    corners.clear();
    for (const int vertex : getPolygonVertices(polygon)) {
      corners.push_back(target.addVertex(getVertex(vertex)));
    }
    target.addPolygon(corners);
  }
  target.mergeDuplicateVertices(1e-8);
  return true;
}

bool CBaseMesh::setVertex(int vertex, const Point3f& point) {
  if (!isVertex(vertex)) return false;
  m_vertexCoords[vertex] = point;
  noteMovedVertices();
  return true;
}

bool CBaseMesh::setPolygonVertex(int polygon, int corner, int vertex) {
  if (!isPolygon(polygon)) {
    logfile::diagnostics() << "pol out of range. " << polygon << ' ' << getNumberOfPolygons()
                           << '\n';
    return false;
  }
  if (getPolygonSize(polygon) == 0 || !isVertex(vertex)) return false;
  m_polygonStream[streamIndex(polygon, corner)] = vertex;
  noteChangedPolygons();
  return true;
}

bool CBaseMesh::flipPolygon(int polygon) {
  if (!isPolygon(polygon)) return false;
  std::ranges::reverse(
      std::span(m_polygonStream).subspan(m_polygonOffsets[polygon] + 1, getPolygonSize(polygon)));
  noteChangedPolygons();
  return true;
}

bool CBaseMesh::flipPolygons(std::span<const int> polygons) {
  // The list may be one of the caches that the first flip drops.
  const std::vector<int> listed(polygons.begin(), polygons.end());
  for (const int polygon : listed) flipPolygon(polygon);
  return !listed.empty();
}

bool CBaseMesh::flipAllPolygons() { return flipPolygons(allPolygons()); }

bool CBaseMesh::deletePolygons(std::span<const int> polygons, bool recordUndo,
                               std::vector<int>* remap) {
  CUndoDelete record;
  for (const int polygon : polygons) {
    if (getPolygonOffset(polygon) < 0) continue;
    record.offsets.push_back(std::exchange(m_polygonOffsets[polygon], -1));
  }
  if (remap) {
    remap->clear();
    int kept = 0;
    for (const int offset : m_polygonOffsets) remap->push_back(offset < 0 ? -1 : kept++);
  }
  if (record.offsets.empty()) return false;
  std::erase(m_polygonOffsets, -1);
  if (recordUndo) pushUndoItem(std::move(record));
  noteChangedPolygons();
  return true;
}

bool CBaseMesh::deletePolygonsOfEdges(std::span<const int> edges, bool recordUndo) {
  std::vector<int> polygons;
  for (const int edge : edges) {
    polygons.push_back(polygonEdges()[edge].polygon);
    polygons.push_back(polygonEdges()[edge].opposite);
  }
  sortUnique(polygons);
  return deletePolygons(polygons, recordUndo);
}

void CBaseMesh::recordAddedPolygons(int firstPolygon) {
  pushUndoItem(
      CMeshUndoAddPolygons{{m_polygonOffsets.begin() + firstPolygon, m_polygonOffsets.end()}});
}

bool CBaseMesh::undoLastDelete() {
  if (!hasUndo()) return false;
  if (const auto* deleted = std::get_if<CUndoDelete>(&m_undoItems.back())) {
    m_polygonOffsets.insert(m_polygonOffsets.end(), deleted->offsets.begin(),
                            deleted->offsets.end());
  } else {
    const MK::Set<int> added(std::get<CMeshUndoAddPolygons>(m_undoItems.back()).offsets);
    std::erase_if(m_polygonOffsets, [&added](int offset) { return added.contains(offset); });
  }
  m_undoItems.pop_back();
  noteChangedPolygons();
  return true;
}

void CBaseMesh::renumberVertices(std::vector<Point3f> points, std::span<const int> newIndex) {
  m_vertexCoords = std::move(points);
  for (std::size_t at = 0; at < m_polygonStream.size();) {
    for (int left = m_polygonStream[at++]; left > 0; --left, ++at) {
      if (int& vertex = m_polygonStream[at]; vertex >= 0) vertex = newIndex[vertex];
    }
  }
  const auto lostAVertex = [this](int offset) {
    const auto corners = std::span(m_polygonStream).subspan(offset + 1, m_polygonStream[offset]);
    return std::ranges::find(corners, -1) != corners.end();
  };
  const auto isBroken = [&](const CMeshUndoItem& item) {
    const auto* deleted = std::get_if<CUndoDelete>(&item);
    return deleted && std::ranges::any_of(deleted->offsets, lostAVertex);
  };
  // Older records build on a broken one, so they cannot be reached any more either.
  m_undoItems.erase(m_undoItems.begin(),
                    std::find_if(m_undoItems.rbegin(), m_undoItems.rend(), isBroken).base());
  noteMovedVertices();
  noteChangedPolygons();
}

void CBaseMesh::invalidateTopology() {
  m_polygonEdges.reset();
  m_boundaryEdges.reset();
  m_vertexEdges.reset();
  m_vertexPolygons.reset();
  m_components.reset();
  m_facetHash.reset();
  m_polygonTree.reset();
}

void CBaseMesh::noteChange() {
  changed = true;
  ++m_revision;
}

void CBaseMesh::noteMovedVertices() {
  m_boundingBox.reset();
  m_facetHash.reset();
  m_polygonTree.reset();
  noteChange();
}

void CBaseMesh::noteChangedPolygons() {
  invalidateTopology();
  clearDerivedData();
  noteChange();
}

}  // namespace Mesh
