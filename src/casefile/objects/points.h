#pragma once

#include "casefile/objects/case_object.h"
#include "kernel/archive/point_cloud.h"

/// A point with an identity. It has no stored form: a model that holds one cannot be written.
class oxaPoint : public ON_Geometry, public CaseObject {
  ON_OBJECT_DECLARE(oxaPoint);

  explicit oxaPoint(const ON_3dPoint& position = {}) : point(position) {}

  ON_UUID ModelObjectId() const override { return id; }
  ON_BoundingBox GetBBox() const override { return {point, point}; }
  bool renewIds() override;

  ON_3dPoint point;
  ON_UUID id = ON_CreateUuid();
};

/// A point cloud with an identity. Only the cloud is stored.
class oxaPointList : public ON_PointCloud, public CaseObject {
  ON_OBJECT_DECLARE(oxaPointList);

  ON_UUID ModelObjectId() const override { return id; }
  bool renewIds() override;

  /// For the list's users to give a meaning.
  double parameter = 0.5;
  ON_UUID id = ON_CreateUuid();
};
