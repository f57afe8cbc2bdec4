#pragma once

#include "widgets/handles/disk_handle.h"
#include "widgets/view_tool.h"

class vtkActor2D;
class vtkPolyData;

/// A millimetre ruler with two arms over a slice. A drag inside the ring at its origin moves it, a
/// drag on the ring turns it. Each enabling lays it on the slice crossing, along the screen.
class oxaWidgetGrid : public ViewTool {
 public:
  static oxaWidgetGrid* New();
  vtkTypeMacro(oxaWidgetGrid, ViewTool);

  const Point3d& getOrigin() const { return m_origin; }
  /// The direction of the arm that points right at first.
  const Vec3d& getUAxis() const { return m_uAxis; }
  /// Hides it for the time of another interaction.
  void setVisible(bool visible);
  /// Lays it into the slice and draws it for the present camera.
  void buildGrid();

  bool clearHighlight() override { return highlight(false); }

 protected:
  oxaWidgetGrid();
  ~oxaWidgetGrid() override;

 private:
  enum class Grip { None, Hole, Ring };

  void onEnabled() override;
  void fitToCamera() override { buildGrid(); }
  void OnLeftButtonDown() override;
  void OnLeftButtonUp() override;
  void OnMouseMove() override;

  Vec3d towardsCamera() const;
  void setAxesFromView();
  void alignAxesToView();
  void placeRotationHandle();
  Grip pickRuler();
  void rotate(const Point3d& from, const Point3d& to);
  bool highlight(bool on);
  bool updateTooltip(Grip grip);

  DiskHandle m_ring;
  vtkNew<vtkPolyData> m_lines;
  vtkNew<vtkActor2D> m_linesActor;
  Point3d m_origin;
  Vec3d m_uAxis;
  Vec3d m_vAxis;
  Grip m_grip = Grip::None;
};
