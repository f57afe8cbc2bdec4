#pragma once

#include "tools/phantom/shaping.h"

namespace phantom {

struct ToothKind;

/// A tooth as the jaw and its CT see it. Distances are negative inside.
class ToothBody {
 public:
  virtual ~ToothBody() = default;

  virtual int fdi() const = 0;
  /// Where it stands along the arch of its jaw, as `ArchPlace::along`.
  virtual double along() const = 0;
  virtual double width() const = 0;
  virtual Tooth landmarks() const = 0;
  /// False where no point above or below (x, y) is near the tooth.
  virtual bool reaches(double x, double y) const = 0;
  virtual double distance(const Vec3& point) const = 0;
  virtual double pulpDistance(const Vec3& point) const = 0;
  /// 0 below the crown.
  virtual double enamelThickness(const Vec3& point) const = 0;
};

/// One of the phantom's own lower teeth in its place.
class ToothShape final : public ToothBody {
 public:
  explicit ToothShape(int fdi);

  int fdi() const override { return m_fdi; }
  double along() const override { return m_along; }
  double width() const override;
  Tooth landmarks() const override;

  bool reaches(double x, double y) const override;
  double distance(const Vec3& point) const override;
  /// The crown alone, without its roots.
  double crownDistanceAt(const Vec3& point) const;
  /// Along the tooth's axis, above the neck where the crown ends.
  double heightAboveNeck(const Vec3& point) const;
  double pulpDistance(const Vec3& point) const override;
  double enamelThickness(const Vec3& point) const override;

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
