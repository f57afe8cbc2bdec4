#pragma once

#include <array>
#include <atomic>
#include <span>
#include <vector>

#include "kernel/base/vertex.h"

/// Marching cubes over a regular grid whose first sample lies at the origin. Values below the iso
/// level are inside. The surface shares its vertices and is closed wherever it stays in the grid.
class IsoSurfaceMesher {
 public:
  /// `field` holds one sample more than `cells` along each axis, x varying fastest. Returns
  /// `isValid()`: false if the field is too short, if `stop` was set meanwhile, or if there would
  /// be more than 2^24 triangles.
  bool build(std::span<const float> field, float isoLevel, const std::array<int, 3>& cells,
             const Vec3f& cellLengths, const std::atomic<bool>* stop = nullptr);
  void clear();

  bool isValid() const { return m_valid; }
  /// In the order of the grid edges that they lie on.
  const std::vector<Point3f>& vertices() const { return m_vertices; }
  /// Counter-clockwise seen from outside.
  const std::vector<std::array<int, 3>>& triangles() const { return m_triangles; }
  /// One unit vector a vertex, pointing towards lower values; zero where the triangles have no
  /// area.
  const std::vector<Vec3f>& normals() const { return m_normals; }

 private:
  void computeNormals();

  std::vector<Point3f> m_vertices;
  std::vector<std::array<int, 3>> m_triangles;
  std::vector<Vec3f> m_normals;
  bool m_valid = false;
};
