#pragma once

#include <memory>

#include "kernel/archive/curves.h"

/// A parametric surface. Evaluation expects a valid surface, as is every one that was read or can
/// be written; beyond the domain it continues the first or last piece.
class ON_Surface : public ON_Geometry {
  ON_OBJECT_DECLARE(ON_Surface);

  struct Derivatives {
    ON_3dPoint point;
    ON_3dVector du, dv;
    ON_3dVector duu, duv, dvv;
  };

  /// Of the first parameter for 0, of the second for 1.
  virtual ON_Interval Domain(int direction) const = 0;
  /// At a joint, the values of the piece that starts there.
  virtual Derivatives Ev2Der(double u, double v) const = 0;

  ON_3dPoint PointAt(double u, double v) const { return Ev2Der(u, v).point; }

  ON::object_type ObjectType() const override { return ON::surface_object; }
};

/// Owns a copy of an object and copies it with its own class.
template <class T>
class ON_Owned {
 public:
  ON_Owned() = default;
  ON_Owned(std::unique_ptr<T> object) : m_object(std::move(object)) {}
  ON_Owned(const ON_Owned& source) : m_object(copyOf(source.m_object.get())) {}
  ON_Owned& operator=(const ON_Owned& source) {
    if (this != &source) m_object = copyOf(source.m_object.get());
    return *this;
  }
  ON_Owned(ON_Owned&&) noexcept = default;
  ON_Owned& operator=(ON_Owned&&) noexcept = default;

  T* get() const { return m_object.get(); }
  T* operator->() const { return m_object.get(); }
  T& operator*() const { return *m_object; }
  explicit operator bool() const { return m_object != nullptr; }

 private:
  static std::unique_ptr<T> copyOf(const T* object) {
    return object ? std::unique_ptr<T>(static_cast<T*>(object->DuplicateObject().release()))
                  : nullptr;
  }

  std::unique_ptr<T> m_object;
};

class ON_NurbsSurface : public ON_Surface {
  ON_OBJECT_DECLARE(ON_NurbsSurface);

  ON_NurbsSurface() = default;
  /// Makes room for the control points and knots, which the caller fills in.
  ON_NurbsSurface(int dimension, bool rational, int order0, int order1, int cvCount0, int cvCount1);

  /// Control point (i, j) lies at index i * m_cv_count[1] + j.
  ON_4dPoint& CV(int i, int j) { return m_cv[i * m_cv_count[1] + j]; }
  const ON_4dPoint& CV(int i, int j) const { return m_cv[i * m_cv_count[1] + j]; }

  ON_Interval Domain(int direction) const override;
  Derivatives Ev2Der(double u, double v) const override;

  bool IsValid(ON_TextLog* log = nullptr) const override;
  /// The box of the control points.
  ON_BoundingBox GetBBox() const override;
  /// Expects an affine transformation.
  void Transform(const ON_Xform& xform) override;
  bool Write(ON_BinaryArchive& archive) const override;
  bool Read(ON_BinaryArchive& archive) override;

  std::int32_t m_dim = 3;
  bool m_is_rat = false;
  std::int32_t m_order[2] = {0, 0};
  std::int32_t m_cv_count[2] = {0, 0};
  /// In each direction, order + count - 2 values, as for a curve.
  std::vector<double> m_knot[2];
  std::vector<ON_4dPoint> m_cv;
};

/// A curve turned about an axis. Untransposed, the first parameter is the angle's and the second
/// the curve's.
class ON_RevSurface : public ON_Surface {
  ON_OBJECT_DECLARE(ON_RevSurface);

  ON_RevSurface() = default;
  /// The curve turned a full turn about the line from `axisFrom` to `axisTo`.
  ON_RevSurface(std::unique_ptr<ON_Curve> curve, const ON_3dPoint& axisFrom,
                const ON_3dPoint& axisTo);

  /// Reverses the direction of the angle (0) or of the curve (1).
  bool Reverse(int direction);

  ON_Interval Domain(int direction) const override;
  /// The angle follows its parameters linearly; a point turns right-handed about the axis from
  /// `m_axis_from` to `m_axis_to`.
  Derivatives Ev2Der(double u, double v) const override;

  bool IsValid(ON_TextLog* log = nullptr) const override;
  /// The box of the circles that the curve's control points describe; it holds the surface.
  ON_BoundingBox GetBBox() const override;
  void Transform(const ON_Xform& xform) override;
  bool Write(ON_BinaryArchive& archive) const override;
  bool Read(ON_BinaryArchive& archive) override;

  ON_Owned<ON_Curve> m_curve;
  ON_3dPoint m_axis_from, m_axis_to;
  /// In radians, at most a full turn, and the parameters that the angle runs through.
  ON_Interval m_angle{0, 2 * 3.14159265358979323846};
  ON_Interval m_t{0, 2 * 3.14159265358979323846};
  bool m_bTransposed = false;
};

/// A rectangle of a plane: each parameter maps linearly from its domain onto the extent along the
/// plane's x or y axis.
class ON_PlaneSurface : public ON_Surface {
  ON_OBJECT_DECLARE(ON_PlaneSurface);

  ON_PlaneSurface() = default;
  /// Over the extents themselves as domains.
  ON_PlaneSurface(const ON_Plane& plane, const ON_Interval& x, const ON_Interval& y);

  ON_Interval Domain(int direction) const override { return m_domain[direction]; }
  Derivatives Ev2Der(double u, double v) const override;

  bool IsValid(ON_TextLog* log = nullptr) const override;
  ON_BoundingBox GetBBox() const override;
  /// Expects a rigid motion.
  void Transform(const ON_Xform& xform) override;
  bool Write(ON_BinaryArchive& archive) const override;
  bool Read(ON_BinaryArchive& archive) override;

  ON_Plane m_plane;
  ON_Interval m_domain[2] = {{0, 1}, {0, 1}};
  ON_Interval m_extents[2] = {{0, 1}, {0, 1}};
};

/// Gives the curve the opposite direction over the negated domain. False for a class that cannot.
bool ON_ReverseCurve(ON_Curve& curve);
