#pragma once

#include <vtkSmartPointer.h>

#include <QColor>
#include <QString>
#include <vector>

class CTarveluneDoc;
class ON_Object;
class ONX_Model_Object;
struct ON_UUID;
class oxaPolyData;
class vtkPolyData;
class vtkTexture;

/// The case's objects by role, their locks and colours, and how a surface enters the case.
/// Every look-up only reads: none creates an object it does not find.
class CaseObjects {
 public:
  explicit CaseObjects(CTarveluneDoc& doc) : m_doc(doc) {}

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
  /// Appends; true when the list is not empty then.
  bool getReferenceObjects(std::vector<oxaPolyData*>& list) const;

  // Locks: the attributes "LockPosition" and "Locked", saved with the case.
  bool setPositionLocked(ON_Object* object, bool lock);
  bool setObjectLocked(ON_Object* object, bool lock);
  bool isPositionLocked(const ON_Object* object) const;
  bool isObjectLocked(const ON_Object* object) const;
  /// Jaw 2 is the current jaw. False when that jaw has no brick.
  bool setJawBrickLocked(bool lock, int jaw);
  bool isJawBrickLocked(int jaw, bool* brickExists = nullptr) const;
  /// How many objects changed.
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
  /// Puts a removed object back into the version of that layer. False when it was not removed.
  bool restoreObject(const ON_Object* object, int layerIndex);

  /// A new surface `name` of `mesh` in the current version, coloured `color` when it is valid.
  /// Null for a null mesh.
  oxaPolyData* addPolyData(vtkPolyData* mesh, const QString& name, const QColor& color = {});

 private:
  int lockAll(const std::vector<oxaPolyData*>& objects, bool lock);

  CTarveluneDoc& m_doc;
  QString m_colorModelUJ = "#21ff06";
  QString m_colorModelLJ = "#9980cc";
  QString m_colorWaxupUJ = "#ffff24";
  QString m_colorWaxupLJ = "#4d80cc";
};

bool setObjectUserString(ON_Object* object, const QString& value, const QString& key);
