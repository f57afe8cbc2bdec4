#pragma once

#include <vtkNew.h>

#include <QElapsedTimer>
#include <QTimer>

#include "widgets/handles/disk_handle.h"
#include "widgets/slice_lines/slice_line_host.h"
#include "widgets/slice_lines/slice_line_shape.h"
#include "widgets/view_tool.h"

class vtkActor2D;
class vtkPolyData;
class vtkTextActor;

/// Shows in one slice view where the slice of another lies. Dragging the line pushes that slice,
/// and with Shift turns both other slices; some lines carry two arcs that turn planes too.
class oxaWidgetSliceLine : public ViewTool {
 public:
  static oxaWidgetSliceLine* New();
  vtkTypeMacro(oxaWidgetSliceLine, ViewTool);

  /// `Coronal` also stands for the panorama. The host must outlive the widget.
  void setSliceView(IWidgetView& owner, ViewType slice, ISliceLineHost& host);

  void updateLines();
  /// In display positions; empty while the line is not drawn.
  const std::vector<Point3d>& linePoints() const { return m_linePoints; }
  /// Where the line and its arcs are drawn: it tells whether a move of the planes changed them.
  std::vector<Point3d> drawing() const;
  /// Whether the current event's position is on the line, and no other widget has a claim to it.
  bool pickLine() const;
  /// The arc, 0 or 1, at that position.
  std::optional<int> pickHandle() const;
  bool isInteracting() const { return m_state != State::Idle; }

  void followPlanes() override { updateLines(); }
  bool clearHighlight() override { return !isInteracting() && highlight(false, std::nullopt); }
  void showSliceLine(bool shown, bool labelled) override;

 protected:
  oxaWidgetSliceLine();
  ~oxaWidgetSliceLine() override;

 private:
  enum class State { Idle, Pushing, Rotating };

  void onEnabled() override { updateLines(); }
  void fitToCamera() override { updateLines(); }
  void OnLeftButtonDown() override;
  void OnLeftButtonUp() override;
  void OnMouseMove() override;

  ViewType ownerType() const;
  void setLinePoints(const SliceLineShape& shape);
  void placeLabels(const SliceLineShape& shape, const SliceLineState& state);
  bool wantsRotationHandles(RotationMode mode) const;
  void placeHandles(const SliceLineShape& shape, RotationMode mode);
  bool canInteract() const;
  bool isShiftRotationAllowed() const;
  std::optional<Point3d> volumePointAt(const int position[2]) const;
  bool dragStep(const Point3d& last, const Point3d& cursor);
  void hover();
  bool highlight(bool line, std::optional<int> handle);
  QString lineTooltip() const;
  QString handleTooltip() const;

  ISliceLineHost* m_host = nullptr;
  ViewType m_slice = ViewType::Unassigned;
  bool m_shown = true;
  std::vector<Point3d> m_linePoints;
  vtkNew<vtkPolyData> m_lines;
  vtkNew<vtkActor2D> m_lineActor;
  std::array<vtkNew<vtkTextActor>, 2> m_labels;
  std::array<DiskHandle, 2> m_handles;
  /// From the crossing to the middle of the first arc, and half the angle that an arc spans.
  Vec3d m_handleDirection;
  double m_handleReach = 0;
  bool m_lineLit = false;
  std::optional<int> m_litHandle;

  State m_state = State::Idle;
  /// Where the mouse was at the last step that changed something.
  std::array<int, 2> m_lastPosition{};
  QElapsedTimer m_pressTime;
  QTimer m_restTimer;
};

/// Whether a slice line of the view has the mouse or would take a press. Objects and the ruler give
/// way to it.
bool isOnSliceLine(IWidgetView& view);
