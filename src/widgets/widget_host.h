#pragma once

#include <QString>
#include <vector>

#include "support/settings/edition.h"

class ICommandSink;
class IWidgetView;
class UserPrompts;
class oxaBoxWidget;
class oxaImplant;
class oxaPolyData;

/// What an object is to the widgets. Kinds that belong to a jaw count for the current jaw only.
enum class ObjectRole {
  Other,
  Implant,
  Model,
  Waxup,
  Template,
  Stent,
  Brick,
  Reference,
  CheckSurface,
  VCSurface,
  UserMesh,
  NoteMarker,
  DesignVolume,
  Abutment,
};

/// The switches that the widgets of objects obey.
struct WidgetOptions {
  Edition edition{};
  int processType = 1;
  /// 1 for FDI numbers, 2 for universal ones.
  int dentalNotationScheme = 1;
  /// Whether the current jaw's tooth buttons are enabled in the axial view.
  bool toothNotationEnabled = false;
  int sliceLineWidth = 2;

  bool showImplants = true;
  bool showImplantLabels = true;
  bool showImplantAxis = true;
  bool showAbutments = false;
  bool showAbutmentAddOns = true;
  bool showSleeves = true;
  bool showSafetyCylinders = true;
  bool showRefMarkers = false;

  /// Whether the active implant gets rings and handles.
  bool implantEditing = false;
  bool moveAlongMainAxis = false;
  bool rotateAroundAbuAxis = false;
  /// Whether the other views follow each step of a drag, and not only its end.
  bool performanceMouseUpdate = false;

  // From the shell's settings.
  bool windowCenterRotation = false;    ///< "WindowCenterRotation"
  bool useDefaultMouseCursors = false;  ///< "useDefaultMouseCursorSymbols"
};

/// What the widgets of objects ask of the case. The queries come before every render of a view, so
/// they must be quick and change nothing. No widget calls its host while it is being removed.
class IWidgetHost {
 public:
  virtual WidgetOptions widgetOptions() const = 0;
  virtual ObjectRole roleOf(const oxaPolyData& object) const = 0;
  /// Empty for an object of no named kind.
  virtual QString getObjectKindName(const oxaPolyData& object, bool capitalised) const = 0;
  virtual int getFixationPinNumber(const oxaImplant& implant) const = 0;

  /// The one that was chosen, or else the one used last. For an implant, its body.
  virtual oxaPolyData* getActiveObject() const = 0;
  /// Null unless one was chosen. Only this one can be dragged; a click on another chooses that.
  virtual oxaPolyData* getExplicitlyActiveObject() const = 0;
  /// Whether the open step lets the user choose the object: in that view, or with null in any.
  virtual bool isObjectSelectable(const oxaPolyData& object, const IWidgetView* view) const = 0;
  /// Never for a locked object, nor for any but the active one.
  virtual bool canMoveObject(const oxaPolyData& object) const = 0;
  /// Those whose contours go along in a drag: a glued wax-up or model, an implant's catalogue
  /// abutment and add-on.
  virtual std::vector<oxaPolyData*> objectsMovingWith(const oxaPolyData& object) const = 0;

  // Each of the following may remove the widget that calls it.

  /// A click in a slice view has hit this widget's contour and no other.
  virtual void activateByClick(oxaBoxWidget& widget) = 0;
  /// The mouse has moved, resized or scaled the object: the case is modified, and all views are to
  /// be rendered.
  virtual void objectEdited(oxaPolyData& object) = 0;
  /// The mouse has pressed on the active object, which its own lock or its version's keeps still:
  /// tell the user why, and how to unlock it.
  virtual void explainLock(const oxaPolyData& object) = 0;
  virtual ICommandSink& commands() = 0;
  virtual UserPrompts& prompts() = 0;

 protected:
  ~IWidgetHost() = default;
};
