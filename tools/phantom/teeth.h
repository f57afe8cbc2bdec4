#pragma once

#include "tools/phantom/shaping.h"

namespace phantom {

struct ToothKind;

/// One tooth in its place. Distances are negative inside.
class ToothShape {
 public:
  explicit ToothShape(int fdi);

  int fdi() const { return m_fdi; }
  double along() const { return m_along; }
  double width() const;
  Tooth landmarks() const;

  /// False where no point above or below (x, y) is near the tooth.
  bool reaches(double x, double y) const;
  double distance(const Vec3& point) const;
  /// The crown alone, without its roots.
  double crownDistanceAt(const Vec3& point) const;
  /// Along the tooth's axis, above the neck where the crown ends.
  double heightAboveNeck(const Vec3& point) const;
  double pulpDistance(const Vec3& point) const;
  /// 0 below the crown.
  double enamelThickness(const Vec3& point) const;

 private:
  /// Distal, outward and up, from the middle of the biting surface.
  Vec3 toLocal(const Vec3& point) const { return m_axes.transpose() * (point - m_origin); }
  Vec3 toWorld(const Vec3& local) const { return m_origin + m_axes * local; }

  int m_fdi;
  const ToothKind* m_kind;
  double m_along;
  Vec3 m_origin;
  Eigen::Matrix3d m_axes;
};

}  // namespace phantom
