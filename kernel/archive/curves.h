#pragma once

#include <span>

#include "kernel/archive/object.h"

/// A parametric curve. Evaluation expects a valid curve, as is every one that was read or can be
/// written; beyond the domain it continues the first or last piece.
class ON_Curve : public ON_Geometry {
  ON_OBJECT_DECLARE(ON_Curve);

  struct Derivatives {
    ON_3dPoint point;
    ON_3dVector first, second;
  };

  virtual ON_Interval Domain() const = 0;
  /// At a joint, the values of the piece that starts there.
  virtual Derivatives Ev2Der(double t) const = 0;

  ON_3dPoint PointAt(double t) const { return Ev2Der(t).point; }
  ON_3dPoint PointAtStart() const { return PointAt(Domain().t0); }
  ON_3dPoint PointAtEnd() const { return PointAt(Domain().t1); }
  /// A unit vector; zero where the curve stands still.
  ON_3dVector TangentAt(double t) const;
  /// The x axis is the tangent; the y axis points to the centre of curvature, or anywhere at right
  /// angles where the curve is straight.
  ON_Plane FrameAt(double t) const;

  int Dimension() const override { return m_dim; }
  ON::object_type ObjectType() const override { return ON::curve_object; }

  /// 3, or 2 for a curve in a parameter plane, whose z is 0.
  std::int32_t m_dim = 3;
};

class ON_LineCurve : public ON_Curve {
  ON_OBJECT_DECLARE(ON_LineCurve);

  ON_LineCurve() = default;
  ON_LineCurve(const ON_3dPoint& from, const ON_3dPoint& to) : m_from(from), m_to(to) {}

  ON_Interval Domain() const override { return m_domain; }
  Derivatives Ev2Der(double t) const override;
  bool IsValid(ON_TextLog* log = nullptr) const override;
  ON_BoundingBox GetBBox() const override;
  void Transform(const ON_Xform& xform) override;
  bool Write(ON_BinaryArchive& archive) const override;
  bool Read(ON_BinaryArchive& archive) override;

  ON_3dPoint m_from, m_to;
  ON_Interval m_domain{0, 1};
};

class ON_PolylineCurve : public ON_Curve {
  ON_OBJECT_DECLARE(ON_PolylineCurve);

  ON_PolylineCurve() = default;
  /// Point i gets the parameter i.
  explicit ON_PolylineCurve(std::vector<ON_3dPoint> points);

  ON_Interval Domain() const override;
  Derivatives Ev2Der(double t) const override;
  bool IsValid(ON_TextLog* log = nullptr) const override;
  ON_BoundingBox GetBBox() const override;
  void Transform(const ON_Xform& xform) override;
  bool Write(ON_BinaryArchive& archive) const override;
  bool Read(ON_BinaryArchive& archive) override;

  std::vector<ON_3dPoint> m_pline;
  /// One rising parameter for every point.
  std::vector<double> m_t;
};

/// A homogeneous point: x, y and z are already multiplied by the weight.
struct ON_4dPoint {
  double x = 0, y = 0, z = 0, w = 1;

  friend bool operator==(const ON_4dPoint&, const ON_4dPoint&) = default;
};

/// The box of the points that homogeneous control points stand for.
ON_BoundingBox controlPointBox(std::span<const ON_4dPoint> cvs);
/// Moves homogeneous control points by an affine transformation; their weights stay.
void transformControlPoints(std::span<ON_4dPoint> cvs, const ON_Xform& xform);

class ON_NurbsCurve : public ON_Curve {
  ON_OBJECT_DECLARE(ON_NurbsCurve);

  ON_NurbsCurve() = default;
  /// Makes room for the control points and knots, which the caller fills in.
  ON_NurbsCurve(int dimension, bool rational, int order, int cvCount);

  int Degree() const { return m_order - 1; }
  int CVCount() const { return static_cast<int>(m_cv.size()); }
  /// Maps the knots linearly. False for a curve that is not valid or a domain that does not rise.
  bool SetDomain(const ON_Interval& domain);

  ON_Interval Domain() const override;
  Derivatives Ev2Der(double t) const override;
  bool IsValid(ON_TextLog* log = nullptr) const override;
  /// The box of the control points.
  ON_BoundingBox GetBBox() const override;
  /// Expects an affine transformation.
  void Transform(const ON_Xform& xform) override;
  bool Write(ON_BinaryArchive& archive) const override;
  bool Read(ON_BinaryArchive& archive) override;

  /// If not, every weight is 1.
  bool m_is_rat = false;
  std::int32_t m_order = 0;
  /// order + CVCount() - 2 values: the textbook knot vector without its first and its last.
  std::vector<double> m_knot;
  std::vector<ON_4dPoint> m_cv;
};
