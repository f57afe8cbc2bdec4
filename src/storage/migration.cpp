/*
 * Brings a model that was read from a file up to the present form. migrateAfterOpen runs the
 * repairs at each opening in a fixed order, while migrateToVersions turns a case of the time
 * before versions into one with a first version, splitting its settings between the case and that
 * version.
 */
#include "storage/migration.h"

#include <vtkPolyData.h>

#include "casefile/document/document.h"
#include "casefile/meshes/resource_models.h"
#include "casefile/objects/partner_object.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/archive_text.h"
#include "storage/case_environment.h"
#include "storage/implant_part_links.h"
#include "support/dental/object_names.h"

namespace {

// These settings go to layer 0, which stands for the whole case; the others go to the version.
constexpr const char* kCaseWideKeys[] = {"caseID",         "UserID",           "iExportCount",
                                         "currentJawType", "#plannedImplants", "surgicalKit",
                                         "implantSystem",  "serviceOptions",   "ownersDescription"};

bool holdsSettings(const ONX_Model_Object& record) {
  return record.m_attributes.m_name == u"oxaInternalVars";
}

// A volume's record has no name, or its series identifier.
bool isNamedLikeVolume(const ONX_Model_Object& record) {
  // True for an empty name and for "1.2.840", false for "Scan 1".
  return record.m_attributes.m_name.find_first_not_of(u".0123456789") == ON_wString::npos;
}

void renewFaltrumReferences(oxaDocument& model) {
  const auto runners = readResourceMesh("5M3P-runners");
  if (!runners) return;
  for (oxaPolyData* surface : model.getPolyDataList(Scope::AllVersions)) {
    if (getObjectUserDataName(surface) != kFaltrumReferenceName) continue;
    surface->setPolyData(runners, QString(surface->getLibraryReference().key));
  }
}

}  // namespace

void migrateAfterOpen(oxaDocument& model, const CaseEnvironment& environment,
                      SharedTeeth sharedTeeth) {
  // The order matters: the kit check in migrateImplants needs the current version,
  // relinkImplantParts should see only the implants that stay, and relinkDataLibrary comes after
  // the bodies have been examined as they were stored.
  model.restoreVersionState();
  migrateImplants(model, environment, sharedTeeth);
  relinkImplantParts(model);
  model.relinkDataLibrary();
  if (environment.edition.isFaltrumEdition()) renewFaltrumReferences(model);
  for (oxaPolyData* surface : model.getPolyDataList(Scope::AllVersions)) {
    if (oxaDocument::isPrentixObject(surface))
      setPrentixObjectType(surface, getPrentixObjectType(surface));
  }
}

bool needsMigrationToVersions(const oxaDocument& model) { return model.versionCount() == 1; }

bool migrateToVersions(oxaDocument& model) {
  if (model.versionCount() == 0) return false;
  ON_Layer& version = *model.addVersionLayer(-1, "Version 1", "migrate version tool");

  std::shared_ptr<ON_Object> settings;
  for (ONX_Model_Object& record : model.m_object_table) {
    // Volumes keep their layer, as they belong to the case and not to one version.
    if (!isNamedLikeVolume(record)) record.m_attributes.m_layer_index = version.m_layer_index;
    // The shared pointer keeps the settings alive when their record is erased below.
    if (holdsSettings(record)) settings = record.m_object;
  }
  std::erase_if(model.m_object_table, holdsSettings);

  if (settings) {
    // The case-wide keys are moved out first, so that the loop after this one copies only the rest
    // to the version.
    for (const char* key : kCaseWideKeys) moveUserString(*settings, key, *model.getVersionLayer(0));
    for (const auto& [key, value] : settings->UserStrings()) version.SetUserString(key, value);
  }
  model.stampVersionSave(model.currentVersion, model.getUserId());
  return settings != nullptr;
}

bool moveUserString(ON_Object& source, const AttributeKey& key, ON_Object& target) {
  QString value;
  // With one object as source and target, the last step would wipe the value just written.
  if (&source == &target || !getStringAttribute(&source, value, key)) return false;
  setAttribute(&target, value, key);
  setAttribute(&source, {}, key);
  return true;
}
