#pragma once

#include <optional>

#include "kernel/base/vertex.h"
#include "widgets/view_type.h"

/// What a drag of a slice line's arcs does.
enum class RotationMode { RotateOcclusionPlane, RotateSliceViews, NoRotation };

struct SliceLineState {
  bool alongSpline = false;
  bool labelled = false;
  RotationMode rotationMode = RotationMode::NoRotation;
  /// A point on the tongue's side of the whole arch.
  std::optional<Point3d> archInside;
};

/// Does what a drag of a slice line asks for. `owner` shows the line and `slice` is the view whose
/// plane it marks. Points are the volume's; angles are radians about the owner's plane normal.
class ISliceLineHost {
 public:
  virtual SliceLineState sliceLineState() const = 0;

  virtual void beginDrag(ViewType slice, const Point3d& cursor) = 0;
  // A step that is too small to change anything gives false, and is then part of the next one.
  virtual bool pushSlice(ViewType owner, ViewType slice, const Point3d& last,
                         const Point3d& cursor) = 0;
  virtual bool turnOtherSlices(ViewType owner, double angle) = 0;
  virtual bool rotateByHandle(ViewType owner, double angle, bool finely) = 0;
  /// The button is held and the mouse stands still.
  virtual void dragRested() = 0;
  virtual void endDrag() = 0;

 protected:
  ~ISliceLineHost() = default;
};
