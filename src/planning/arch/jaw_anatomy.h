#pragma once

#include <vtkSmartPointer.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kernel/base/box.h"
#include "kernel/nurbs/projection/arch_frame.h"
#include "planning/views/view_subjects.h"
#include "widgets/arch/dental_notation_widget.h"
#include "widgets/arch/occlusion_spline_widget.h"

struct ArchDirections;
class CParametricGeometry;
struct ON_3dPoint;
class CTarveluneDoc;
struct Command;
enum class Ending;
class oxaDWaxup;
class oxaImplicitPlaneWidget;
class vtkPlane;

/// The bite plane and the occlusion spline of each jaw. Each jaw has a plane in the 3-D view and
/// two splines, one shown in the 3-D view and one edited in the axial view, which it keeps equal.
/// The spline is the arch that the panorama follows; both are stored in the case's attributes.
///
/// An operation given a jaw takes jaw 0's widgets for 0 and jaw 1's for any other value, as the
/// widgets do for the current jaw while none is chosen.
class JawAnatomy final : public IViewedArch,
                         private IOcclusionSplineHost,
                         private IDentalNotationHost {
 public:
  explicit JawAnatomy(CTarveluneDoc& doc);
  ~JawAnatomy();

  oxaImplicitPlaneWidget* getBitePlaneWidget(int jaw) const;
  oxaSplineWidgetOcclusion* getOcclusionSplineWidget(int jaw) const;
  oxaSplineWidgetOcclusion* getAxialOcclusionSplineWidget(int jaw) const;
  oxaImplicitPlaneWidget* getBitePlaneWidget() const { return getBitePlaneWidget(currentJaw()); }
  oxaSplineWidgetOcclusion* getOcclusionSplineWidget() const {
    return getOcclusionSplineWidget(currentJaw());
  }
  oxaSplineWidgetOcclusion* getAxialOcclusionSplineWidget() const {
    return getAxialOcclusionSplineWidget(currentJaw());
  }
  /// The current jaw's tooth buttons, or null.
  oxaDentalNotationWidget* getDentalNotationWidget() const;
  /// What a click on a tooth button does that asks for an implant there; the planner sets it.
  std::function<void(ToothPosition, const Point3d&)> insertImplantAtTooth = [](ToothPosition,
                                                                               const Point3d&) {};

  /// Makes the jaw's bite plane and 3-D spline where they are missing, from the case's attributes
  /// or a default arch in the case's box. True only when the plane was made by this call.
  bool createOcclusionSplineWidgets(int jaw, bool enable);
  /// The axial spline, a copy of the 3-D one. False when it neither exists nor can be made.
  bool createAxialOcclusionSplineWidget(int jaw, bool enable);
  /// Makes the current jaw's plane and splines where they are missing, then the tooth buttons of
  /// `jaw` (0 or 1). True only when the buttons were made by this call.
  bool showJawWidgets(int jaw, bool enable);
  /// Whether the active version has a fixation pin of the pin maker's line at the position.
  bool isFixationPinAt(ToothPosition tooth) const override;
  /// Copies the axial spline into the 3-D one (`fromAxial`) or back. Whether anything changed.
  bool syncOcclusionSplineWidgets(bool fromAxial, int jaw);
  /// Takes the bite plane, and the splines in it, through the slices' crossing.
  bool alignBitePlaneToSliceCrossing(bool render);
  /// Projects the splines onto a bite plane that has moved.
  bool updateJawWidgetsToBitePlane(bool render);
  /// From the widget, or else from the jaw's attributes. False when neither has a plane.
  bool getBitePlane(vtkPlane* plane, int jaw) const;

  /// The current jaw's spline as a kernel curve, or null. It stands on a copy of the spline, so it
  /// stays valid for as long as it is held and does not follow later edits.
  std::shared_ptr<const CParametricGeometry> getBiteSplineCurve(bool composite) const;
  /// Of the plane through the curve's start, middle and end.
  std::optional<Vec3d> getBiteSplineNormal() const;
  /// The arch's directions near a point from the current jaw's bite curve; none without one.
  std::optional<ArchDirections> archDirectionsAt(const ON_3dPoint& point) const;
  /// The arch's frame there; none without a bite curve.
  std::optional<ArchFrame> archFrameAt(const ON_3dPoint& point) const;

  /// Puts the jaw's stored handles and tension on the spline. False when none is stored.
  bool restoreBiteSpline(oxaSplineWidgetOcclusion* spline, int jaw);
  /// The stored origin, and the normal of the spline's handles.
  bool restoreBitePlane(oxaImplicitPlaneWidget* plane, oxaSplineWidgetOcclusion* spline, int jaw);
  /// Puts the jaw's stored arch and plane on those of its widgets that exist, as when they are
  /// made: after the attributes changed beneath them, the next save would write the widgets' own.
  void restoreArch(int jaw);
  /// Writes each jaw's spline and plane, for the jaws that have them, and whether its arch was
  /// placed.
  void storeBiteSplines();

  /// Whether the jaw's arch lies where the user put it: moved by the user or a partner (the move's
  /// step of undo), or read so from the case. Until then it is a guess from the case's box, which
  /// may lie anywhere in the jaw.
  bool isArchPlaced(int jaw) const { return m_archPlaced[jaw == 0 ? 0 : 1]; }
  void setArchPlaced(int jaw, bool placed) { m_archPlaced[jaw == 0 ? 0 : 1] = placed; }

  /// "LowerJaw " or "UpperJaw " and a spline's text: a partner's spline, or one that undo or redo
  /// brings back. It goes to the splines of the jaw that it names, whichever jaw is current, and
  /// is sent to no partner. Text without "Jaw" changes nothing. It does not place the arch: a
  /// partner is sent the program's own guesses too. Whether the text was applied.
  bool applyRemoteBiteSpline(const std::string& text);
  /// The name of the jaw that the text of `applyRemoteBiteSpline` begins with.
  static std::string jawPrefix(int jaw) { return jaw == 1 ? "LowerJaw " : "UpperJaw "; }

  // IViewedArch
  vtkParametricSpline* occlusionSpline() const override;
  std::optional<std::array<Point3d, 3>> splineHandles() const override;
  bool isArchPlaced() const override { return isArchPlaced(currentJaw()); }
  std::optional<BitePlane> bitePlane() const override;
  void setBitePlaneNormal(const Vec3d& normal) override;
  void alignBitePlaneToSliceCrossing() override { alignBitePlaneToSliceCrossing(false); }
  bool isNotationEnabled() const override;
  bool isChoosingPositions() const override;

  /// The current version's digital wax-up, made when it has none.
  oxaDWaxup& getDigitalWaxup();
  /// The current version's, or null.
  oxaDWaxup* findDigitalWaxup() const;
  /// Shows or hides every tooth of the current version's wax-up that has a surface.
  void setDigitalWaxupShown(bool shown);
  /// Whether wax-up teeth are being placed: the wax-up's step is the step command and the current
  /// jaw's tooth chart is on, inserting teeth.
  bool isEditingActiveObject() const;
  /// Closes the wax-up's tooth chart and ends the moving of its teeth.
  void closeWaxupChart();
  /// Takes the box widgets off the wax-up's teeth.
  void endWaxupEditing();

 private:
  struct JawWidgets;

  JawWidgets& widgetsOf(int jaw) const;
  void setUpBitePlane(oxaImplicitPlaneWidget& plane);
  void setUpBiteSpline(oxaSplineWidgetOcclusion& spline, int jaw);
  int currentJaw() const override;
  void addCommands();
  // waxup_commands.cpp
  void addWaxupCommands();
  Ending runDigitalWaxup(Command& command);
  void addStepHooks();
  void addDisplayEffects();
  void addLoadStage();
  void readArchPlaced();
  void removeWidgets();
  void afterJawChange();
  void showBitePlanes(bool on);
  void showDentalSpline(bool on);
  void showAxialSpline(bool on);
  void showDentalNotation(bool on);
  void renderPanorama();
  /// The arch or the bite plane has moved: what lies along them follows.
  void archMoved();
  Box3d originBounds() const;
  static void copySpline(oxaSplineWidgetOcclusion& from, oxaSplineWidgetOcclusion& to);

  // IOcclusionSplineHost
  std::optional<Point3d> caseCentre() const override;
  void splineChanged(const oxaSplineWidgetOcclusion& spline, bool throttled) override;
  void finishMove(oxaSplineWidgetOcclusion& spline, bool render) override;
  void moveReleased(oxaSplineWidgetOcclusion& spline, const std::string& before,
                    const std::string& after) override;

  // IDentalNotationHost
  bool hasImplantAt(ToothPosition tooth) const override;
  std::pair<int, int> countImplants() const override;
  bool hasActiveImplant() const override;
  int notationScheme() const override;
  bool hasWaxupToothAt(ToothPosition tooth) const override;
  void insertImplantAt(ToothPosition tooth, const Point3d& point) override;
  void insertWaxupToothAt(ToothPosition tooth, const Point3d& point) override;
  void showInsertHelp() override;

  CTarveluneDoc& m_doc;
  std::unique_ptr<JawWidgets> m_jaws[2];
  /// While a text is applied, the splines' changes are not sent back.
  bool m_applyingText = false;
  bool m_archPlaced[2] = {false, false};
};
