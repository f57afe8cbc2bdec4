#pragma once

#include "kernel/base/vertex.h"
#include "planning/undo/undo_command.h"

class CTarveluneDoc;

/// A turn of the occlusion plane, and of the slices with it, about their crossing.
class oxaUndoSplineOp : public oxaUndoCommandBase {
 public:
  oxaUndoSplineOp(CTarveluneDoc& doc, const Vec3d& axis, double radians);

  void redo() override;
  void undo() override;

 private:
  CTarveluneDoc& m_doc;
  Vec3d m_axis;
  double m_radians;
};
