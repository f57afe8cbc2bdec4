#pragma once

#include <vtkSmartPointer.h>

#include <QString>
#include <memory>
#include <vector>

#include "planning/hooks.h"
#include "widgets/view_type.h"
#include "widgets/widget_host.h"

class CTarveluneDoc;
class IWidgetView;
class ON_Object;
class oxaAbutmentWidget;
class oxaBoxWidget;
class oxaImplant;
class oxaPolyData;
class oxaVolumeObserver;
class ISelectedNotes;

/// The active object: the surface, implant or note marker that the user last chose, moved or
/// stepped to. Toolbars show it, the slices follow it and commands act on it.
///
/// One object can be chosen explicitly. Without one, the object activated last is active: every
/// surface and implant body carries an activation counter that `oxaPolyData::touch` advances, and
/// the largest wins. An implant is active through its body.
///
/// It also says whether an object may be moved, and finds the box widgets of objects. Everything
/// here runs on the GUI thread.
class Selection {
 public:
  explicit Selection(CTarveluneDoc& doc);
  ~Selection();

  /// Not owned; null stands for a case without notes.
  struct Subjects {
    ISelectedNotes* notes = nullptr;
  } subjects;
  ISelectedNotes& notes() const;

  // Which object is active.

  /// The chosen one, else the later of the surface and the implant activated last; on a tie the
  /// implant's body. Null for an empty case.
  oxaPolyData* getActiveObject() const;
  oxaPolyData* getCurrentObject() const { return getActiveObject(); }
  /// Null unless one was chosen. Only this one can be dragged.
  oxaPolyData* getExplicitlyActiveObject() const { return m_active; }
  /// The chosen one, else the current version's surface or note marker activated last.
  oxaPolyData* getActivePolyData() const;
  /// The implant whose body is chosen, else the current version's implant activated last.
  oxaImplant* getActiveImplant() const;
  /// Of the active object; `Other` without one.
  ObjectRole getActiveObjectRole() const;
  /// What messages call the active object's kind; empty without one.
  QString getActiveObjectKindName(bool capitalised) const;

  // Activation. `centre` has the slices pass through the object, `help` shows the help text of
  // choosing an object.

  /// Chooses the widget's object, unless the case is open for editing and the object may not be
  /// moved now. Choosing the chosen one again does nothing.
  void setActiveWidget(oxaBoxWidget* widget, bool centre, bool help);
  /// Through the object's box widget in the 3-D view. False when it has none.
  bool activateObject(oxaPolyData* object, bool centre, bool help);
  bool activateImplant(oxaImplant* implant, bool centre, bool help);
  /// An implant through its body, a surface itself; a hidden surface is shown, as one undo step.
  bool activateModelObject(ON_Object* object, bool centre, bool help);
  /// Nothing is chosen any more. The object activated last stays active.
  void deactivate();
  /// After every change of the chosen object, with the new one, which may be null.
  Hooks<oxaPolyData*> onActiveObjectChanged;

  // Stepping through the objects of a kind; each activates what it finds.

  /// The implant of the next higher (lower) universal tooth number, round the end of the row; a
  /// partner's fixation pin steps through those pins alone. Null for null.
  oxaImplant* getNextImplant(const oxaImplant* current) const;
  oxaImplant* getPreviousImplant(const oxaImplant* current) const;
  /// False when there is no other implant to step to. Stepping ends the make-parallel mode.
  bool activateNextImplant(const oxaImplant* current, bool centre);
  bool activatePreviousImplant(const oxaImplant* current, bool centre);
  /// Another implant taken in hand ends the make-parallel mode, as its command does.
  void endParallelMode();

  bool activateNextReferenceMarker(const ON_Object* current, bool centre);
  bool activatePreviousReferenceMarker(const ON_Object* current, bool centre);
  /// Prefers the next one that is not locked; if all are, the last one met.
  bool activateNextReferenceObject(const ON_Object* current, bool centre);
  bool activateNextVCSurface(const oxaPolyData* current, bool centre);
  bool activatePreviousVCSurface(const oxaPolyData* current, bool centre);
  bool activateNextVCSurfaceAnalyse(const oxaPolyData* current, bool centre);
  bool activatePreviousVCSurfaceAnalyse(const oxaPolyData* current, bool centre);
  /// Shows every user mesh inactive, then `active`, when given, active.
  bool activateUserDefinedStlObjects(oxaPolyData* active);

  // Showing and hiding.

  /// Writes "is_active" and "is_shown" and switches the box widgets. Showing an object that was
  /// made invisible by an opacity of 0 makes it 80 % opaque. 1 when a widget was switched.
  int setObjectActiveState(oxaPolyData* object, bool shown, bool render, bool active);
  /// Those of the current version whose name contains `name`.
  bool setObjectsActiveStateByName(const QString& name, bool state);
  bool setObjectVisible(oxaPolyData* object, bool visible);
  /// Chooses the object and zooms the slice views to it.
  void zoomToObject(oxaPolyData* object, bool help);
  /// After the widget's object was chosen, or moved in the view of that type: the slices follow it
  /// where its kind asks for that, and the 3-D view highlights it.
  void updateViewsForObjectWidget(oxaBoxWidget& widget, ViewType type, bool updateSlices,
                                  bool moveSlices);

  /// While one lives, activation leaves the cameras alone: a widget is moving objects.
  class WidgetCallbackScope {
   public:
    explicit WidgetCallbackScope(Selection& selection)
        : m_selection(selection), m_was(selection.m_inWidgetCallback) {
      selection.m_inWidgetCallback = true;
    }
    ~WidgetCallbackScope() { m_selection.m_inWidgetCallback = m_was; }
    WidgetCallbackScope(const WidgetCallbackScope&) = delete;

   private:
    Selection& m_selection;
    bool m_was;
  };

  // Moving. Both refuse locked objects.

  /// The case says so, and so does the shell's setting.
  bool isModelGluedToWaxup() const;

  /// Whether the user may move the object now: it must be the active one, and its kind allowed.
  bool canMoveObject(const ON_Object* object) const;
  /// Whether the object behind a box widget may be moved in that view (null for any).
  bool canMoveWidgetObject(const ON_Object* object, const IWidgetView* view) const;

  // Box widgets.

  /// Those of implants, surfaces and notes, in that order, in views of that type; of `object`
  /// alone when it is given.
  std::vector<oxaBoxWidget*> getObjectWidgets(ViewType type,
                                              const oxaPolyData* object = nullptr) const;
  /// The active object's, when it has exactly one in views of that type.
  oxaBoxWidget* getActiveObjectBoxWidget(ViewType type) const;
  /// Shows or hides the move handles of the object's box widgets.
  int updateObjectMoveHandles(oxaPolyData* object, bool show);
  /// Switches the object's widgets off; with `remove` they are deleted.
  bool disableObjectWidgets(oxaPolyData* object, bool remove);
  /// The one that the implant's box widget in views of that type carries; null without one.
  oxaAbutmentWidget* findAbutmentWidget(const oxaImplant* implant, ViewType type) const;
  /// Takes the abutment widgets off the implant's box widgets. Returns how many it took.
  int removeAbutmentWidgets(oxaImplant* implant);
  /// Brings the object's box widgets up to date now. 0 for an object without widgets.
  int refreshObjectBoxWidgets(oxaPolyData* object);
  /// Its widgets in views of that type follow "ShowSTLInPanoramaView". 1 when one was switched.
  int enableObjectWidgetsInView(oxaPolyData* object, ViewType type);
  /// Whether a slice view of another type than `type` shows a cut of the object.
  bool isObjectCutInOtherSliceViews(const oxaPolyData* object, ViewType type) const;
  /// For volume-compare surfaces: whether one of its box widgets is on or the surface is shown.
  bool isVCSurfaceWidgetActive(const oxaPolyData* object) const;
  /// All views but those of that type; the labels of the objects follow the 3-D view's camera.
  void renderViewsExceptType(ViewType type);

  /// What the objects' box widgets ask of the case.
  IWidgetHost& widgetHost() const;

 private:
  class WidgetHost;
  class ViewedSelection;

  void choose(oxaPolyData* object);
  /// Gives the show switch of each kind of surface its effect on the surfaces of that kind.
  void addShowSwitches();
  /// The current version's surfaces and the notes' markers.
  std::vector<oxaPolyData*> surfacesAndNoteMarkers() const;

  CTarveluneDoc& m_doc;
  oxaPolyData* m_active = nullptr;
  bool m_inWidgetCallback = false;
  std::unique_ptr<WidgetHost> m_widgetHost;
  std::unique_ptr<ViewedSelection> m_viewed;
};
