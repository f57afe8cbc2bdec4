#pragma once

#include <array>
#include <optional>

#include "kernel/base/transformation.h"
#include "widgets/view_type.h"

class oxaPolyData;
class vtkParametricSpline;
struct BoneDisplay;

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
  /// Whether the spline lies where the user put it, not where it was first guessed.
  virtual bool isArchPlaced() const { return false; }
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
  /// The object's widgets in a view of that type follow its display. Returns how many changed.
  virtual int enableObjectWidgetsInView(oxaPolyData*, ViewType) { return 0; }
  /// Shows or hides the object, with `active` as the one in hand. Returns how many widgets changed.
  virtual int setObjectActiveState(oxaPolyData*, bool /*shown*/, bool /*render*/, bool /*active*/) {
    return 0;
  }
};

/// The CT in the 3-D view.
class IViewedVolume {
 public:
  virtual ~IViewedVolume() = default;

  /// Puts the case's CT into the 3-D view, as a volume or a surface as the case says.
  virtual void setUpVolumeView() {}
  /// What the views' overlays say of it; the idle body knows nothing of it.
  virtual BoneDisplay boneDisplay() const;
};
