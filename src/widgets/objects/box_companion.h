#pragma once

#include <vtkObject.h>

#include <QString>
#include <array>
#include <optional>

#include "kernel/archive/xform.h"
#include "widgets/objects/mesh_picker.h"
#include "widgets/widget_host.h"

class SliceSpace;

/// What a box widget has read from the case for one picture.
struct BoxState {
  WidgetOptions options;
  ObjectRole role = ObjectRole::Other;
  ON_Xform pose = ON_Xform::Identity();
  std::array<double, 3> color{};
  bool shown = false;
  /// The pose is that of a drag: contours are carried along and not cut anew.
  bool dragged = false;
  bool highlighted = false;
  /// Whether the slice cuts the object's own mesh.
  bool cut = false;

  bool active = false;
  bool locked = false;
  bool selectable = false;
  /// The widget is enabled, and the case lets the mouse change the object.
  bool movable = false;
  /// Movable and open for editing, so that it gets rings and handles.
  bool editable = false;
};

/// What an implant adds to its box widget: further bodies, and handles for their sizes. The box
/// widget refreshes it and passes the mouse on to it.
class BoxCompanion : public vtkObject {
 public:
  vtkAbstractTypeMacro(BoxCompanion, vtkObject);

  /// What the mouse is over: a body that only shows, or something to drag.
  enum class Claim { None, Body, Grip };

  virtual void refresh(const BoxState& state) = 0;
  /// For good: the object may be half destroyed already.
  virtual void detachFromRenderer() = 0;

  virtual bool hasSliceContour() const = 0;
  virtual std::optional<SurfaceHit> pickBodies(const LineSegment& sight) = 0;
  /// One millimetre of the abutment's axis from its base: the catalogue abutment's where the
  /// catalogue gives it, else that of the second segment.
  virtual LineSegment getAbutmentAxis() const = 0;
  /// Of the implant or its sleeve, whichever is wider.
  virtual double getOuterRadius() const = 0;
  /// In the case's notation; empty for an unknown notation.
  virtual QString toothNumber() const = 0;
  virtual QString labelText() const = 0;

  /// `onContour` is the point of the object's own contour that the mouse is near, if any.
  virtual Claim claimMouse(const SliceSpace& space, const std::optional<Point3d>& onContour) = 0;
  /// Highlights and explains what was claimed last while the mouse is over it, or nothing. True if
  /// the picture changed.
  virtual bool hoverGrip(bool on) = 0;
  /// Takes hold of that grip. False if it cannot be dragged.
  virtual bool OnLeftButtonDown() = 0;
  virtual void OnMouseMove() = 0;
  virtual void OnLeftButtonUp() = 0;
  virtual bool isInteracting() const = 0;
  /// Lets go without an event.
  virtual void cancelDrag() = 0;
};
