#pragma once

#include <vtkSmartPointer.h>

#include <QColor>
#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "kernel/base/box.h"
#include "planning/hooks.h"
#include "planning/objects/object_subjects.h"
#include "planning/refresh_queue.h"
#include "widgets/view_type.h"

class CTarveluneDoc;
class ON_Object;
class ON_Xform;
namespace Mesh {
class CBaseMesh;
}
class ONX_Model_Object;
struct ON_UUID;
class oxaImplant;
class oxaNote;
class oxaPolyData;
class vtkPolyData;
class vtkTexture;

/// The case's objects by role, their locks and colours, and how a surface enters the case.
/// Every look-up only reads: none creates an object it does not find.
class CaseObjects {
 public:
  /// Shows the surfaces of a case that was read, and drops their displays with the views.
  explicit CaseObjects(CTarveluneDoc& doc);

  /// Neither is owned; null stands for one that has nothing.
  struct Subjects {
    IObjectImplants* implants = nullptr;
    IObjectTemplate* templateDesign = nullptr;
  } subjects;
  IObjectImplants& implants() const;
  IObjectTemplate& templateDesign() const;

  // Look-ups in the current version, for the current jaw unless a jaw is given.
  oxaPolyData* getModel() const;
  oxaPolyData* getWaxup() const;
  oxaPolyData* getLegoBrick(int jaw) const;
  oxaPolyData* getStentSurface() const;
  oxaPolyData* getTemplateSurface() const;
  oxaPolyData* getEditionReferenceObject() const;
  /// Only when there is exactly one and the jaw's brick exists.
  oxaPolyData* getCheckSurface() const;
  /// Null for none and for two or more, which unless `quiet` the user is told.
  oxaPolyData* getReductionSurface(bool quiet) const;
  /// The first added mesh marked active.
  oxaPolyData* getActiveUserDefinedMesh() const;
  /// Appends; true when the list is not empty then.
  bool getReferenceObjects(std::vector<oxaPolyData*>& list) const;
  /// The current version's, by universal tooth number.
  std::vector<oxaImplant*> getImplantList() const;
  /// Those of them that the current jaw's template holds: all but those at a tooth of the other
  /// jaw. One whose quadrant is no tooth's stays in either, and a case whose jaw was never chosen
  /// keeps them all.
  std::vector<oxaImplant*> getJawImplantList() const;
  /// The implant whose body is this very surface; null for any other.
  oxaImplant* findModelObject(const oxaPolyData* surface) const;
  oxaImplant* getModelObject(const oxaPolyData* surface) const { return findModelObject(surface); }
  /// The implant whose body has the surface's id, as a copy of the body has.
  oxaImplant* findImplantOfGeometry(const oxaPolyData* surface) const;
  oxaImplant* findImplantAtToothPosition(int quadrant, int position) const;

  // Locks: the attributes "LockPosition" and "Locked", saved with the case.
  bool setPositionLocked(ON_Object* object, bool lock);
  bool setObjectLocked(ON_Object* object, bool lock);
  bool isPositionLocked(const ON_Object* object) const;
  bool isObjectLocked(const ON_Object* object) const;
  /// Jaw 2 is the current jaw. False when that jaw has no brick.
  bool setJawBrickLocked(bool lock, int jaw);
  bool isJawBrickLocked(int jaw, bool* brickExists = nullptr) const;
  /// "Locked" on the case's digital wax-up, and the position lock on each of its teeth. False when
  /// the case has none; nothing is made.
  bool setDigitalWaxupLocked(bool lock);
  /// How many objects changed.
  int lockAllImplants(bool lock);
  int lockAllReferenceMarkers(bool lock);
  int lockAllUserMeshes(bool lock);
  /// `unlockedBeyondFirst` counts the unlocked markers less one, or 0 when all are locked.
  bool areAllReferenceMarkersLocked(int* unlockedBeyondFirst = nullptr) const;

  // Colours.
  /// What an import gives a new surface of that name.
  QColor getDefaultSurfaceColor(const QString& name) const;
  /// "red;green;blue"; a missing or bad part reads as 0. False for anything but a surface.
  bool setColorFromText(ON_Object* object, const QString& text);
  void setColorModelUJ(const QString& color);
  void setColorModelLJ(const QString& color);
  void setColorWaxupUJ(const QString& color);
  void setColorWaxupLJ(const QString& color);

  /// Takes the object of that id out of the case into the model's removed objects, where undo
  /// finds it. Returns its record; an id that no object has removes nothing.
  ONX_Model_Object& removeObjectById(ONX_Model_Object& record, const ON_UUID& id);
  /// Puts a removed object back into the version of that layer, and into the views as if it had
  /// just been made, as the active object. False when it was not removed.
  bool restoreObject(const ON_Object* object, int layerIndex);
  /// Shows an object that has come back into the case again, with its widgets, and makes it the
  /// active object.
  void reinsertObject(ON_Object* object);
  /// After an implant left the case or came back into it.
  Hooks<> onImplantsChanged;
  /// A note left the case, or came back into it.
  Hooks<oxaNote&> onNoteRemoved;
  Hooks<oxaNote&> onNoteRestored;
  /// An implant that came back is in the views again.
  Hooks<> onImplantReinserted;
  /// After every move of an object, by the user, an undo step or a partner.
  Hooks<const ON_UUID&, const ON_Xform&> afterObjectMoved;
  /// Deletes the scan posts of every version, which are made for a single export and are no part
  /// of the planning. Returns how many there were.
  int removeScanAbutments();

  // Insertion.

  /// How `addPolyData` brings a surface into the case and the views.
  struct Insertion {
    /// A box widget in each view that exists.
    bool createWidgets = true;
    /// False for an object of the case that is only to be shown: `existing` then.
    bool newObject = true;
    bool activate = false;
    /// Where the object goes; without one, see `placeWhenUnplaced`.
    std::optional<Point3d> position;
    bool resetCameras = false;
    /// Centres an object whose placement is exactly the identity on the volume.
    bool placeWhenUnplaced = false;
    /// For the 3-D view.
    vtkSmartPointer<vtkTexture> texture;
    /// Invalid for the colour of the object's kind.
    QColor color;
    oxaPolyData* existing = nullptr;
    bool showWidgets = true;
  };
  /// Names a new surface, stores its mesh, adds it to the current version, gives it the colour of
  /// its kind, places it and shows it in every view. Null without a mesh, and for an object that
  /// is not new and not given.
  oxaPolyData* addPolyData(vtkPolyData* mesh, const QString& name, const Insertion& how);
  /// A new surface `name` of `mesh` in the current version and the views, coloured `color` when
  /// it is valid.
  oxaPolyData* addPolyData(vtkPolyData* mesh, const QString& name, const QColor& color = {});
  /// Replaces every surface of that name by a new user mesh, which becomes the active object.
  oxaPolyData* insertSurfaceObject(const Mesh::CBaseMesh* mesh, const QString& name);
  void addUserDefinedMeshes(const std::map<QString, vtkSmartPointer<vtkPolyData>>& meshes,
                            const QColor& color);
  /// Shows a surface of the case in all views again, with its texture or its colour.
  bool addSurfaceObjectToViews(oxaPolyData* object);
  /// Shows (or hides) every surface of the current version. Returns how many it switched.
  int enableAllObjects(bool enable, bool resetCameras);

  // Placements.

  /// The object takes the placement, and with `update` the views follow it from the view of that
  /// type (`Unassigned` for none) and those of `renders` are drawn again. False for null.
  bool setObjectTransform(oxaPolyData* object, const ON_Xform& placement, ViewType type,
                          bool update, Refreshes renders = Refresh::RenderAll);
  void setObjectTransformByUuid(const ON_UUID& id, const ON_Xform& placement, ViewType type);
  /// The placement alone, without rendering. False for null.
  bool setObjectMatrix(ON_Object* object, const ON_Xform& placement);
  /// Moves the object to a point, keeping its turn, as one undo step, and chooses it. False for a
  /// locked object or version.
  bool moveObjectToPickedPoint(oxaPolyData* object, const Point3d& point);
  /// Stores the option; true when it changed. The box widgets read it while moving an object.
  bool setMoveAlongMainAxis(bool on);
  /// Whether a move of the model or the wax-up takes the other along, as far as the case says.
  void setGlueModelAndWaxup(bool on);
  /// The setting "Medentis_Released"; while it is not "1", that maker's implants are blocked.
  bool isMedentisReleased() const;
  /// Gives the object the placement, among its own, its inverse, the reference's and none, under
  /// which its box overlaps the reference's most. False, changing nothing, when none overlaps.
  bool placeLikeReference(const oxaPolyData* reference, oxaPolyData* object);
  /// Around all objects with their placements and the bite splines. A placement that has run
  /// away beyond 1e10 in x is set back to 0 there first.
  Box3d getCaseBoundingBox(bool currentVersionOnly);

 private:
  void colourByKind(oxaPolyData& object, const Insertion& how);
  void placeInVolume(oxaPolyData& object, const Insertion& how);
  void showInViews(oxaPolyData& object, const Insertion& how);
  int lockAll(const std::vector<oxaPolyData*>& objects, bool lock);

  CTarveluneDoc& m_doc;
  QString m_colorModelUJ = "#21ff06";
  QString m_colorModelLJ = "#9980cc";
  QString m_colorWaxupUJ = "#ffff24";
  QString m_colorWaxupLJ = "#4d80cc";
};

bool setObjectUserString(ON_Object* object, const QString& value, const QString& key);
