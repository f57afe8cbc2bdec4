/*
 * Stores a point cloud and maps it, working its box out from the points on each call.
 */
#include "kernel/archive/point_cloud.h"

#include "kernel/archive/binary_archive.h"

ON_OBJECT_IMPLEMENT(ON_PointCloud, ON_Geometry, "2488f347-f8fa-11d3-bfec-0010830122f0");

bool ON_PointCloud::IsValid(ON_TextLog* log) const {
  return !m_P.empty() || ON_Invalid(log, "The point cloud has no points.");
}

ON_BoundingBox ON_PointCloud::GetBBox() const {
  ON_BoundingBox box;
  for (const ON_3dPoint& point : m_P) box.Include(point);
  return box;
}

void ON_PointCloud::Transform(const ON_Xform& xform) {
  ON_Geometry::Transform(xform);
  for (ON_3dPoint& point : m_P) point = xform * point;
  for (ON_3dVector& normal : m_N) normal = xform.TransformNormal(normal);
}

bool ON_PointCloud::Write(ON_BinaryArchive& archive) const {
  const std::int32_t flags = 0;
  // The plane, the box and the flags only fill their places in the record; `Read` skips them.
  return archive.WriteVersion(1, 1) &&
         archive.WriteFields(m_P, ON_Plane(), GetBBox(), flags, m_N, m_C);
}

bool ON_PointCloud::Read(ON_BinaryArchive& archive) {
  // Minor version 0 holds no normals or colours, so those of an earlier content must go first.
  m_N.clear();
  m_C.clear();
  int minor = 0;
  return archive.ReadVersion(1, 1, minor) && archive.ReadFields(m_P) &&
         archive.IgnoreFields<ON_Plane, ON_BoundingBox, std::int32_t>() &&
         (minor < 1 || archive.ReadFields(m_N, m_C));
}
