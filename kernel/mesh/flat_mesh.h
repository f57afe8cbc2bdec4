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

  /// Replaces `legs` by the corners at a vertex.
  void getVertexLegs(int vertex, std::vector<CPolygonLeg>& legs) const;

 private:
  struct CDerivedData {
    std::vector<Vec3f> normals;
    std::vector<Vec3f> displacements;
    std::uint64_t revision = 0;
  };

  /// Builds the derived data unless it is that of the mesh as it is, so relaxed normals survive.
  void updateDerivedData();
  std::vector<Vec3f> computeNormals() const;

  CDerivedData m_derived;
  std::vector<CFacetInfo> m_facetInfos;
};
