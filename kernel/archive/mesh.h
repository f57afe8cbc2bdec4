#pragma once

#include "kernel/archive/object.h"

struct ON_3fPoint {
  float x = 0, y = 0, z = 0;

  ON_3fPoint() = default;
  ON_3fPoint(float x, float y, float z) : x(x), y(y), z(z) {}
  explicit ON_3fPoint(const ON_3dPoint& p)
      : x(static_cast<float>(p.x)), y(static_cast<float>(p.y)), z(static_cast<float>(p.z)) {}
  operator ON_3dPoint() const { return {x, y, z}; }

  friend bool operator==(const ON_3fPoint&, const ON_3fPoint&) = default;
};

struct ON_2fPoint {
  float x = 0, y = 0;

  friend bool operator==(const ON_2fPoint&, const ON_2fPoint&) = default;
};

/// A quad, or a triangle that repeats its third vertex.
struct ON_MeshFace {
  std::array<std::int32_t, 4> vi{};

  ON_MeshFace() = default;
  ON_MeshFace(int a, int b, int c) : vi{a, b, c, c} {}
  ON_MeshFace(int a, int b, int c, int d) : vi{a, b, c, d} {}

  bool IsTriangle() const { return vi[2] == vi[3]; }
  int CornerCount() const { return IsTriangle() ? 3 : 4; }

  friend bool operator==(const ON_MeshFace&, const ON_MeshFace&) = default;
};

/// The mesh that CAD programs exchange. One that was read refers only to vertices that it has.
class ON_Mesh : public ON_Geometry {
  ON_OBJECT_DECLARE(ON_Mesh);

  int VertexCount() const { return static_cast<int>(m_V.size()); }
  int FaceCount() const { return static_cast<int>(m_F.size()); }
  bool HasTextureCoordinates() const { return !m_V.empty() && m_T.size() == m_V.size(); }

  /// Valid with at least one face, finite vertices and no face that repeats a corner.
  bool IsValid(ON_TextLog* log = nullptr) const override;
  ON::object_type ObjectType() const override { return ON::mesh_object; }
  ON_BoundingBox GetBBox() const override;
  void Transform(const ON_Xform& xform) override;
  bool Write(ON_BinaryArchive& archive) const override;
  bool Read(ON_BinaryArchive& archive) override;

  std::vector<ON_3fPoint> m_V;
  std::vector<ON_MeshFace> m_F;
  /// Normals and texture coordinates: each empty, or one for every vertex.
  std::vector<ON_3fPoint> m_N;
  std::vector<ON_2fPoint> m_T;

 private:
  bool isConsistent() const;
};
