#pragma once

#include <functional>
#include <optional>
#include <span>

#include "casefile/library/data_library.h"
#include "casefile/texts/user_strings.h"
#include "kernel/archive/model.h"

class UserPrompts;
class oxaPointList;
class oxaPolyData;

enum class Scope { CurrentVersion, AllVersions };

/// The case model. Layer 0 holds what is true for the whole case, every further layer is a version
/// of the planning, and each object belongs to the version whose layer it lies on. Settings are the
/// attributes of the layers. For the GUI thread only.
///
/// Pointers to objects do not own them; those to layers hold as long as the model does.
class oxaDocument : public ONX_Model, public oxaDataLib {
 public:
  /// Who works on the case in this run, as opposed to its owner (`getUserId`).
  struct User {
    QString id = "356";
    QString name = {};
  };

  User user;
  /// The geometry file that was last restored into this model.
  QString fileName;
  /// A position in the layer table; -1 for none.
  int currentVersion = -1;
  /// Deleted objects that an undo may bring back. Never written.
  ONX_Model removedObjects;

  // Versions. An index outside the table stands for the nearest layer, unless stated otherwise.

  /// The new layer becomes current. It has no parent if `parentIndex` is outside the table.
  ON_Layer* addVersionLayer(int parentIndex, const QString& comment, const QString& creator);
  /// Never null: selects layer 0 if none is current, and creates it if there is none.
  ON_Layer* getCurrentVersionLayer();
  /// These three change nothing, and give null for a model without layers.
  const ON_Layer* peekCurrentVersionLayer() const { return getVersionLayer(currentVersion); }
  const ON_Layer* getVersionLayer(int index) const;
  ON_Layer* getVersionLayer(int index);
  /// The parent of `layer`, or else layer 0.
  ON_Layer* findLayer(const ON_Layer& layer);
  int versionCount() const { return static_cast<int>(m_layer_table.size()); }
  /// The layer that look-ups take for the current version.
  int currentLayerIndex() const { return clampedIndex(currentVersion); }
  bool isDeletedVersion(int index) const;

  /// Stamps the version that is left.
  ON_Layer* setCurrentVersion(int index);
  /// False for an index outside the table, and for a locked version, which keeps its save date.
  bool stampVersionSave(int index, int userId);
  /// Purges the library, stamps the current version and marks it as the one to open with.
  void prepareVersionsForSave(int userId);
  /// After reading: restores the locks and chooses the current version. False if none will do.
  bool restoreVersionState();
  /// Takes over that version's layer and, under new ids, its objects but for the notes. The objects
  /// are shared, so `source` is of no further use; it should have read its side files, for what
  /// this library has dropped since. Returns how many lie on the layer.
  int restoreVersion(oxaDocument& source, int index);

  // Case attributes: read from the current version and then from layer 0.

  /// Writes to layer 0 if `caseWide`, else to the current version, and creates what is missing.
  bool setCaseAttribute(const QString& value, const AttributeKey& key, bool caseWide = false);
  /// False, leaving `value` alone, if the key is missing. A text that is no number gives 0.
  bool getCaseAttribute(QString& value, const AttributeKey& key) const;
  bool getIntAttribute(int& value, const AttributeKey& key) const;
  bool getDoubleAttribute(double& value, const AttributeKey& key) const;
  /// A count and as many numbers. False, changing nothing, unless all are there and have room.
  bool getDoubleArrayAttribute(std::span<double> values, int& count, const AttributeKey& key) const;
  /// Empty if the key is missing.
  QString caseAttributeText(const AttributeKey& key) const;
  /// The case's owner and its number on the server; 0 if not known.
  int getUserId() const;
  int getCaseId() const;

  /// Enciphered, on layer 0. A plain value of an old case is read until one is set, which removes
  /// it.
  QString getProtectedAttribute(const AttributeKey& key) const;
  bool setProtectedAttribute(const QString& value, const AttributeKey& key);
  /// Enciphers the birthday, owner's description, alias and patient ID that an old case holds in
  /// the clear, and drops their plain forms, so that a save writes none.
  void protectPlainTexts();
  QString getBirthday() const { return getProtectedAttribute("Birthday"); }
  QString getOwnersDescription() const { return getProtectedAttribute("ownersDescription"); }
  QString getAliasName() const { return getProtectedAttribute("AliasName"); }
  bool setBirthday(const QString& text) { return setProtectedAttribute(text, "Birthday"); }
  bool setOwnersDescription(const QString& text) {
    return setProtectedAttribute(text, "ownersDescription");
  }
  bool setAliasName(const QString& text) { return setProtectedAttribute(text, "AliasName"); }

  // Changing the object table.

  /// Into the current version, in a record of that name. False for null and, with `checkId`, for an
  /// id that the model has already. `ON_Borrow` adds an object without handing it over.
  bool addObject(std::shared_ptr<ON_Object> object, bool checkId = false, const QString& name = {});
  /// Notes lie on layer 1 whichever version is current.
  bool addNote(std::shared_ptr<ON_Object> note);
  bool removeObject(const ON_Object* object);
  /// Also purges the library.
  bool removeObjectAt(int index);
  /// Out of the case into `removedObjects`, and back. Both go by the object's id.
  bool moveObjectToRemoved(const ON_Object* object);
  bool restoreRemovedObject(const ON_Object* object, int layerIndex);
  /// Returns how many indices there are.
  int setObjectsLayer(std::span<const int> indices, int layerIndex);
  /// The colour of the object's record, which a mesh object takes when the case is opened. The body
  /// of an implant or another case object keeps it in its owner's record.
  void setObjectColor(const ON_Object* object, ON_Color color);
  /// None for an object that is not in the model or has no colour of its own.
  std::optional<ON_Color> getObjectColor(const ON_Object* object) const;

  // Look-ups, in the order of the table unless stated otherwise.

  template <class Class>
  std::vector<Class*> objectsOf(Scope scope) const {
    std::vector<Class*> found;
    for (const ONX_Model_Object& record : m_object_table) {
      auto* object = dynamic_cast<Class*>(record.m_object.get());
      if (object && isIn(scope, record)) found.push_back(object);
    }
    return found;
  }
  std::vector<oxaPolyData*> getPolyDataList(Scope scope) const;
  std::vector<oxaPointList*> getPointLists(Scope scope) const;
  /// The geometry that is no mesh object.
  std::vector<ON_Geometry*> getOtherGeometry(Scope scope) const;
  /// Markers and safety pins of both jaws by their number; those without one come last.
  std::vector<oxaPolyData*> getReferenceMarkers(Scope scope) const;

  /// -1 if no record holds it.
  int indexOfObject(const ON_Object* object) const;
  /// That of the object's own record, or of its owner's for a body; -1 for neither.
  int indexOfColourRecord(const ON_Object* object) const;
  std::vector<int> getLayerObjects(int layerIndex) const;
  std::vector<int> getCurrentLayerObjects() const { return getLayerObjects(currentLayerIndex()); }
  /// By the name of the record or of its object.
  std::vector<int> findObjectIndicesByName(const QString& name, Scope scope,
                                           bool asPrefix = false) const;
  std::vector<ONX_Model_Object> findObjectRecordsByName(const QString& name, Scope scope) const;
  /// In any version; for the id of an implant's body, that body.
  ON_Object* findObjectByUuid(const ON_UUID& id) const;

  // These look at the current version alone.

  /// Mesh objects and implant bodies whose name BEGINS with the text.
  std::vector<oxaPolyData*> findObjectsByName(const QString& prefix) const;
  oxaPolyData* findObjectByName(const QString& prefix) const;
  oxaPolyData* findAnyLegoBrick() const;
  std::vector<oxaPolyData*> getUserDefinedStlObjects() const;
  int countUserDefinedStlObjects() const;
  /// With `numbered`, only names that end after the prefix or go on with a separator and a number.
  std::vector<oxaPolyData*> collectNumberedMeshes(const QString& prefix, bool numbered) const;
  /// The next for a positive step, else the previous, in a circle. Null if `mesh` is none of them.
  oxaPolyData* getVCSurface(const oxaPolyData* mesh, int step) const;
  oxaPolyData* getVCSurfaceAnalyse(const oxaPolyData* mesh, int step) const;
  /// The marker `step` (-1, 0 or 1) places on, in a circle that the jaw's brick closes.
  oxaPolyData* stepReferenceMarker(const ON_Object* current, int step, bool upperJaw) const;

  // Kinds of object, by mark or by name. Null is of no kind.

  static bool isActiveObject(const ON_Object* object);
  static bool isPrentixObject(const ON_Object* object);
  static bool isUserDefinedStl(const ON_Object* object);
  static bool isCommonJawObject(const ON_Object* object);
  static bool isLegoBrickObject(const ON_Object* object);
  static bool isWaxupObject(const ON_Object* object);
  /// A computed template or the scan of one.
  static bool isTemplateObject(const ON_Object* object);
  /// A reference marker or safety pin; the second asks that its name also says of which jaw.
  static bool isJawReferenceName(const ON_Object* object);
  static bool isJawReferenceObject(const ON_Object* object);

  // The objects' links with the data library.

  /// After reading: gives every object its colour, mesh and images, and runs the `relink` hooks.
  void relinkDataLibrary();
  void relinkTexture(oxaPolyData& object);
  /// Enters the meshes that are new, and drops the entries that no object refers to.
  void purgeDataLibrary();

  // Files.

  /// Mesh objects are linked to this model's library, unless the archive has another as context.
  bool Read(ON_BinaryArchive& archive, ON_TextLog* log = nullptr) override;
  using ONX_Model::Read;
  /// Enters the meshes that are new first. Goes before `writeGeometryFile`, which refers to them.
  bool writeSideFiles(const QString& geometryPath, QString* error = nullptr);
  /// Writes all but the volumes. On failure it tells the user, and the old file is as it was.
  /// Unless `keepCurrentLayout`, a case that was read in the older layout stays in it.
  bool writeGeometryFile(const QString& path, UserPrompts& prompts, bool keepCurrentLayout = true,
                         bool forceOlderLayout = false);

  // Record versions, over all mesh objects and the bodies of the current version's implants.

  /// The lowest that was read, at least 4; INT_MAX without meshes.
  int minimumObjectRecordVersion() const;
  /// Whether any is set to be written in the older layout.
  bool hasObjectBelowVersion5() const;

 private:
  int clampedIndex(int index) const { return std::max(0, std::min(index, versionCount() - 1)); }
  bool isIn(Scope scope, const ONX_Model_Object& record) const {
    return scope == Scope::AllVersions || record.m_attributes.m_layer_index == currentLayerIndex();
  }
  void linkMeshes();
  void adoptContent(oxaDocument& source, const ONX_Model_Object& record);
  std::vector<oxaPolyData*> versionedMeshes() const;
};

/// Writes the volume file: the objects on a copy of `layer`. It touches no model, so a worker
/// thread may call it. On failure `error` gets the reason and the old file is as it was. `prepare`
/// may set contexts on the archive.
bool writeVolumes(std::span<ON_Object* const> volumes, const ON_Layer& layer, const QString& path,
                  QString* error = nullptr,
                  const std::function<void(ON_BinaryArchive&)>& prepare = {});
