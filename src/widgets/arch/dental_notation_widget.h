#pragma once

#include <vtk3DWidget.h>
#include <vtkNew.h>

#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "kernel/base/vertex.h"
#include "widgets/handles/disk_handle.h"
#include "widgets/view_attachment.h"

class CParametricGeometry;
class oxaSplineWidgetOcclusion;
class vtkActor;
class vtkProperty;
class vtkRenderer;

/// A tooth position in the FDI scheme.
struct ToothPosition {
  int quadrant = 0;
  int position = 0;
  int number() const { return 10 * quadrant + position; }
  bool operator==(const ToothPosition&) const = default;
};

/// What the tooth buttons ask of the case.
class IDentalNotationHost {
 public:
  /// 0 upper, 1 lower; the table of default positions follows it.
  virtual int currentJaw() const = 0;
  virtual bool hasImplantAt(ToothPosition tooth) const = 0;
  virtual bool isFixationPinAt(ToothPosition tooth) const = 0;
  /// Regular implants and fixation pins of the active version.
  virtual std::pair<int, int> countImplants() const = 0;
  virtual bool hasActiveImplant() const = 0;
  /// 1 for FDI numbers, 2 for universal ones.
  virtual int notationScheme() const = 0;
  virtual bool hasWaxupToothAt(ToothPosition tooth) const = 0;
  /// A click has chosen a free position of a case that has implants: an implant is to be inserted
  /// there, at the point on the arch.
  virtual void insertImplantAt(ToothPosition tooth, const Point3d& point) = 0;
  /// In wax-up mode: a wax-up tooth at the position, placed from its ring's centre `point`. The
  /// host closes the chart.
  virtual void insertWaxupToothAt(ToothPosition tooth, const Point3d& point) = 0;
  /// More positions are chosen than there are implants: the help says how to insert them.
  virtual void showInsertHelp() = 0;

 protected:
  ~IDentalNotationHost() = default;
};

/// The tooth positions of one jaw as rings along its occlusion spline in the axial view: fourteen
/// of the sixteen, the third molars being laid out but never shown. A ring's colour says whether
/// its position holds an implant, a fixation pin or nothing; a click chooses it for a new implant
/// or, in wax-up mode, puts a wax-up tooth there.
class oxaDentalNotationWidget : public vtk3DWidget, public ViewAttachment {
 public:
  static oxaDentalNotationWidget* New();
  vtkTypeMacro(oxaDentalNotationWidget, vtk3DWidget);

  enum class ButtonState { Free, FreeHover, Taken, TakenHover, Frozen, FixationPin };

  void SetEnabled(int enabling) override { SetEnabled(enabling, true); }
  void SetEnabled(int enabling, bool render);
  void PlaceWidget(double[6]) override {}
  void setView(IWidgetView* view);
  void setHost(IDentalNotationHost* host) { m_host = host; }
  /// The jaw's 3-D occlusion spline. Returns false.
  bool setArchWidget(oxaSplineWidgetOcclusion* arch);
  void setViewRenderer(vtkRenderer* renderer) { m_viewRenderer = renderer; }

  /// Turns the upper jaw's quadrants into the lower jaw's or back; returns how many buttons
  /// changed.
  int applyJaw();
  /// At their arc fractions along the arch, 0.1 mm in front of it. False without an arch.
  bool placeButtonsAlongArch();
  /// Taken where the case has an implant (in wax-up mode: a wax-up tooth), else free. Returns the
  /// number taken.
  int updateTeeth();
  void setFrozen(bool frozen);
  bool isFrozen() const { return m_frozen; }
  /// Chosen, not hovered.
  int countTaken() const;
  /// Of the positions without an implant, third molars included; none when all have one.
  std::optional<ToothPosition> nearestTooth(const Point3d& point) const;
  /// Chosen positions that still have no implant, in the order of the buttons, with their points
  /// on the arch.
  std::vector<std::pair<ToothPosition, Point3d>> markedTeeth() const;

  /// The arc fraction and the ring's outer diameter of a slot, 1 to 16, of the given jaw.
  static std::pair<double, double> defaultToothPositionOf(ToothPosition tooth);
  /// The tooth's arc fraction on `arch` from its start. The table counts from the patient's right
  /// end, the end with the smaller x, whichever end the arch was drawn from.
  static double archFractionOf(ToothPosition tooth, const CParametricGeometry& arch);
  std::pair<double, double> defaultToothPosition(int slot) const;

  int jaw = 0;
  /// 0 chooses implant positions, 1 inserts wax-up teeth; disabling returns to 0.
  int insertMode = 0;
  static constexpr double surfaceOffset = 0.1;

  // For the tests and the document.
  int buttonCount() const { return static_cast<int>(m_buttons.size()); }
  ToothPosition toothOf(int button) const { return m_buttons[button]->tooth; }
  ButtonState stateOf(int button) const;
  Point3d centreOf(int button) const { return m_buttons[button]->disk.getCenter(); }
  double outerRadiusOf(int button) const { return m_buttons[button]->disk.getOuterRadius(); }
  double innerRadiusOf(int button) const { return m_buttons[button]->disk.getInnerRadius(); }
  vtkActor* actorOf(int button) const { return m_buttons[button]->disk.actor(); }
  /// The button under the current event's position, or -1.
  int buttonAtCursor() const;
  /// A ring under the mouse takes the press from the slice lines.
  bool claimsMouse() override { return Enabled && !m_frozen && buttonAtCursor() >= 0; }
  /// The text that a hover over the button shows.
  QString tooltipFor(int button) const;
  /// A click on the button, as the left press gives it.
  void chooseTooth(int button, bool choose);

 protected:
  oxaDentalNotationWidget();
  ~oxaDentalNotationWidget() override;

 private:
  struct Button {
    DiskHandle disk{true};
    ToothPosition tooth;
  };

  static void onEvent(vtkObject*, unsigned long event, void* clientData, void*);
  void onMouseMove();
  void onLeftButtonDown();
  bool widgetOfViewTakesEvent() const;
  bool setHover(int button, bool entering);
  int clearHover();
  bool showToothTooltip(const QString& text);
  void insertAtButton(int button);
  void setState(int button, ButtonState state);
  bool isOccupied(int button) const;
  bool isShown(int button) const { return button > 0 && button + 1 < buttonCount(); }
  void buildButtons();
  Vec3d viewPlaneNormal() const;

  std::vector<std::unique_ptr<Button>> m_buttons;
  vtkNew<vtkProperty> m_properties[6];
  oxaSplineWidgetOcclusion* m_arch = nullptr;
  vtkRenderer* m_viewRenderer = nullptr;
  IDentalNotationHost* m_host = nullptr;
  bool m_frozen = false;
  QString m_tooltipText;
};
