/*
 * Declares a persistent cloud of points with optional normals and colours in parallel arrays,
 * where an index means the same point in each.
 */
#pragma once

#include "kernel/archive/color.h"
#include "kernel/archive/object.h"

class ON_PointCloud : public ON_Geometry {
  ON_OBJECT_DECLARE(ON_PointCloud);

  int PointCount() const { return static_cast<int>(m_P.size()); }

  bool IsValid(ON_TextLog* log = nullptr) const override;
  ON::object_type ObjectType() const override { return ON::pointset_object; }
  ON_BoundingBox GetBBox() const override;
  void Transform(const ON_Xform& xform) override;
  bool Write(ON_BinaryArchive& archive) const override;
  bool Read(ON_BinaryArchive& archive) override;

  // The count, the box and the validity check look at this array alone.
  std::vector<ON_3dPoint> m_P;
  /// Normals and colours: each empty, or one for every point.
  std::vector<ON_3dVector> m_N;
  std::vector<ON_Color> m_C;
};
