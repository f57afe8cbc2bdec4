#pragma once

#include <vtkSmartPointer.h>

#include <map>
#include <memory>
#include <vector>

#include "kernel/archive/uuid.h"

class CTarveluneDoc;
class oxaPolyData;
class vtkBoxWidget;

/// Boxes in the 3-D view that move a surface freely, one a surface. A drag shows the surface where
/// it goes, and its release moves the surface there as one undo step.
class FreeMoveBoxes {
 public:
  explicit FreeMoveBoxes(CTarveluneDoc& doc);
  ~FreeMoveBoxes();

  /// Makes the surface's box and switches it on; then off and on in turn. True while it is on.
  bool toggle(oxaPolyData& object);
  /// Null before the first toggle.
  vtkBoxWidget* boxOf(const oxaPolyData& object) const;

  /// What a box keeps between the events of a drag.
  struct Drag;

 private:
  vtkSmartPointer<vtkBoxWidget> makeBox(oxaPolyData& object);

  CTarveluneDoc& m_doc;
  std::map<ON_UUID, vtkSmartPointer<vtkBoxWidget>> m_boxes;
  std::vector<std::unique_ptr<Drag>> m_drags;
};
