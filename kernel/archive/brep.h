#pragma once

#include "kernel/archive/surfaces.h"

struct ON_BrepVertex {
  std::int32_t m_vertex_index = -1;
  ON_3dPoint point;
  /// Every edge that starts or ends here; a closed edge twice.
  std::vector<std::int32_t> m_ei;
  double m_tolerance = 0;
};

struct ON_BrepEdge {
  std::int32_t m_edge_index = -1;
  std::int32_t m_c3i = -1;
  ON_Interval m_domain;
  std::int32_t m_vi[2] = {-1, -1};
  std::vector<std::int32_t> m_ti;
  double m_tolerance = 0;
};

struct ON_BrepTrim {
  enum TYPE : std::int32_t { unknown = 0, boundary = 1, mated = 2, seam = 3, singular = 4 };
  /// Which side of the surface's parameter rectangle the trim runs along, if any.
  enum ISO : std::int32_t { not_iso = 0, W_iso = 3, S_iso = 4, E_iso = 5, N_iso = 6 };

  std::int32_t m_trim_index = -1;
  std::int32_t m_c2i = -1;
  ON_Interval m_domain;
  std::int32_t m_ei = -1;
  std::int32_t m_vi[2] = {-1, -1};
  /// Whether the trim runs against its edge.
  bool m_bRev3d = false;
  TYPE m_type = unknown;
  ISO m_iso = not_iso;
  std::int32_t m_li = -1;
  double m_tolerance[2] = {0, 0};
};

struct ON_BrepLoop {
  enum TYPE : std::int32_t { unknown = 0, outer = 1, inner = 2 };

  std::int32_t m_loop_index = -1;
  std::vector<std::int32_t> m_ti;
  TYPE m_type = unknown;
  std::int32_t m_fi = -1;
};

struct ON_BrepFace {
  std::int32_t m_face_index = -1;
  std::vector<std::int32_t> m_li;
  std::int32_t m_si = -1;
  /// Whether the face's normal is the opposite of its surface's.
  bool m_bRev = false;
};

/// A body bounded by trimmed surfaces. Trims are curves in a surface's parameters, edges the
/// space curves where faces meet.
class ON_Brep : public ON_Geometry {
  ON_OBJECT_DECLARE(ON_Brep);

  /// Whether every index points where it should and back, every loop of trims is closed in its
  /// surface's parameters and ends on its edges' vertices, and all geometry is valid.
  bool IsValid(ON_TextLog* log = nullptr) const override;
  /// Whether every edge joins exactly two trims, so that the body has an inside.
  bool IsSolid() const;
  ON::object_type ObjectType() const override { return ON::brep_object; }
  ON_BoundingBox GetBBox() const override;
  /// Expects a rigid motion; one that mirrors turns the body inside out.
  void Transform(const ON_Xform& xform) override;
  bool Write(ON_BinaryArchive& archive) const override;
  bool Read(ON_BinaryArchive& archive) override;

  std::vector<ON_Owned<ON_Curve>> m_C2, m_C3;
  std::vector<ON_Owned<ON_Surface>> m_S;
  std::vector<ON_BrepVertex> m_V;
  std::vector<ON_BrepEdge> m_E;
  std::vector<ON_BrepTrim> m_T;
  std::vector<ON_BrepLoop> m_L;
  std::vector<ON_BrepFace> m_F;
};

/// The circle of `radius` about the plane's origin, starting on its x axis and turning about its
/// normal, over 0 to 2 pi.
std::unique_ptr<ON_NurbsCurve> ON_NurbsCircle(const ON_Plane& plane, double radius);

/// The closed cylinder of `radius` whose bottom is the circle about the plane's origin and whose
/// axis runs `height` along the plane's normal: a turned side and two flat caps. Null unless the
/// radius and the height are positive and the plane has a normal.
std::unique_ptr<ON_Brep> ON_BrepCappedCylinder(const ON_Plane& base, double radius, double height);
