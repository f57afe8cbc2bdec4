#pragma once

#include <vtkNew.h>

#include <array>

#include "widgets/view_tool.h"

class IMeasureLineHost;
class vtkActor;
class vtkLineSource;
class vtkSphereSource;

/// Measures a distance in a slice view. Two clicks place its ends, which can then be dragged. Each
/// enabling starts a new measurement.
class oxaWidgetMeasureLine : public ViewTool {
 public:
  static oxaWidgetMeasureLine* New();
  vtkTypeMacro(oxaWidgetMeasureLine, ViewTool);

  /// Both must outlive the time for which the line is enabled.
  void attachView(IWidgetView& view, IMeasureLineHost& host);

  bool isUnplaced() const { return !m_placed; }
  /// Whether an end follows the mouse.
  bool isBusy() const { return m_movingEnd.has_value(); }
  /// The end, 0 or 1, at the current event's position.
  std::optional<int> pickHandle() const;
  Point3d getEnd(int index) const;

  /// Takes both ends onto the slice.
  void followSlice() override;
  void followPlanes() override { followSlice(); }
  bool clearHighlight() override { return highlight(std::nullopt); }

 protected:
  oxaWidgetMeasureLine();
  ~oxaWidgetMeasureLine() override;

 private:
  void onEnabled() override;
  void fitToCamera() override;
  void OnLeftButtonDown() override;
  void OnLeftButtonUp() override;
  void OnMouseMove() override;

  void setPlaced(bool placed);
  void setEnd(int index, const Point3d& point);
  void moveEndToMouse();
  bool highlight(std::optional<int> end);

  IMeasureLineHost* m_host = nullptr;
  vtkNew<vtkLineSource> m_line;
  vtkNew<vtkActor> m_lineActor;
  std::array<vtkNew<vtkSphereSource>, 2> m_handles;
  std::array<vtkNew<vtkActor>, 2> m_handleActors;
  bool m_placed = false;
  std::optional<int> m_movingEnd;
  /// Between the first two clicks an end moves without the button being held.
  bool m_awaitsSecondClick = false;
};
