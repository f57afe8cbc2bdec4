#pragma once

#include "widgets/slice_lines/slice_line_host.h"

class CTarveluneDoc;
class CTarveluneView;

/// Moves and turns the slices as the user drags their lines.
class SliceLineDrag final : public ISliceLineHost {
 public:
  explicit SliceLineDrag(CTarveluneDoc& doc) : m_doc(doc) {}

  SliceLineState sliceLineState() const override;
  void beginDrag(ViewType slice, const Point3d& cursor) override;
  bool pushSlice(ViewType owner, ViewType slice, const Point3d& last,
                 const Point3d& cursor) override;
  bool turnOtherSlices(ViewType owner, double angle) override;
  bool rotateByHandle(ViewType owner, double angle, bool finely) override;
  void dragRested() override;
  void endDrag() override;

 private:
  bool pushCrossSection(CTarveluneView& sagittal, const Point3d& target);

  CTarveluneDoc& m_doc;
  /// From the mouse to the plane that it took hold of.
  Vec3d m_grip;
};
