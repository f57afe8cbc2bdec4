#pragma once

#include <vtkType.h>

#include <memory>
#include <optional>

#include "kernel/base/projections.h"

class CFlatMesh;
class vtkPolyData;
class vtkProp;
class vtkRenderer;
struct ON_Xform;

struct SurfaceHit {
  Point3d point;
  /// Of unit length, on the side that the viewer sees.
  Vec3d normal;
};

/// Finds where a line of sight meets a mesh, through a search tree that is built at the first pick
/// and kept until the mesh changes.
class MeshPicker {
 public:
  MeshPicker();
  ~MeshPicker();

  /// The hit nearest to the segment's start. The mesh may be null.
  std::optional<SurfaceHit> pick(vtkPolyData* mesh, const ON_Xform& placement,
                                 const LineSegment& sight);

 private:
  std::unique_ptr<CFlatMesh> m_mesh;
  vtkMTimeType m_meshTime = 0;
};

/// Through a display position, from the near clipping plane to the far one.
LineSegment lineOfSight(vtkRenderer& renderer, int x, int y);

/// For a single pick on any prop of the renderer. It tests every cell.
std::optional<SurfaceHit> pickProp(vtkProp& prop, vtkRenderer& renderer, int x, int y);
