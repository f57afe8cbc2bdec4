#pragma once

#include <vtkNew.h>
#include <vtkSmartPointer.h>

#include <QColor>
#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "casefile/objects/point_cloud.h"
#include "widgets/view_type.h"

class DesignVolumeOutline;
class IWidgetView;
class oxaContourWidget;
class vtkActor;
class vtkPolyData;
class vtkRenderer;

/// What the display of a designed volume asks of the case. All of it on the GUI thread.
class IContourHost {
 public:
  /// The view of that type, or null. The 3-D view is `ViewType::Volume`.
  virtual IWidgetView* contourView(ViewType type) const = 0;
  /// In pixels.
  virtual int contourLineWidth() const { return 2; }
  /// The user picked a node of the contour's 3-D editor while holding Shift.
  virtual void contourPicked(oxaPointCloud& cloud, int plane) = 0;
  /// An edit of the contour's nodes has ended; its tube is up to date already.
  virtual void contourEdited(oxaPointCloud& cloud, int plane) = 0;

 protected:
  ~IContourHost() = default;
};

/// Shows a point cloud in the four views: while a contour is drawn, its points in the three slice
/// views; for each committed contour, an editor in the slice view that it was drawn in and one in
/// the 3-D view, which follow each other, and the tube of its curve in the other two slice views;
/// and the outline of its design volume in the slice views while the 3-D view shows that volume.
///
/// An editor in a view places nodes in the contour's own plane. Once a contour has editors, the
/// cloud reads its nodes from the one in the slice view; when the display goes, the edited nodes
/// go back into the cloud.
class PointCloudDisplay final : public IPointCloudDisplay {
 public:
  /// Both must outlive the display; the cloud owns it.
  PointCloudDisplay(oxaPointCloud& cloud, IContourHost& host);
  ~PointCloudDisplay() override;
  PointCloudDisplay(const PointCloudDisplay&) = delete;
  PointCloudDisplay& operator=(const PointCloudDisplay&) = delete;

  /// The display that `cloud` has, or null when it has none or another kind.
  static PointCloudDisplay* of(const oxaPointCloud& cloud);

  // IPointCloudDisplay
  void pointsChanged() override;
  void drawingChanged(bool drawing) override;
  void planeRemoving(int index) override;
  void showIn3DView() override;

  /// Makes the two editors of a contour of 2 nodes or more, from its nodes, in `view` and in the
  /// 3-D view, and its tube. Editors that it had go first. False when there is nothing to edit or
  /// no view to edit it in.
  bool createContourWidgets(int plane, IWidgetView* view);
  /// Puts the contour's editors back into their views, making them where there are none, and
  /// rebuilds its tube.
  bool attachContourWidgets(int plane);
  /// Takes the contour's editors and tube out of the views; they keep the nodes.
  bool detachContourWidgets(int plane);
  /// Switches the slice editor of the contour on. False when there is no such contour.
  bool enableContourWidget(int plane);
  /// Switches every slice editor off and gives the editors the cloud's colour.
  bool hideContourEditors();
  /// Draws the line of the contour's slice editor in red, as the one that the slices were turned
  /// to, until the editors are hidden or coloured again. False when there is no such contour.
  bool markFocusedContour(int plane);
  /// Takes every editor and tube out of the views.
  bool hideAllContours();
  /// Gives the cloud `colour`, and the editors and tubes of every contour with it, making them
  /// where there are none.
  bool setColour(const QColor& colour);
  /// The tube of the contour's curve in the two slice views that it was not drawn in; in all three
  /// for a contour of no view. False without a curve.
  bool rebuildCurveActor(int plane);

  /// The contour that `widget` edits, in either view; -1 for none.
  int findPlaneByWidget(const oxaContourWidget* widget) const;
  /// Null when the contour has no editors.
  oxaContourWidget* sliceEditor(int plane) const;
  oxaContourWidget* volumeEditor(int plane) const;
  /// The contour's tube actors, in the order of their views.
  std::vector<vtkActor*> tubeActors(int plane) const;
  /// The actors of the drawn points, in the axial, coronal and sagittal view.
  const std::array<vtkSmartPointer<vtkActor>, 3>& pointActors() const { return m_pointActors; }
  const DesignVolumeOutline& designVolumeOutline() const { return *m_outline; }

  class Editors;

 private:
  Editors* editorsOf(int plane) const;
  void editorPicked(const Editors& editors);
  void editorEdited(const Editors& editors);
  int planeOf(const Editors& editors) const;
  IWidgetView* viewOf(ViewType type) const { return m_host.contourView(type); }

  oxaPointCloud& m_cloud;
  IContourHost& m_host;
  vtkNew<vtkPolyData> m_points;
  std::array<vtkSmartPointer<vtkActor>, 3> m_pointActors;
  std::vector<std::pair<vtkSmartPointer<vtkRenderer>, vtkSmartPointer<vtkActor>>> m_shownIn;
  std::unique_ptr<DesignVolumeOutline> m_outline;
  bool m_drawing = false;
};
