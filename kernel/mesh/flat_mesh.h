#pragma once

#include "kernel/mesh/base_mesh.h"

class CDataPointList;

/// The mesh of scans, implants and templates: `Mesh::CBaseMesh` with smooth vertex normals and the
/// operations that work along them or walk over the surface.
class CFlatMesh final : public Mesh::CBaseMesh {
 public:
  /// A polygon's corner at some vertex, by the vertices after and before it.
  struct CPolygonLeg {
    int next = -1;
    int previous = -1;
    int polygon = -1;
  };

  /// What an algorithm wants to remember about a polygon index.
  struct CFacetInfo {
    double first = -1;
    double second = -1;
    int label = -1;
  };

  CFlatMesh() = default;
  CFlatMesh(std::span<const Point3f> points, std::span<const std::array<int, 3>> triangles);

  void setFacetInfo(int polygon, const CFacetInfo& info);
  std::optional<CFacetInfo> getFacetInfo(int polygon) const;

  // --- Derived data: vertex normals weighted by corner angle and area ---

  /// Takes the normals of the mesh as it is. They stay while vertices move or are added and while
  /// polygons are added, so a loop can move the mesh along them; other edits discard them.
  void buildDerivedData();
  bool hasDerivedData() const { return !m_derived.normals.empty(); }
  void clearDerivedData() override;
  /// From the derived data if there is any; that is zero at the tip of a lone polygon.
  Vec3f getVertexNormal(int vertex) const override;
  /// Those of the vertices, as the derived data of the mesh as it is would hold them.
  std::vector<Vec3f> computeNormals(std::span<const int> vertices) const;

  /// What the fit of `relax` would add to the vertex; zero without a fit.
  Vec3f getVertexDisplacement(int vertex) const;
  /// One value in [-1, 1] a polygon, from how far the normals of its corners spread: positive on
  /// domes and in bowls, negative on saddles, 0 for other polygons than triangles and quads.
  std::vector<double> computeCurvatureMeasure();

  // --- Along the normals; relaxed ones are used if the mesh has not changed since ---

  /// Smooths the normals, not the vertices: each becomes the mean of its neighbours' without the
  /// share `trim` of the most and of the least alike. Negative `iterations` give the number of
  /// sweeps, others let it be estimated; 250 at most. `fitPoints` also finds the displacements
  /// that fit the surface to the new normals.
  void relax(int iterations, double trim, bool fitPoints);
  void displaceAlongNormals(double distance);
  /// Adds an offset copy to another mesh, without the polygons that would flip or come closer to
  /// this mesh than `distance`, or that lack `clearance` beyond it. `dataPoints` gets each moved
  /// vertex with its displacement as `SurfNormal`. Returns the polygons of `out`; 0 if cancelled.
  int offsetMesh(double distance, double clearance, CFlatMesh& out, CProgress* reporter = nullptr,
                 bool skipBoundary = false, CDataPointList* dataPoints = nullptr);

  // --- Remeshing; the deletions are recorded for undo ---

  /// Cuts all polygons into triangles and welds the mesh. False if there was nothing to cut.
  bool triangulate();
  /// Replaces each triangle and quad by four. Unless `flat`, the new vertices lie on curves that
  /// follow the normals.
  void subdivide(bool flat);
  /// Deletes the polygons of a quality below a `threshold` under 1 and returns their number. If
  /// there are none, it leaves the two best polygons at each non-manifold edge and, on request,
  /// clears the vertices where boundaries touch; it then returns how many of these two did delete.
  int removeBadPolygons(double threshold, bool clearPinchedVertices);

  // --- Walking over the surface ---

  /// Replaces `legs` by the corners at a vertex.
  void getVertexLegs(int vertex, std::vector<CPolygonLeg>& legs) const;
  /// The neighbours of a vertex in the sense of the polygons; at the boundary from one boundary
  /// neighbour to the other. `polygons` gets those that follow each, appended.
  MK::List<int> getVertexRing(int vertex, MK::List<int>* polygons = nullptr) const;
  /// The polygons within a closed loop of vertices and all that touch it, or else their vertices;
  /// ascending. `start` is a polygon inside; should that side be the larger, the other is taken.
  /// Empty if the loop leaks into far more surface than it could enclose.
  MK::List<int> findInterior(std::span<const int> loop, int start, bool returnPolygons,
                             MK::List<Vec3f>* normals = nullptr) const;
  /// The vertices of the shortest way along edges, `from` first; none if there is no way. Lengths
  /// count in hundredths of `scaleLength`, by default a typical edge.
  MK::List<int> getShortestPath(int from, int to, double scaleLength = -1) const;
  /// Between the vertices that `findClosestVertex` gives.
  MK::List<int> getShortestPathBetweenPoints(const Point3f& from, const Point3f& to,
                                             double scaleLength = -1) const;

 private:
  struct CDerivedData {
    std::vector<Vec3f> normals;
    std::vector<Vec3f> displacements;
    std::uint64_t revision = 0;
  };

  /// Builds the derived data unless it is that of the mesh as it is, so relaxed normals survive.
  void updateDerivedData();
  std::vector<Vec3f> computeNormals() const;
  Vec3f normalAt(int vertex, std::span<const Vec3f> polygonNormals,
                 std::vector<CPolygonLeg>& legs) const;

  CDerivedData m_derived;
  std::vector<CFacetInfo> m_facetInfos;
};
