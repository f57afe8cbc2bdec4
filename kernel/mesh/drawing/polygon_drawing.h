#pragma once

#include <span>

#include "kernel/base/canvas.h"
#include "kernel/base/containers.h"
#include "kernel/mesh/base_mesh.h"

// The kernel's own drawing of single polygons and lists of them, for its editing aids.

namespace Mesh {

/// A value for every polygon, coloured from green at `low` to red at `high`; values above ten times
/// `high` get no colour.
struct PolygonValues {
  double low = 0;
  double high = 0;
  MK::List<float> values = {};
};

/// Whether there is a value for every polygon, which is when the mesh is coloured.
inline bool hasPolygonValues(const CBaseMesh& mesh, const PolygonValues& values) {
  return values.values.count() == mesh.getNumberOfPolygons();
}

/// Normals kept in drawing order; whole once the mesh has been drawn in index order.
struct PolygonNormalCache {
  bool enabled = false;
  MK::List<Vec3f> normals = {};
};

/// One polygon as a batch of its own, with its normal when asked. True.
bool drawPolygon(const CBaseMesh& mesh, Canvas& canvas, int polygon, bool withNormal,
                 PolygonNormalCache* cache = nullptr);

inline constexpr int kDrawPolygonsRed = 0x100;

/// The polygons lit, their triangles in one batch, their quads in another, each other polygon on
/// its own; red with `kDrawPolygonsRed`. With values, also each polygon's centroid as a point in
/// its colour.
void drawPolygons(const CBaseMesh& mesh, Canvas& canvas, int flags, std::span<const int> polygons,
                  const PolygonValues* values = nullptr);

/// Computes the cached normals of the listed polygons anew. True.
bool updateNormalCache(const CBaseMesh& mesh, PolygonNormalCache& cache,
                       std::span<const int> polygons);

/// False for a polygon without a value or one above ten times `high`.
bool getPolygonValueColour(const CBaseMesh& mesh, const PolygonValues& values, int polygon,
                           Colour& colour);

}  // namespace Mesh
