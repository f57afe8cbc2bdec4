#pragma once

#include <vtkLineSource.h>
#include <vtkNew.h>
#include <vtkSphereSource.h>
#include <vtkTrivialProducer.h>
#include <vtkWeakPointer.h>

#include <array>
#include <memory>
#include <string>

#include "support/commands/gui_command.h"
#include "widgets/objects/box_companion.h"
#include "widgets/sleeve/abutment_geometry.h"

class DiskHandle;
class IWidgetHost;
class MeshPicker;
class SliceContour;
class oxaBoxWidget;
class oxaCylinderSource;
class oxaImplant;
class oxaSleeveSource;
class vtkActor;
class vtkAlgorithmOutput;
class vtkAppendPolyData;
class vtkRenderer;
class vtkTransform;

/// What an implant's box widget adds in one view: the abutment's two segments, the guide sleeve and
/// the safety cylinder, built on the implant from its sizes at every refresh. The 3-D view shows
/// the segments and the sleeve; a slice view shows their cut and that of the safety cylinder.
///
/// The bodies are built in the implant's own coordinates, where its shoulder is the origin and its
/// axis +z, and are placed by the pose of the box, so that a drag carries them along uncut.
///
/// While the implant is open for editing, the coronal and sagittal views show grips: spheres for
/// the lengths of both segments, the sleeve's length and inner radius, the safety cylinder's
/// thickness and the implant's length and diameter, and a disk that tilts the abutment; the sleeve
/// itself is dragged along the axis to change its distance. A drag on one leaves the implant alone:
/// it sends a command for each whole step of the mouse's way, and the implant's new sizes show at
/// the next refresh. The implant's own contour goes before its length and diameter grips and the
/// sleeve, so that a press on it moves the implant. The widget invokes `LeftButtonPressEvent`,
/// `MouseMoveEvent` and `LeftButtonReleaseEvent` as the box widget does; a command or an observer
/// may remove it.
class oxaAbutmentWidget final : public BoxCompanion {
 public:
  vtkTypeMacro(oxaAbutmentWidget, BoxCompanion);

  /// Gives it to the box, which keeps it. The implant must outlive the box's widget.
  static oxaAbutmentWidget& attach(oxaBoxWidget& box, oxaImplant& implant, IWidgetHost& host);

  void refresh(const BoxState& state) override;
  void detachFromRenderer() override;

  bool hasSliceContour() const override;
  std::optional<SurfaceHit> pickBodies(const LineSegment& sight) override;
  LineSegment getAbutmentAxis() const override;
  double getOuterRadius() const override;
  QString toothNumber() const override;
  QString labelText() const override;

  Claim claimMouse(const SliceSpace& space, const std::optional<Point3d>& onContour) override;
  bool hoverGrip(bool on) override;
  bool OnLeftButtonDown() override;
  void OnMouseMove() override;
  void OnLeftButtonUp() override;
  bool isInteracting() const override { return m_dragged != Grip::None; }
  void cancelDrag() override;

  /// The spheres come first, in the order of their handles.
  enum class Grip {
    Length1,
    Length2,
    SleeveLength,
    SleeveRadius,
    Safety,
    ImplantLength,
    ImplantDiameter,
    Disk,
    Sleeve,
    /// Only shows what it is: the line in the axial view about which the abutment tilts.
    TiltAxis,
    None
  };
  static constexpr int kSpheres = static_cast<int>(Grip::Disk);
  /// Where the grip is shown, on the slice; none while it is hidden.
  std::optional<Point3d> gripPosition(Grip grip) const;

  /// In the implant's own coordinates; null when that body is not shown.
  vtkPolyData* shownSleeve() const;
  vtkPolyData* shownSafetyCylinder() const;
  vtkPolyData* shownImplantAxis() const;
  vtkPolyData* shownAbutmentAxis() const;
  /// The cuts of the segments and sleeve, and that of the safety cylinder; null while not shown.
  vtkPolyData* abutmentContour() const;
  vtkPolyData* safetyContour() const;

 private:
  oxaAbutmentWidget(oxaBoxWidget& box, oxaImplant& implant, IWidgetHost& host);
  ~oxaAbutmentWidget() override;

  struct Shown {
    bool segments = false;
    bool sleeve = false;
    bool safety = false;
    bool implantAxis = false;
    bool abutmentAxis = false;
  };

  struct Colors {
    std::array<double, 3> sleeve;
    std::array<double, 3> contour;
  };
  Colors sleeveColors(const BoxState& state) const;
  static bool hasBodies(const Shown& shown) {
    return shown.segments || shown.sleeve || shown.implantAxis || shown.abutmentAxis;
  }
  std::array<vtkActor*, 5> bodyActors() const;
  /// The model of the implant's sleeve where there is one, else the tube; in its own coordinates.
  vtkAlgorithmOutput* sleevePort();
  void readSleeveModel();
  Shown wanted(const BoxState& state) const;
  void buildBodies(const Shown& shown, bool faltrum);
  void refreshVolumeView(const BoxState& state, const Shown& shown);
  void refreshSliceView(const BoxState& state, const Shown& shown);
  vtkRenderer* renderer() const;

  // abutment_grips.cpp
  void placeGrips(const SliceSpace& space, const BoxState& state, const Shown& shown);
  void hideGrips();
  /// The way along which a drag of the grip makes its size grow, in the volume.
  Vec3d growthDirection(Grip grip, const SliceSpace& space) const;
  void runSteps(Grip grip, double way);
  /// The sleeve of a kit with a few allowed distances goes from one to the next.
  void stepSleeveDistance(double way);
  void stepImplantLength(const SliceSpace& space);
  void stepImplantDiameter(double way);
  void runCommand(oxaGuiCommand command, int state);
  bool isOverSleeve(const SliceSpace& space);
  void placeTiltAxis(const SliceSpace& space, const BoxState& state, const Shown& shown);
  bool isOverTiltAxis(const SliceSpace& space) const;
  bool showHint(const QString& text, std::optional<double> value);
  double gripValue(Grip grip) const;

  vtkWeakPointer<oxaBoxWidget> m_box;
  oxaImplant* m_implant;
  IWidgetHost& m_host;
  AbutmentSizes m_sizes;
  ON_Xform m_pose = ON_Xform::Identity();
  Shown m_shown;

  vtkNew<oxaCylinderSource> m_segment1;
  vtkNew<oxaCylinderSource> m_segment2;
  vtkNew<oxaSleeveSource> m_sleeve;
  vtkNew<oxaCylinderSource> m_safety;
  vtkNew<oxaCylinderSource> m_implantAxis;
  vtkNew<oxaCylinderSource> m_abutmentAxis;
  /// What the sleeve's model was last read for, and the model.
  std::string m_sleeveModelKey;
  vtkNew<vtkPolyData> m_sleeveModel;
  bool m_hasSleeveModel = false;
  vtkNew<vtkTrivialProducer> m_sleeveModelSource;
  /// The segments, the sleeve and the axes, as far as they are shown, in one mesh.
  vtkNew<vtkAppendPolyData> m_abutmentBodies;
  vtkNew<vtkTransform> m_placement;
  vtkNew<vtkActor> m_segmentActor1;
  vtkNew<vtkActor> m_segmentActor2;
  vtkNew<vtkActor> m_sleeveActor;
  vtkNew<vtkActor> m_implantAxisActor;
  vtkNew<vtkActor> m_abutmentAxisActor;
  std::unique_ptr<SliceContour> m_abutmentContour;
  std::unique_ptr<SliceContour> m_safetyContour;
  std::unique_ptr<MeshPicker> m_picker;
  std::unique_ptr<MeshPicker> m_sleevePicker;

  std::array<vtkNew<vtkSphereSource>, kSpheres> m_handleSources;
  std::array<vtkNew<vtkActor>, kSpheres> m_handles;
  std::unique_ptr<DiskHandle> m_disk;
  vtkNew<vtkLineSource> m_tiltAxis;
  vtkNew<vtkActor> m_tiltAxisActor;
  Grip m_claimed = Grip::None;
  /// The sleeve or the tilt's axis while the mouse is over it.
  Grip m_lit = Grip::None;
  bool m_gripsShown = false;
  Grip m_dragged = Grip::None;
  std::array<int, 2> m_lastPosition{};
  /// The part of the way that has not made a whole step yet.
  double m_pending = 0;
  bool m_stepped = false;
  QString m_hint;
};
