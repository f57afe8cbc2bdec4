#pragma once

#include <array>
#include <span>
#include <vector>

#include "kernel/boolean/engine/crossings.h"
#include "kernel/boolean/engine/polygon_cut.h"
#include "kernel/boolean/engine/scene.h"

namespace csg {

/// A scene whose faces are cut along their crossings, so that they meet in edges only.
struct Arrangement {
  /// Its points are the scene's, then those that the cut made.
  const Scene* scene = nullptr;
  std::vector<Point3f> addedPoints;
  std::vector<GridPoint> addedPlaces;
  UnsetVector<Triangle> triangles;
  /// For each triangle, the face of the scene that it is a piece of.
  UnsetVector<int> faces;
  /// By edge, which brings together the records of the two faces that cross there.
  std::vector<CutEdge> cuts;
  /// Whether the cut lines showed an operand crossing itself.
  std::array<bool, 2> knotted{};

  int firstAdded() const { return scene->pointCount(); }
  int pointCount() const { return firstAdded() + static_cast<int>(addedPoints.size()); }

  const Point3f& point(int index) const {
    return index < firstAdded() ? scene->point(index) : addedPoints[index - firstAdded()];
  }

  const GridPoint& place(int index) const {
    return index < firstAdded() ? scene->place(index) : addedPlaces[index - firstAdded()];
  }
};

/// Throws `Degenerate`.
Arrangement cutAlongCrossings(const Scene& scene, std::span<const Crossing> crossings);

}  // namespace csg
