#pragma once

#include <QString>
#include <vector>

#include "casefile/library/reference.h"

class ON_BinaryArchive;
class ON_Object;
class oxaDocument;
class oxaPolyData;

/// How a persistent class takes part in what the case model does with all of its objects. A class
/// derives from this beside its archive base and overrides what concerns it.
///
/// Look-ups by class live with the class, on top of `oxaDocument::objectsOf`.
class CaseObject {
 public:
  virtual ~CaseObject() = default;

  /// Takes a new identity, for a copy in another version. False for a class that has none.
  virtual bool renewIds() { return false; }
  /// The mesh object that this one is or embeds, as an implant does. The model finds it by name and
  /// id, renews its id and keeps its mesh in the library.
  virtual oxaPolyData* bodyMesh() { return nullptr; }
  /// The images and attached files that the library must keep for this object.
  virtual std::vector<oxaReference> imageReferences() const { return {}; }
  /// Whether `findObjectByUuid` gives this object for the id of another, as a note for its marker.
  virtual bool standsFor(const ON_UUID&) const { return false; }
  /// True for notes, which are not copied with a version.
  virtual bool isSharedByVersions() const { return false; }
  /// True for volumes, which the geometry file leaves out.
  virtual bool livesInVolumeFile() const { return false; }

  /// After a case was read, when the model's own mesh objects have their meshes and just before an
  /// embedded `bodyMesh` gets its own.
  virtual void relink(oxaDocument&, int /*layerIndex*/) {}
  /// Before the geometry file is written, for the objects of the current version.
  virtual void beforeWrite() {}

  /// Null for an object of a class that does not derive from this.
  static CaseObject* of(ON_Object* object);
};

/// Null for an object that neither is nor embeds a mesh object.
oxaPolyData* bodyMeshOf(ON_Object* object);

/// Gives the object and its body mesh new ids. False for a class without an identity.
bool renewObjectIds(ON_Object* object);

/// Ends the `Read` of a record from a later release. The text becomes the archive's error, and is
/// shown once if the archive has `UserPrompts` as context.
bool refuseNewerRecord(ON_BinaryArchive& archive, const QString& title, const QString& text);
/// The same with the usual texts.
bool refuseNewerRecord(ON_BinaryArchive& archive);
