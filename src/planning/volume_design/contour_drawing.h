#pragma once

#include <vtkWeakPointer.h>

#include <vector>

#include "planning/views/slice_views.h"

class CTarveluneDoc;
class CTarveluneView;
class vtkObject;

/// Drawing a contour of the current designed volume in one slice view, while the volume editor is
/// open: holding Shift starts a contour in the slice, the mouse adds its points where it passes,
/// and letting go of Shift commits it as one undo step. It takes these events before any widget.
/// The view may be destroyed before this.
class ContourDrawing final : public SliceTool {
 public:
  ContourDrawing(CTarveluneDoc& doc, CTarveluneView& view);
  ~ContourDrawing() override;
  ContourDrawing(const ContourDrawing&) = delete;
  ContourDrawing& operator=(const ContourDrawing&) = delete;

  bool isDrawing() const { return m_drawing; }

 private:
  struct Observation {
    vtkWeakPointer<vtkObject> subject;
    unsigned long tag;
  };

  bool onKey(bool pressed);
  bool onMouseMove();
  /// Over a design volume, the menu that takes its outline in the slice as a contour to edit.
  bool onRightPress();
  bool isShiftKey() const;

  CTarveluneDoc& m_doc;
  CTarveluneView& m_view;
  vtkWeakPointer<vtkObject> m_interactor;
  std::vector<Observation> m_observations;
  bool m_drawing = false;
};
