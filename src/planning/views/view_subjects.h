#pragma once

#include <array>
#include <optional>

#include "kernel/base/transformation.h"

class vtkParametricSpline;

// What the views follow. The owners enter themselves in `SliceViews::subjects`; the bodies here
// stand for a case that has no such thing.

/// The current jaw's occlusion spline, bite plane and tooth buttons.
class IViewedArch {
 public:
  struct BitePlane {
    Point3d origin;
    Vec3d normal;
    bool enabled = false;
  };

  virtual ~IViewedArch() = default;

  /// The spline of the 3-D view. The sagittal view keeps it, and so follows its edits.
  virtual vtkParametricSpline* occlusionSpline() const { return nullptr; }
  virtual std::optional<std::array<Point3d, 3>> splineHandles() const { return {}; }
  virtual std::optional<BitePlane> bitePlane() const { return {}; }
  virtual void setBitePlaneNormal(const Vec3d&) {}
  /// Takes an enabled bite plane, and what lies in it, through the slices' crossing.
  virtual void alignBitePlaneToSliceCrossing() {}

  virtual bool isNotationEnabled() const { return false; }
  /// Whether the tooth buttons are in the state in which positions are chosen.
  virtual bool isChoosingPositions() const { return false; }
};

/// The object that the user works on.
class IViewedSelection {
 public:
  struct Pose {
    /// The centre and the axes of its box.
    C3DCooSys box;
    /// True for implants and plain meshes, whose own z axis is the one to look along.
    bool hasMainAxis = false;
  };

  virtual ~IViewedSelection() = default;

  virtual std::optional<Pose> activeObjectPose() const { return {}; }
  virtual std::optional<Point3d> activeImplantCentre() const { return {}; }
  virtual bool hasImplants() const { return false; }
};
