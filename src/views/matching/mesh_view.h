#pragma once

#include <vtkNew.h>
#include <vtkSmartPointer.h>

#include <QFrame>
#include <functional>
#include <memory>
#include <vector>

#include "views/picking/point_on_mesh.h"

class CTLQVTKWidget;
class oxaPolyData;
class QBoxLayout;
class QPushButton;
class QRadioButton;
class vtkActor;
class vtkProp;
class MeshMarkerSet;
class vtkRenderer;

/// A frame of its own that shows a scan as it lies in its own coordinates, so that points can be
/// picked on it while it is hidden in the case's views, or meshes of files outside the case. It
/// starts rotating; in pick mode a left click on a mesh reports the point, as long as `canPick`
/// lets it.
class TLVTKView : public QFrame {
  Q_OBJECT

 public:
  explicit TLVTKView(QWidget* parent = nullptr);
  ~TLVTKView() override;

  /// Shows the scan; the view keeps no other. Returns its actor.
  vtkActor* setMesh(oxaPolyData* mesh);
  /// Shows one more beside those shown. Of meshes that overlap, the first shown takes the click.
  vtkActor* addMesh(oxaPolyData* mesh);
  /// The first mesh shown.
  oxaPolyData* mesh() const { return m_mesh; }
  int meshCount() const { return static_cast<int>(m_actors.size()); }
  bool isPickable(const vtkProp* prop) const;
  CTLQVTKWidget* renderWidget() const { return m_widget; }
  vtkRenderer* renderer() const { return m_renderer; }
  /// Looks onto the teeth of the first mesh from 150 mm, the back of its arch up for `side` 1 (a
  /// lower jaw) and down for -1, as the 3-D view shows the CT; along the mesh's own z where its
  /// shape shows no side. Turned by `tilt` degrees towards the arch's front, as the 3-D view may
  /// be where the other jaw hides the teeth.
  void placeCamera(double side, double tilt = 0);

  bool isRotateMode() const { return m_rotate; }
  void setRotateMode(bool rotate);
  /// Asked before a pick is reported.
  void setPickGate(std::function<bool()> canPick) { m_canPick = std::move(canPick); }
  /// What a left click at that pixel of the render widget does in pick mode.
  bool pickAt(const QPointF& position);
  int markerCount() const;
  /// The marker set of the picks on the meshes; null before a mesh is shown. The picks' undo steps
  /// hold it, so it may have to outlive the view: `sharedMarkerSet` keeps it.
  MeshMarkerSet* markerSet() const { return m_markers.get(); }
  std::shared_ptr<MeshMarkerSet> sharedMarkerSet() const { return m_markers; }
  /// That of the first mesh.
  vtkActor* meshActor() const;
  /// Lays the controls out for a view `width` pixels wide: in one row where they fit, else the
  /// modes above the buttons, which makes the view narrower and higher at its least.
  void fitControlsTo(int width);
  /// Its least width, with the controls in two rows.
  int leastWidth() const;
  /// Without "Match", for meshes that are looked at and marked but not moved.
  void setMatchOffered(bool offered);

  void removeLastPick();
  void clearSelection();
  /// Once the events at hand are done.
  void render();

 signals:
  void MeshPicked(const CPointOnMesh& point);
  void clearSelectionSignal();
  void matchRequested();
  void buttonHidePressed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  int rowsApart() const;
  /// Their least width without cutting a word, in one row or in two.
  int controlsWidth(bool inOneRow) const;

  CTLQVTKWidget* m_widget = nullptr;
  vtkNew<vtkRenderer> m_renderer;
  std::vector<vtkSmartPointer<vtkActor>> m_actors;
  oxaPolyData* m_mesh = nullptr;
  bool m_rotate = true;
  std::function<bool()> m_canPick;
  /// The picks on the shown meshes; made with the first.
  std::shared_ptr<MeshMarkerSet> m_markers;
  QBoxLayout* m_controls = nullptr;
  QRadioButton* m_pickButton = nullptr;
  QRadioButton* m_rotateButton = nullptr;
  QPushButton* m_clearButton = nullptr;
  QPushButton* m_matchButton = nullptr;

 public:
  QPushButton* matchButton() const { return m_matchButton; }
  QPushButton* clearButton() const { return m_clearButton; }
};
