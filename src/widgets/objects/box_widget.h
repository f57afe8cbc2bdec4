#pragma once

#include <vtkObject.h>
#include <vtkSmartPointer.h>
#include <vtkWeakPointer.h>

#include <memory>
#include <string>

#include "widgets/objects/box_companion.h"
#include "widgets/pointer_hint.h"
#include "widgets/view_attachment.h"
#include "widgets/view_type.h"

class MeshDisplay;
class RotationRings;
class ScaleSlider;
class SliceContour;
class vtkActor;
class vtkRenderer;
class vtkRenderWindowInteractor;

/// Shows one object in one view: its mesh and label in the 3-D view, its contour in a slice view.
/// There the user drags the contour to move the object, drags a ring to turn it, and presses Delete
/// to delete it. `oxaWidgetSet::addWidget` makes one.
///
/// The widget keeps no copy of the case. Before each render it reads the object's mesh, placement
/// and colour and the answers of its host, so a change of any of them only needs a render. It
/// renders by itself only in answer to the mouse.
///
/// A drag leaves the object alone. The widget invokes `LeftButtonPressEvent`, a `MouseMoveEvent`
/// for each step and `LeftButtonReleaseEvent`; an observer gives the object `GetTransform()`, at
/// the latest in the last of these, or the contour returns to where it was. Observers may remove
/// the widget.
class oxaBoxWidget final : public vtkObject, public ObjectAttachment {
 public:
  vtkAbstractTypeMacro(oxaBoxWidget, vtkObject);

  enum class State { Start, Moving, Rotating };

  /// Null once the widget was removed.
  oxaPolyData* shownObject() const override { return m_object; }
  IWidgetHost& host() const { return m_host; }
  /// `Unassigned` without a view.
  ViewType getViewType() const;

  /// On shows the object and lets the mouse at it; off hides it, in this view alone.
  void SetEnabled(bool on);
  bool GetEnabled() const { return m_enabled; }
  /// Shows the object, whether or not the widget is enabled.
  void showInView();
  bool isShown() const { return m_shown; }
  /// Brings all that is shown up to date now. Every render of the view does that by itself.
  void refresh();

  void setCompanion(BoxCompanion* companion);
  BoxCompanion* companion() const { return m_companion; }

  // The box: the bounds of the mesh under the object's placement, or under the dragged one.

  ON_Xform GetTransform() const;
  Point3d getCenter() const;
  /// For an implant, the middle of its shoulder.
  Point3d getTopCenter() const;
  Point3d getBottomCenter() const;
  Vec3d getXAxis() const;
  Vec3d getYAxis() const;
  Vec3d getZAxis() const;
  /// The point to turn about and to look at: an implant's top, a reference's foot, else the centre.
  Point3d getRotationCenter() const;

  /// `Start` again during the release event.
  State getState() const { return m_dragState; }
  /// Whether the last drag has turned the object.
  bool wasTurned() const { return m_drag.degrees != 0; }
  bool isDragging() const override;
  /// Ends a drag whose release went elsewhere, as the release would have.
  void endDrag() { OnLeftButtonUp(); }

  /// Whether the slice cuts the object; `hasAnyContour` counts its sleeve, abutment and axes too.
  bool hasContour() const;
  bool hasAnyContour() const;
  /// The nearest hit on what is shown of the object, with its sleeve, abutment and axes.
  std::optional<SurfaceHit> pickSurface(int x, int y);

  vtkPolyData* sliceContour() override;
  std::optional<Point3d> pickSlice() override;
  bool isActiveAndHovered() override;
  void activateByClick() override;
  bool clearHighlight() override;
  bool claimsMouse() override;

 private:
  friend class oxaWidgetSet;

  /// What the mouse can be over. `Abutment` is a body of the companion, `Grip` one of its handles.
  enum class Part { None, Contour, Body, Ring, Abutment, Grip };

  struct Drag {
    std::array<int, 2> lastPosition{};
    ON_Xform startPose = ON_Xform::Identity();
    Point3d startCenter;
    double degrees = 0;
    // For a move that keeps along the main axis or across it.
    Vec3d motion;
    int axisSteps = 0;
    int perpendicularSteps = 0;
    std::vector<vtkWeakPointer<oxaBoxWidget>> followers;
  };

  // box_widget.cpp
  oxaBoxWidget(IWidgetView& view, oxaPolyData& object, IWidgetHost& host);
  ~oxaBoxWidget() override;
  void detach();
  bool isAlive() const { return m_object && view(); }
  Point3d boxPoint(double heightFraction) const;
  bool isWindowCenterRotation() const;
  bool isRotatingAboutAbutmentAxis() const;
  void readState();
  void refreshVolumeView();
  void refreshSliceView();
  void refreshContour(const SliceSpace& space);
  void refreshRings(const SliceSpace& space);
  /// The inner radius of the rings about the pivot.
  double ringRadius(const SliceSpace& space) const;
  void refreshFaintCopy();
  void updateObjectLabel();

  // box_widget_hover.cpp
  bool dispatchEvent(vtkObject*, unsigned long event, void*);
  bool isMouseTaken() const;
  Part partAtMouse(bool withBody);
  Part hoveredPart();
  bool hover(Part part);
  bool isHighlighted() const;
  bool showHint(const QString& text, std::optional<double> value = std::nullopt);
  /// In a slice view, where the object and its rings lie in the display.
  std::optional<DisplayBox> shownBox() const;
  bool showHoverHint();
  void showCursor();
  QString objectName(bool capitalised) const;
  QString deletionQuestion() const;
  bool OnKeyPress();

  // box_widget_drag.cpp
  bool OnLeftButtonDown();
  bool OnMouseMove();
  bool OnLeftButtonUp();
  bool movesBy(Part part) const;
  /// A press on a part of the object, which is locked: the host tells why. False off the object.
  bool explainLock(Part part);
  void startDrag(State state);
  void stopDrag();
  void Translate(const SliceSpace& space, const Vec3d& onSlice);
  Vec3d keptToMainAxis(const Vec3d& step);
  void Rotate(const SliceSpace& space, double gain);
  void moveBox(const ON_Xform& step);

  oxaPolyData* m_object;
  MeshDisplay& m_display;
  IWidgetHost& m_host;
  vtkWeakPointer<vtkRenderer> m_renderer;
  vtkWeakPointer<vtkRenderWindowInteractor> m_interactor;
  unsigned long m_renderObserver = 0;
  std::vector<unsigned long> m_mouseObservers;
  bool m_enabled = false;
  bool m_shown = false;
  /// As of the last refresh, and so what the user sees.
  BoxState m_state;

  vtkSmartPointer<BoxCompanion> m_companion;
  // In a slice view.
  std::unique_ptr<SliceContour> m_contour;
  std::unique_ptr<RotationRings> m_rings;
  vtkSmartPointer<vtkActor> m_faintCopy;
  // In the 3-D view.
  std::unique_ptr<ScaleSlider> m_scaleSlider;
  std::string m_labelKey;

  Part m_hovered = Part::None;
  PointerHint m_hint;
  State m_dragState = State::Start;
  Drag m_drag;
  /// Stands in for the placement while this widget is dragged, or one that it goes along with.
  std::optional<ON_Xform> m_draggedPose;
};
