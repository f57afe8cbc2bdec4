#pragma once

#include <optional>

#include "guide/design/design_points.h"
#include "kernel/base/vertex.h"

class ON_Object;
class oxaStent;
class vtkActor;
class vtkRenderer;

/// A point of the case under the mouse: the object it lies on (null for none) and where, in the
/// case's coordinates.
struct DesignHit {
  const ON_Object* object = nullptr;
  Point3d point;
  Vec3d normal;
};

/// What the 3-D view's display of the template design, and its widget, ask of the case.
class IStentViewHost {
 public:
  /// The design of the current version; null without one. Never makes one.
  virtual oxaStent* findStent() const = 0;
  /// Whether the design's elements are shown: while the design step is open and no template is
  /// being computed.
  virtual bool showsDesign() const = 0;
  /// The model scan's actor in the 3-D view; null without one.
  virtual vtkActor* modelActor() const = 0;
  /// The model scan under the display point, while it is shown.
  virtual std::optional<DesignHit> pickModel(vtkRenderer* renderer, int x, int y) const = 0;
  /// A pick for the element being designed, on the model, on an element or on nothing; the case
  /// turns it into the design's change on its undo stack. `onCurrentArch` puts an arch's point
  /// into its nearest segment. True when it placed a clamp or was refused with a message.
  virtual bool placePick(const DesignHit& hit, bool onCurrentArch) = 0;
  /// The undo step of a dragged point, which moves it from `from` to `to` when it is pushed.
  virtual void moveMeshMarker(const DesignPoint& from, const DesignPoint& to, int kind) = 0;
  /// Another element or point became current: the middle toolbars show its values.
  virtual void elementChosen() = 0;
  virtual bool isKeyHeld(int key) const = 0;

 protected:
  ~IStentViewHost() = default;
};
