#pragma once

#include <QString>
#include <memory>

#include "catalogue/catalogue_policy.h"
#include "catalogue/database/catalogue_survey.h"
#include "catalogue/database/database.h"
#include "catalogue/domain/repositories.h"

class UserPrompts;
struct CatalogueMeshKey;

/// The open catalogue, for the thread that opened it. No member is null but `survey`. There is one
/// at a time, and entities have their relations for as long as it lives.
struct Catalogue {
  std::shared_ptr<db::IDatabase> database;
  std::shared_ptr<zarn::IImplantRepository> implants;
  std::shared_ptr<zarn::ISleeveRepository> sleeves;
  std::shared_ptr<zarn::ISurgicalKitRepository> surgicalKits;
  std::shared_ptr<zarn::IScanbodyRepository> scanbodies;

  // Reached through the entities.
  std::shared_ptr<zarn::IImplantSleeveRepository> implantSleeves;
  std::shared_ptr<zarn::IImplantScanbodyRepository> implantScanbodies;
  std::shared_ptr<zarn::IModel3DRepository> implantModels;
  std::shared_ptr<zarn::IModel3DRepository> sleeveModels;
  std::shared_ptr<zarn::IModel3DRepository> scanbodyModels;
  /// The check of the opened file for damage, which warns of what it finds; null where the file
  /// did not open.
  std::shared_ptr<db::CatalogueSurvey> survey;
};

/// The made-up catalogue that the build puts near the program.
QString sampleCataloguePath();

/// Whether the catalogue is the made-up sample, or a copy of it: its version history names it
/// "Sample". What is planned with it must not reach a patient.
bool isSampleCatalogue(const db::IDatabase& database);

/// The newest installed "*.db", or the sample when there is none.
QString findCatalogueFile();

/// Opens the catalogue and wires its repositories. When the file does not open, the user is told
/// why and the catalogue is empty: the sample never stands in for a real one that is damaged. One
/// that opens is checked for damage in the background; the user is warned of what it lost.
Catalogue buildRepositories(CataloguePolicy policy, UserPrompts& prompts,
                            const QString& path = findCatalogueFile());

/// The model that a case names by its key, for `oxaDataLib::readCatalogueMesh`. Null when there is
/// none; a withdrawn implant still has its own, since old cases show it.
vtkSmartPointer<vtkPolyData> readCatalogueMesh(const db::IDatabase& database,
                                               const CatalogueMeshKey& key);
