#pragma once

#include <vtkActor.h>
#include <vtkInteractorObserver.h>
#include <vtkNew.h>
#include <vtkRenderer.h>
#include <vtkSmartPointer.h>
#include <vtkWeakPointer.h>

#include <array>
#include <map>
#include <memory>
#include <optional>

#include "widgets/nerves/nerve_command.h"
#include "widgets/pointer_hint.h"
#include "widgets/view_attachment.h"
#include "widgets/view_type.h"

class INerveWidgetHost;
class SliceContour;
class oxaNerve;
class oxaNervePoint;
class vtkCellPicker;
class vtkPolyData;
class vtkPolyDataMapper;
class vtkTriangleFilter;

/// The editor of one nerve canal in one view; each view has one for either side.
///
/// It shows the nerve: the tube and the marker spheres in the 3-D view, their cuts in a slice view.
/// Those it brings up to date before each render, from the nerve itself. In a slice view a click
/// inserts a marker where the marker list takes it (Shift: anywhere; Control: never), and a press
/// on a marker drags it; in the 3-D view a click on a sphere activates it. The second marker
/// starts the tracking of the canal, whose path replaces both.
///
/// Every edit is an `RCNerveCommand` carried out by `applyRemoteCommand`, which also serves the
/// undo steps and a remote partner.
class oxaNerveWidget : public vtkInteractorObserver, public ViewAttachment {
 public:
  static oxaNerveWidget* New();
  vtkTypeMacro(oxaNerveWidget, vtkInteractorObserver);

  /// Both must outlive the widget's time in the view.
  void attachView(IWidgetView& view, INerveWidgetHost& host);
  /// Null unbinds.
  void setNerve(oxaNerve* nerve);
  oxaNerve* nerve() const { return m_nerve; }
  int side() const { return m_command.side; }
  ViewType viewType() const;

  void SetEnabled(int enabling) override;

  /// The tube shows whether or not the widget is enabled; so do the markers' cuts in a slice. The
  /// spheres of the 3-D view need the widget enabled as well.
  void setTubeVisible(bool visible);
  void setMarkersVisible(bool visible);
  /// Brings the actors of the tube and the markers up to date with the nerve.
  void rebuildMarkerActors();
  /// In the 3-D view's widget of this side: the marker's actors and, with a marker, its activation
  /// without undo; then this widget's actors; then this view renders.
  void refreshAfterInsert(oxaNervePoint* marker);

  // The activated marker, in the 3-D view's widget.

  vtkActor* selectedMarker() const { return m_selected; }
  vtkActor* previousSelectedMarker() const { return m_previousSelected; }
  bool clearSelection();
  /// Activates the marker of that 3-D actor; with undo it is a command, whose step moves the
  /// slices to it. False for null.
  bool selectMarker(vtkActor* actor, bool withoutUndo);
  /// With an undo step.
  bool selectLastMarker();
  std::optional<Point3d> getSelectedMarkerPosition() const;

  // Edits.

  /// Carries the command out; `throttle` goes to the remote partner alone. False when it changes
  /// nothing, and always for a tracking.
  bool applyRemoteCommand(const RCNerveCommand& command, bool throttle);
  /// The activated marker; with two markers both, which `ask` lets the user confirm first. True
  /// when there was one, even if the user declined.
  bool deleteMarkerPoint(bool ask);
  bool deleteMarkerByActor(vtkActor* actor, bool withUndo);
  /// With exactly two markers: tracks the canal between them. When a path is found its markers
  /// replace them in one undo step, on an undo stack cleared before; otherwise both stay. The
  /// views are drawn, and then the user is told what the search could not follow. False, and
  /// nothing done, without two markers.
  bool startTracking();
  /// Whether the last tracking command's path gave no canal, so that the markers stayed.
  bool pathRefused() const { return m_pathRefused; }
  /// Takes every marker's actors out of the views and the markers out of the nerve.
  void removeAllMarkers();

  // The mouse, in a slice view.

  /// The marker under the mouse, within 0.9 of the marker radius.
  oxaNervePoint* findMarkerAtCursor();
  /// Within `maxDistance`, or 0.99 of the marker radius when that is negative.
  oxaNervePoint* findMarkerNear(const Point3d& position, double maxDistance = -1) const;
  bool hasInsertHint() const { return m_insertHint; }
  void clearInsertHint();
  bool isDragging() const { return m_dragging; }
  /// The marker under the mouse, or null.
  oxaNervePoint* hoveredMarker() const;
  bool clearHighlight() override;
  bool claimsMouse() override { return hoveredMarker() != nullptr; }

  const RCNerveCommand& command() const { return m_command; }
  /// In a slice view: the cut of the tube, null while it is hidden, and how many markers show cuts.
  vtkPolyData* tubeContour() const;
  int markerContourCount() const { return static_cast<int>(m_markerContours.size()); }
  /// In the 3-D view: whether the tube is among the renderer's props.
  bool showsTube() const;
  /// What shows the canal's uncertain stretches: the cut of their tube in a slice view, and
  /// whether the 3-D view shows their tube.
  vtkPolyData* uncertainContour() const;
  bool showsUncertainTube() const;

  void OnLeftButtonDown();
  void OnLeftButtonUp();
  void OnMouseMove();

 protected:
  oxaNerveWidget();
  ~oxaNerveWidget() override;

 private:
  // The commands' parts.
  bool insertMarker(const RCNerveCommand& command);
  bool deleteMarker(const RCNerveCommand& command);
  /// The markers along a tracked path; its command reports no change. A path that gives no curve
  /// leaves the markers as they were, and the host tells why.
  void setMarkersFromTrack(const RCNerveCommand& command);
  /// The host hears of the changed canal and renders every view, but for the others during a
  /// drag.
  void tellCanalChanged();
  /// Keeps a clicked marker that no tracking step covers as an undo step of its own.
  void recordClickedMarker(const RCNerveCommand& command);
  /// Drops what an earlier tracking could not tell: the line between the two markers, which no
  /// search joined, is named as such by the nerve.
  void markUnfoundCanal();
  static void dispatchEvent(vtkObject*, unsigned long event, void* widget, void*);
  void consumeEvent();
  bool canInteract() const;
  bool insertHintAllowed() const;
  /// A slice line, or one of its arcs, that a press there would take.
  bool sliceLineUnderMouse() const;
  /// Carries out the insertion that a click at the press position makes.
  void insertAtPress(bool force);
  /// Whether the mouse is where the press on a slice line was, give or take a pixel or two.
  bool isAtPressOnLine() const;
  /// The mouse on the slice, in the volume's coordinates also in the panorama.
  Point3d cursorInVolume() const;
  bool computeInsertHint(const Point3d& position, bool control) const;
  void setHover(oxaNervePoint* marker);
  bool setTooltip(const QString& text);
  void dragMarkerToCursor();
  std::optional<Point3d> computeMovedPosition(const Point3d& cursor) const;
  oxaNerveWidget* volumeWidget() const;
  void requestRender();
  void onRender();
  void syncVolumeActors();
  void syncSliceActors();
  void applyLooks();
  void dropActors();

  INerveWidgetHost* m_host = nullptr;
  oxaNerve* m_nerve = nullptr;
  RCNerveCommand m_command;
  bool m_tubeVisible = true;
  bool m_markersVisible = true;

  // 3-D view
  vtkNew<vtkCellPicker> m_picker;
  vtkNew<vtkActor> m_tubeActor;
  vtkNew<vtkPolyDataMapper> m_tubeMapper;
  vtkWeakPointer<vtkActor> m_selected;
  vtkWeakPointer<vtkActor> m_previousSelected;
  std::optional<Point3d> m_lastPick;
  bool m_pickedIn3D = false;

  // Slice views
  /// The cut wants triangles, and the tube is made of strips.
  vtkNew<vtkTriangleFilter> m_tubeTriangles;
  std::unique_ptr<SliceContour> m_tubeContour;
  vtkNew<vtkActor> m_uncertainActor;
  vtkNew<vtkPolyDataMapper> m_uncertainMapper;
  vtkNew<vtkTriangleFilter> m_uncertainTriangles;
  std::unique_ptr<SliceContour> m_uncertainContour;
  /// By the markers' serials, which are never reused.
  std::map<int, std::unique_ptr<SliceContour>> m_markerContours;
  /// Checked against the nerve before each use, since an edit may have removed it.
  const oxaNervePoint* m_hoveredPoint = nullptr;
  bool m_dragging = false;
  bool m_insertHint = false;
  /// Set when a tracking kept its step on the undo stack.
  bool m_trackingKeptStep = false;
  bool m_pathRefused = false;
  /// The marker the last insertion made; only compared, never followed unchecked.
  oxaNervePoint* m_lastInserted = nullptr;
  Point3d m_pressPosition;
  /// A press that a slice line took where a click would insert: in pixels, and whether forced.
  struct PressOnLine {
    std::array<int, 2> pixel{};
    bool force = false;
  };
  std::optional<PressOnLine> m_pressOnLine;
  Point3d m_hoverPosition;
  Point3d m_dragStart;
  PointerHint m_hint;
  vtkWeakPointer<vtkRenderer> m_observedRenderer;
  unsigned long m_renderObserver = 0;
};
