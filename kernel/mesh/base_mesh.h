#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "kernel/base/box.h"
#include "kernel/base/geo_object.h"
#include "kernel/base/lock.h"
#include "kernel/base/statistics.h"
#include "kernel/mesh/geometry/poly_triangulator.h"
#include "kernel/mesh/hit_info.h"
#include "kernel/mesh/lazy.h"
#include "kernel/mesh/polygon_edge.h"

class CFlatMesh;
struct PrincipalAxes;

namespace Mesh {

template <class T>
struct Buckets;
template <class T, class S>
class C3DHash;
class PolygonTree;
struct StlReadReport;

/// A point that stands for a polygon in the facet hash.
struct CFacetCentroid : Point3f {
  int facet = -1;
};
using FacetHash = C3DHash<CFacetCentroid, float>;

/// Undo records name polygons by `getPolygonOffset`, which outlasts the deletion of others.
struct CUndoDelete {
  std::vector<int> offsets;
};
struct CMeshUndoAddPolygons {
  std::vector<int> offsets;
};
using CMeshUndoItem = std::variant<CUndoDelete, CMeshUndoAddPolygons>;

/// Unit vectors at a point of the boundary.
struct BoundaryFrame {
  Vec3f direction;  ///< In the surface, away from it.
  Vec3f normal;
};

/// Float vertices and polygons of any size, with all that can be asked of them. Make a `CFlatMesh`.
///
/// Edges, adjacency, the box and the search structures are built when first needed and dropped by
/// the edits that outdate them, so no answer is stale. Mind the cost: a loop that adds a polygon
/// and then asks for edges builds them every time. Spans and references end with the next edit.
///
/// Const operations may run on several threads at once. Indices must be valid unless said
/// otherwise.
class CBaseMesh : public CGeoObject {
 public:
  using CPolygonEdge = Mesh::CPolygonEdge;
  using CBaseHitInfo = Mesh::CBaseHitInfo;
  using Path = std::filesystem::path;

  /// Set by every edit; for whoever shows the mesh to clear.
  bool changed = true;

  /// For callers that edit a shared mesh: `std::scoped_lock guard(mesh)`. The mesh never locks.
  void lock() const { m_lock.lock(); }
  void unlock() const { m_lock.unlock(); }

  // --- Vertices and polygons ---

  int getNumberOfVertices() const { return static_cast<int>(m_vertexCoords.size()); }
  int getNumberOfPolygons() const { return static_cast<int>(m_polygonOffsets.size()); }
  /// As many as cutting every polygon into triangles would give.
  int getNumberOfTriangles() const;
  bool isVertex(int index) const { return index >= 0 && index < getNumberOfVertices(); }
  bool isPolygon(int index) const { return index >= 0 && index < getNumberOfPolygons(); }

  std::span<const Point3f> vertices() const { return m_vertexCoords; }
  const Point3f& getVertex(int vertex) const { return m_vertexCoords[vertex]; }
  std::span<const int> getPolygonVertices(int polygon) const {
    const int* record = &m_polygonStream[m_polygonOffsets[polygon]];
    return {record + 1, record + 1 + *record};
  }
  /// 0 for an index out of range.
  int getPolygonSize(int polygon) const {
    return isPolygon(polygon) ? m_polygonStream[m_polygonOffsets[polygon]] : 0;
  }
  /// Corners wrap round: -1 is the last.
  int getPolygonVertex(int polygon, int corner) const {
    return m_polygonStream[streamIndex(polygon, corner)];
  }
  const Point3f& getPolygonVertexPoint(int polygon, int corner) const {
    return getVertex(getPolygonVertex(polygon, corner));
  }
  /// The first three corners.
  std::array<Point3f, 3> getTriangleCorners(int polygon) const;
  /// Nothing unless the polygon is a triangle.
  std::optional<std::array<Point3f, 3>> getTriangle(int polygon) const;
  /// Calls `visit(a, b, c)` with the corner points of each triangle of `CPolyTriangulator`.
  template <class Visit>
  void forEachTriangle(int polygon, Visit visit) const {
    CPolyTriangulator triangulator(getPolygonVertices(polygon));
    for (std::array<int, 3> at; triangulator.nextTriangle(at);) {
      visit(getVertex(at[0]), getVertex(at[1]), getVertex(at[2]));
    }
  }
  /// Calls `visit(from, to)` with the vertices of each side.
  template <class Visit>
  void forEachSide(int polygon, Visit visit) const {
    const auto corners = getPolygonVertices(polygon);
    for (std::size_t k = 1; k <= corners.size(); ++k) {
      visit(corners[k - 1], corners[k < corners.size() ? k : 0]);
    }
  }
  /// Identifies a polygon while others come and go; -1 for an index out of range.
  int getPolygonOffset(int polygon) const {
    return isPolygon(polygon) ? m_polygonOffsets[polygon] : -1;
  }
  /// 0, 1, 2 ...
  MK::List<int> allPolygons() const;
  /// Both ascending and distinct.
  MK::List<int> collectUsedVertices() const;
  MK::List<int> collectPolygonVertices(std::span<const int> polygons) const;
  /// About `wanted` of the listed vertices, spread evenly.
  MK::List<int> thinVertices(std::span<const int> vertices, int wanted) const;

  // --- Editing ---

  /// Makes room for so many more; `corners` counts those of all the polygons.
  void reserveMore(int vertices, int polygons, int corners);
  /// The adding operations return the index of the (last) new element.
  int addVertex(const Point3f& point);
  int addPolygon(std::span<const int> corners);
  int addPolygon(std::initializer_list<int> corners) { return addPolygon(std::span(corners)); }
  /// These two add vertices of their own; weld afterwards.
  int addTriangle(Point3f a, Point3f b, Point3f c);
  int addQuad(Point3f a, Point3f b, Point3f c, Point3f d, bool split = false);
  /// Merging welds the whole mesh within 1e-5.
  void appendMesh(const CBaseMesh& other, bool mergeVertices = false);
  /// Adds the polygons to another mesh and welds that. False for an empty list.
  bool copyPolygonsTo(std::span<const int> polygons, CBaseMesh& target) const;

  /// False for an index out of range. Moving a vertex keeps edges and adjacency.
  bool setVertex(int vertex, const Point3f& point);
  bool setPolygonVertex(int polygon, int corner, int vertex);
  bool flipPolygon(int polygon);
  /// False when there is nothing to flip.
  bool flipPolygons(std::span<const int> polygons);
  bool flipAllPolygons();

  /// The others keep their order; the vertices stay. Repeated and invalid indices are ignored.
  /// `remap` receives each polygon's new index, or -1. False when nothing was deleted.
  bool deletePolygons(std::span<const int> polygons, bool recordUndo = false,
                      std::vector<int>* remap = nullptr);
  /// Records an undo.
  bool deletePolygon(int polygon) { return deletePolygons({&polygon, 1}, true); }
  /// Deletes the polygons on both sides of the listed entries of `polygonEdges()`.
  bool deletePolygonsOfEdges(std::span<const int> edges, bool recordUndo = false);

  bool hasUndo() const { return !m_undoItems.empty(); }
  void pushUndoItem(CMeshUndoItem item) { m_undoItems.push_back(std::move(item)); }
  /// Makes the polygons from `firstPolygon` on the next thing to undo.
  void recordAddedPolygons(int firstPolygon);
  /// Undoes the last record, if there is one. Restored polygons come last.
  bool undoLastDelete();
  void clearUndo() { m_undoItems.clear(); }

  /// Drops the edges, the adjacency and the search structures. Edits do this by themselves.
  void invalidateTopology();
  virtual void clearDerivedData() = 0;

  // --- Welding and repair ---

  /// Merges each vertex into the first kept one that is closer than `weldTolerance(tolerance)`,
  /// then removes collapsed and repeated polygons and unused vertices. False for one or two
  /// vertices. Until vertices are added or moved, a weld within less then merges none.
  bool mergeDuplicateVertices(double tolerance);
  /// What `mergeDuplicateVertices(tolerance)` welds within: `tolerance`, or the mesh's rounding
  /// where that is wider.
  double weldTolerance(double tolerance) const;
  /// Merges equal vertices and orders them by position; it removes no polygon.
  bool mergeIdenticalVertices();
  /// Returns how many went. Undo records that need one of them go too.
  int removeUnusedVertices();
  /// Removes polygons with two equal neighbouring corners, and repetitions of an earlier polygon in
  /// the same orientation. Returns how many went.
  int removePolygonsWithRepeatedVertices();
  /// Flips the polygons that run against all their neighbours. With `removeDuplicates` it first
  /// deletes all that share a side in the same direction. Not needed just to get the edges.
  void computePolygonEdges(bool removeDuplicates = false);

  // --- Measures ---

  const Box3f& getBoundingBox() const;
  /// The distance below which vertices of this mesh count as one: a few steps of float rounding
  /// at the magnitude that nine in ten of its vertices stay within.
  double getCoordinateTolerance() const;
  double getTotalArea() const;
  /// Over all sides, so an inner edge counts twice.
  ValueStatistics getEdgeLengthStatistics(bool keepLengths = false) const;
  /// 0 for a flat mesh, growing with the bending between neighbouring polygons.
  double computeFairnessEnergy() const;
  /// Of all vertices, or of those on the boundary; nothing for fewer than three.
  std::optional<PrincipalAxes> principalFrame(bool boundaryOnly = false) const;

  /// Normals have unit length, or are zero where there is no area.
  Vec3f getPolygonNormal(int polygon) const;
  double getPolygonNormalAndArea(int polygon, Vec3f& normal) const;
  /// Of the first three corners; nothing for an area of 1e-6 or less.
  std::optional<Vec3f> getFacetNormal(int polygon) const;
  /// Of three vertices; nothing for an area of 1e-8 or less.
  std::optional<Vec3f> getTriangleNormal(int a, int b, int c) const;
  /// The mean of the normals of the polygons around it.
  virtual Vec3f getVertexNormal(int vertex) const;
  /// Weighted by area, each normal turned to agree with those before it.
  Vec3f getMeanNormal(std::span<const int> polygons) const;
  /// The mean of the polygons' distinct vertices.
  Point3f getMeanPoint(std::span<const int> polygons) const;

  double getPolygonArea(int polygon) const;
  double getPolygonPerimeter(int polygon) const;
  Point3f getPolygonCentroid(int polygon) const;
  /// The weighted sum of the corners; one weight a corner.
  Point3f evaluatePolygonPoint(int polygon, std::span<const float> weights) const;
  /// The inner angle in [0, π].
  double getCornerAngle(int polygon, int corner) const;
  /// The worst `triangleQuality` in the polygon; the largest double for fewer than three corners.
  double getMinTriangleQuality(int polygon) const;
  float getEdgeLength(const CPolygonEdge& edge) const;
  /// The sides of a closed loop of vertices; none for fewer than two.
  MK::List<float> getLoopSegmentLengths(std::span<const int> loop) const;

  // --- Edges and adjacency ---

  /// One record a polygon side, ordered by `vertexPair()`: the `sideCount` sides of an edge follow
  /// one another.
  const EdgeList& polygonEdges() const;
  /// The index of the side from `a` to `b`, or -1.
  int findEdge(int a, int b) const;
  /// The index of the first side between `a` and `b` in either direction, or -1.
  int findEdgeUnordered(int a, int b) const;
  /// The first polygon with the side from `a` to `b`, or -1.
  int findPolygonWithSide(int a, int b) const;
  /// One side of each edge; of the listed polygons, or of all.
  EdgeList getUniqueEdges(const MK::List<int>* polygons = nullptr) const;
  /// The POLYGONS around a vertex, ascending.
  std::span<const int> getVertexNeighbours(int vertex) const;
  /// The index of one side of each edge at a vertex, one that leaves it where there is a choice.
  std::span<const int> getVertexEdges(int vertex) const;
  /// No edge has more than two polygons.
  bool isManifold() const;

  /// Groups polygons that are linked by shared vertices. A group lists its vertices, or else the
  /// POSITIONS of its polygons in `polygons`; both ascending.
  MK::List<MK::List<int>> buildPolygonEdges(std::span<const int> polygons, bool vertexMode) const;
  /// The polygons of each connected piece.
  const MK::List<MK::List<int>>& computeComponents() const;
  /// One mesh a piece, but NONE when the mesh is in one piece.
  std::vector<std::unique_ptr<CFlatMesh>> splitIntoComponents() const;

  // --- The boundary ---

  /// The indices of the boundary sides.
  std::span<const int> boundaryEdges() const;
  int countBoundaryEdges() const { return static_cast<int>(boundaryEdges().size()); }
  bool isBoundaryVertex(int vertex) const;
  /// The boundary sides and those of non-manifold edges, chained into closed loops. With an angle
  /// (degrees) of 0 or more: a single list of the edges whose polygons meet at more than that.
  MK::List<EdgeList> getBoundaryLoops(double creaseAngle = -1) const;
  int countBoundaryLoops() const { return getBoundaryLoops().count(); }
  /// Every edge has exactly two polygons.
  bool isClosed() const;
  /// The loops of three or more sides, the longest first, each running as a polygon that closes
  /// it must.
  MK::List<MK::List<int>> getBoundaryLoopVertices() const;

  /// These give nothing away from the boundary.
  std::optional<BoundaryFrame> getOutwardDirection(const CPolygonEdge& edge) const;
  std::optional<BoundaryFrame> getOutwardDirection(int a, int b) const;
  std::optional<BoundaryFrame> getOutwardDirectionAtVertex(int vertex) const;
  std::optional<Vec3f> getBoundaryEdgeVector(const CPolygonEdge& edge) const;
  std::optional<Vec3f> getBoundaryDirection(int vertex) const;
  /// How far the boundary turns to the left, in [0, 2π); -1 away from it.
  double getBoundaryVertexAngle(int vertex) const;
  /// π plus the left turn of the way a, b, c seen against `normal`, by default that of the polygon
  /// with the side from `a` to `b`. -1 without such a polygon, or if the way runs straight.
  double getSurfaceTurnAngle(int a, int b, int c, const Vec3f* normal = nullptr) const;

  /// Where the plane that leaves the boundary at a vertex crosses another boundary side.
  struct Slice {
    float x = 0;  ///< Along the outward direction.
    float y = 0;  ///< Along the normal.
    float distance = 0;
    CPolygonEdge edge;
    float t = 0;  ///< On the edge.
  };
  /// One `step` from `point` along `direction`, no surface lies within three steps along `normal`.
  bool isFreeAt(const Point3f& point, const Vec3f& direction, const Vec3f& normal,
                float step) const;
  bool isFreeBeyondEdge(const CPolygonEdge& edge, float t, float step) const;
  /// The boundary across the gap at a vertex, by ascending `x`; among the listed sides, or all.
  MK::List<Slice> findGapSlices(int vertex, float step, std::span<const int> edges = {}) const;

  // --- What lies near a point. Radii count CELLS of the facet hash, not millimetres. ---

  /// Builds the hash of the polygons' centroids unless it exists. Without a positive `cellSize` it
  /// finds one, starting from twice the diagonal over `divisor`, and samples long polygons too.
  const FacetHash& buildSpatialHash(double divisor = 350, double cellSize = -1) const;
  void clearSpatialHash() { m_facetHash.reset(); }
  double getHashCellSize() const;

  /// The tree of the polygons' boxes, built once and kept until the mesh changes.
  const PolygonTree& polygonTree() const;
  /// The polygons with a centroid or sample within the radius, ascending.
  MK::List<int> getFacetsNear(const Point3f& point, double radius) const;
  /// The nearest corner of the polygons within 12.5 cells, or -1.
  int findClosestVertex(const Point3f& point) const;
  /// The nearest corner of the polygons within 1.75 cells.
  std::optional<Point3f> findNearestVertexPoint(const Point3f& point) const;
  /// The hits along the normal of the surface nearby; the first is the foot of the point. Looks up
  /// to about three times the radius. A substitute lies on the mean plane of the polygons there.
  HitList findClosestHits(const Point3f& point, double radius, bool substitute = false) const;
  /// Likewise along a given line.
  HitList intersectLine(const Point3f& point, const Vec3f& direction, double radius,
                        bool substitute = false) const;

  // --- Whole lines. Directions need no unit length. ---

  /// A line through an edge or a corner gives one hit, on the first of the polygons there.
  HitList findLineHits(const Point3f& point, const Vec3f& direction,
                       const LineHitOptions& options = {}) const;
  /// The nearest hit, before or behind the point.
  std::optional<CBaseHitInfo> findFirstLineHit(const Point3f& point, const Vec3f& direction) const;
  HitList collectPolygonHits(std::span<const int> polygons, const Point3f& point,
                             const Vec3f& direction, bool bothSides = true) const;
  /// A substitute hit in the plane of the polygon at the boundary side nearest to the line.
  std::optional<CBaseHitInfo> findBoundaryHit(const Point3f& point, const Vec3f& direction) const;
  /// The polygons whose boxes the line passes within `radius` cells, ascending.
  MK::List<int> facetsAlongLine(const Point3f& point, const Vec3f& direction, double radius) const;
  /// The hits on those polygons alone.
  HitList lineHitsFromFacetHash(const Point3f& point, const Vec3f& direction, double radius) const {
    return collectPolygonHits(facetsAlongLine(point, direction, radius), point, direction);
  }

  // --- Files. On failure `reason` says why, and mesh and file are as they were. ---

  /// Appends a binary or text file, welded unless `merge` is off. `report` tells of facets that
  /// welding dropped and of a binary file whose size disagrees with its count.
  bool readStl(const Path& path, bool merge = true, std::string* reason = nullptr,
               StlReadReport* report = nullptr);
  bool readStlStream(std::istream& stream, std::int64_t fileSize, bool merge = true,
                     std::string* reason = nullptr, StlReadReport* report = nullptr);
  /// Writes the listed polygons, or all.
  bool writeBinaryStl(const Path& path, const MK::List<int>* polygons = nullptr,
                      std::string* reason = nullptr) const;
  /// Writes an evenly spread share of the polygons, in thousandths.
  bool writeStlSubset(const Path& path, int perMille = 1000, std::string* reason = nullptr) const;

  /// Appends a file of either byte order.
  bool readPol(const Path& path, std::string* reason = nullptr);
  bool readPolStream(std::istream& stream, std::int64_t fileSize, std::string* reason = nullptr);
  bool readPolBytes(std::string_view bytes, std::string* reason = nullptr);
  bool writePolStream(std::ostream& stream) const;
  bool writePolFile(const Path& path, std::string* reason = nullptr) const;

 protected:
  CBaseMesh() = default;
  CBaseMesh(std::span<const Point3f> points, std::span<const std::array<int, 3>> triangles);
  CBaseMesh(const CBaseMesh&) = default;
  CBaseMesh(CBaseMesh&&) = default;
  CBaseMesh& operator=(const CBaseMesh&) = default;
  CBaseMesh& operator=(CBaseMesh&&) = default;

  /// Grows with every edit.
  std::uint64_t revision() const { return m_revision; }

 private:
  int streamIndex(int polygon, int corner) const {
    const int offset = m_polygonOffsets[polygon];
    const int size = m_polygonStream[offset];
    return offset + 1 + (corner >= 0 && corner < size ? corner : (corner % size + size) % size);
  }
  void noteChange();
  void noteMovedVertices();
  void noteChangedPolygons();
  /// Replaces the vertices; `newIndex` gives each old one's successor, or -1 if no polygon uses it.
  void renumberVertices(std::vector<Point3f> points, std::span<const int> newIndex);
  void appendTriangles(std::span<const Point3f> points, std::span<const int> corners);

  std::vector<Point3f> m_vertexCoords;
  /// A record is the number of corners and their vertices. Those of deleted polygons stay, for
  /// undo.
  std::vector<int> m_polygonStream;
  std::vector<int> m_polygonOffsets;
  std::vector<CMeshUndoItem> m_undoItems;
  std::uint64_t m_revision = 0;
  mutable CMTLock m_lock;

  Lazy<EdgeList> m_polygonEdges;
  Lazy<std::vector<int>> m_boundaryEdges;
  Lazy<Buckets<int>> m_vertexEdges;
  Lazy<Buckets<int>> m_vertexPolygons;
  Lazy<MK::List<MK::List<int>>> m_components;
  Lazy<Box3f> m_boundingBox;
  Lazy<FacetHash> m_facetHash;
  Lazy<PolygonTree> m_polygonTree;
};

}  // namespace Mesh
