#pragma once

#include <vtkSmartPointer.h>

#include <QString>
#include <optional>
#include <vector>

#include "guide/design/design_points.h"
#include "kernel/archive/object.h"
#include "kernel/base/vertex.h"

class vtkActor;
class vtkDepthSortPolyData;
class vtkPolyData;
class vtkRenderer;

/// How a part of the template design is shown in the 3-D view: an element of the design, the
/// preview of the template while it is computed, or a mucosal support's plate. It is named by its
/// "Type" ("Clamp-2", "Stent-Preview", "Mucosa-Support-Solid") and never stored.
///
/// A copy shares the actor and the depth-sort filter with its source; whichever goes first takes
/// the mesh out of the actor.
class oxaVolumePolyData final : public ON_Geometry {
  ON_OBJECT_DECLARE(oxaVolumePolyData);

  /// With an actor and a poly-data mapper that show nothing yet.
  oxaVolumePolyData();
  oxaVolumePolyData(const oxaVolumePolyData& source);
  oxaVolumePolyData& operator=(const oxaVolumePolyData& source);
  ~oxaVolumePolyData() override;

  bool IsValid(ON_TextLog* log = nullptr) const override;
  /// Never stored: both fail.
  bool Write(ON_BinaryArchive& archive) const override;
  bool Read(ON_BinaryArchive& archive) override;
  int Dimension() const override { return 3; }
  /// None.
  ON_BoundingBox GetBBox() const override { return {}; }

  /// Shows `mesh` in place of what was shown; null shows nothing.
  void setPolyData(vtkSmartPointer<vtkPolyData> mesh);
  /// Makes the actor and its poly-data mapper when they are missing.
  void ensureActor();
  /// Null before `ensureActor`.
  vtkSmartPointer<vtkActor> getActor() const { return m_actor; }
  /// What the mapper shows, null for nothing.
  vtkPolyData* polyData() const;
  vtkDepthSortPolyData* depthSort() const;

  /// The "Type" user string.
  QString type() const;

  /// Where a line of sight through the display point meets the shown mesh: the point and its
  /// normal in the case's coordinates. None outside the renderer or where it misses.
  std::optional<std::pair<Point3d, Vec3d>> pick(vtkRenderer* renderer, int x, int y) const;

  /// The points that the shown mesh was built from.
  std::vector<DesignPoint> points;

 private:
  vtkSmartPointer<vtkActor> m_actor;
  vtkSmartPointer<vtkDepthSortPolyData> m_depthSort;
};

/// Names an object by its "Type" user string.
void setObjectTypeString(ON_Object* object, const std::u16string& type);

/// Colours the actor's mesh by how its normals stand to the direction: green where the surface
/// faces along it, yellow where it turns away, red where it is parallel to it or faces away (a
/// back-cut). The normals are turned by the actor's user transform; the direction is taken as it
/// is. The actor gets a mapper of its own. False, with a message on the diagnostics stream, for
/// null.
bool colorBackcut(vtkActor* actor, const double direction[3]);
