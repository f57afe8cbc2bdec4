#pragma once

#include <memory>

#include "kernel/mesh/hit_info.h"

namespace Quellorn {

/// A picked point of a point list. Several lists may share one, which makes it a node of their net.
class CGridPoint : public Mesh::CBaseHitInfo {
 public:
  struct Tangent {
    Vec3f direction;  ///< Of unit length once set.
    bool active = false;
    bool flag = true;  ///< Only carried through the net's text.
  };

  CGridPoint() = default;
  explicit CGridPoint(const Mesh::CBaseHitInfo& hit) : CBaseHitInfo(hit) {}
  explicit CGridPoint(const Point3f& point, const Vec3f& surfaceNormal = {}) : CBaseHitInfo(point) {
    normal = surfaceNormal;
  }
  CGridPoint(const CGridPoint&) = delete;
  CGridPoint& operator=(const CGridPoint&) = delete;
  virtual ~CGridPoint() = default;

  void setTangentA(const Vec3f& direction, bool active) {
    tangentA = {direction.normalized(), active, tangentA.flag};
  }
  void setTangentB(const Vec3f& direction, bool active) {
    tangentB = {direction.normalized(), active, tangentB.flag};
  }

  Tangent tangentA;
  Tangent tangentB;
  bool modified = true;  ///< The point or its neighbourhood, since the net was read or written.
  int useCount = 0;      ///< How often it stands in a list.
  const int serial = nextSerial();

 private:
  static int nextSerial();
};

}  // namespace Quellorn

using GridPointPtr = std::shared_ptr<Quellorn::CGridPoint>;
