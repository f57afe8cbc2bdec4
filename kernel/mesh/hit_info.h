#pragma once

#include <algorithm>
#include <span>

#include "kernel/base/containers.h"
#include "kernel/base/vertex.h"

namespace Mesh {

class CBaseMesh;

/// A point where a line meets a mesh.
struct CBaseHitInfo : Point3f {
  CBaseHitInfo() = default;
  explicit CBaseHitInfo(const Point3f& point) : Point3f(point) {}

  Point3f& position() { return *this; }
  const Point3f& position() const { return *this; }

  int polygon = -1;
  const CBaseMesh* mesh = nullptr;
  double t = 0;        ///< Distance from the line's point; 0 in a substitute.
  double signedT = 0;  ///< `t`, negative behind the line's point.
  Vec3f normal;
  /// The line missed the mesh, and this is where it meets a plane that continues it.
  bool substitute = false;
};

/// Nearest first, on whichever side of the line's point.
using HitList = MK::List<CBaseHitInfo>;

/// Whether the first hit lies nearer to its line's point than the second.
inline bool compareHitDistance(const CBaseHitInfo& first, const CBaseHitInfo& second) {
  return first.t < second.t;
}

/// Orders hits by `less`, nearest first when none is given. Not stable.
inline void sortIndicesByKey(std::span<CBaseHitInfo> hits,
                             bool (*less)(const CBaseHitInfo&, const CBaseHitInfo&) = nullptr) {
  std::sort(hits.begin(), hits.end(), less ? less : compareHitDistance);
}

struct LineHitOptions {
  bool bothSides = true;   ///< Also polygons that the line meets from behind.
  bool fallback = false;   ///< A line that misses gets the hit of `findBoundaryHit`.
  bool firstOnly = false;  ///< The nearest hit alone.
};

}  // namespace Mesh
