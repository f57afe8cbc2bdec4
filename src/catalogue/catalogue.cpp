/*
 * Finds the catalogue file, opens it and builds the linked repositories that offer its contents.
 * buildRepositories first creates the repositories, then connects them, and only then opens the
 * database and starts the survey for damage. A database that fails to open leads to a warning
 * rather than an abort: the caller still gets the full set, with the error kept in the database
 * object. readCatalogueMesh goes past the repositories and asks a database directly.
 */
#include "catalogue/catalogue.h"

#include <vtkPolyData.h>

#include <QCoreApplication>

#include "casefile/library/reference.h"
#include "catalogue/database/connections.h"
#include "catalogue/database/database_file_locator.h"
#include "catalogue/database/sql_daos.h"
#include "catalogue/database/sql_db.h"
#include "catalogue/domain/dao_repositories.h"
#include "kernel/base/log.h"
#include "support/prompts/user_prompts.h"

using namespace zarn;
using std::make_shared;
using std::make_unique;

namespace {

// The result is never null, even if opening failed; buildRepositories relies on that when it
// dereferences it for the survey.
std::shared_ptr<db::SqlDB> openDatabase(const QString& path, CataloguePolicy policy,
                                        UserPrompts& prompts) {
  auto database = make_shared<db::SqlDB>(path, std::move(policy));
  logfile::diagnostics() << "Database Version=" << database->getVersion().toStdString() << '\n';
  if (const QString error = database->getOpenError(); !error.isEmpty()) {
    // Both texts go into one arg call, which fills the places in a single pass, so a "%2" within
    // the path is not taken for a place.
    prompts.warn(QCoreApplication::translate(
                     "Catalogue",
                     "The implant catalogue %1 cannot be opened, so no implants are offered.\n\n%2")
                     .arg(database->getDatabasePath(), error));
  }
  return database;
}

std::shared_ptr<db::CatalogueSurvey> surveyInBackground(const db::SqlDB& database,
                                                        UserPrompts& prompts) {
  // The user has already been warned by openDatabase, and there is nothing to survey.
  if (!database.getOpenError().isEmpty()) return nullptr;
  const QString path = database.getDatabasePath();
  // The callback owns its copy of the path but only refers to the prompts, which must therefore
  // live for as long as the survey can report.
  return db::CatalogueSurvey::start(
      path, getDatabasePassword(), [&prompts, path](const db::CatalogueDamage& damage) {
        prompts.warn(QCoreApplication::translate(
                         "Catalogue",
                         "The implant catalogue %1 is damaged. Implants, sleeves or their models "
                         "that it should offer may be missing; install it anew.\n\n%2")
                         .arg(path, damage.describe()));
      });
}

// Repository and DAO have to be for the same kind of model. The DAO takes no database as an
// argument, so this can run before one is open.
template <class Repository, class DAO>
std::shared_ptr<IModel3DRepository> makeModels() {
  return make_shared<Repository>(make_unique<DAO>(), make_unique<Model3DFactory>());
}

}  // namespace

QString sampleCataloguePath() {
  // Qt knows this directory only once the application object exists.
  return QCoreApplication::applicationDirPath() + "/sample/catalogue.db";
}

bool isSampleCatalogue(const db::IDatabase& database) {
  // Goes by the version text, not by the path, so a sample that was copied elsewhere is still
  // recognised. Upper and lower case matter.
  return database.getVersion().startsWith(QLatin1String("Sample"));
}

QString findCatalogueFile() {
  // Shared by the sorter and the locator, so that both read versions in the same way.
  const auto extractor = make_shared<ExtractFileVersion>();
  DatabaseFileLocator locator(make_shared<DirectoryListQt>(),
                              make_shared<FileSystemPathFactoryQt>(),
                              make_shared<FileVersionSorter>(extractor), extractor, "*.db");
  const std::string installed = locator.getPath();
  // An empty path means that the locator found no catalogue. Whether the sample exists is not
  // checked here.
  return installed.empty() ? sampleCataloguePath() : QString::fromStdString(installed);
}

Catalogue buildRepositories(CataloguePolicy policy, UserPrompts& prompts, const QString& path) {
  // The model repositories come first because the repositories for implants, sleeves and
  // scanbodies take them in their constructors.
  const auto implantModels = makeModels<ImplantModelRepository, ImplantModelDAO>();
  const auto sleeveModels = makeModels<SleeveModelRepository, SleeveModelDAO>();
  const auto scanbodyModels = makeModels<ScanbodyModelRepository, ScanbodyModelDAO>();

  const auto implants =
      make_shared<ImplantRepository>(makeEntityCache<Id, IImplant>(), make_unique<ImplantDAO>(),
                                     make_unique<ImplantFactory>(), implantModels);
  const auto sleeves =
      make_shared<SleeveRepository>(makeEntityCache<Id, ISleeve>(), make_unique<SleeveDAO>(),
                                    make_unique<SleeveFactory>(), sleeveModels);
  const auto kits = make_shared<SurgicalKitRepository>(makeEntityCache<Id, ISurgicalKit>(),
                                                       make_unique<SurgicalKitDAO>(),
                                                       make_unique<SurgicalKitFactory>());
  // Cached under the repository's own key type, as the scanbodies are, where implants, sleeves and
  // kits go by a single Id.
  const auto implantSleeves = make_shared<ImplantSleeveRepository>(
      makeEntityCache<ImplantSleeveRepository::Key, IImplantSleeve>(),
      make_unique<ImplantSleeveDAO>(), make_unique<ImplantSleeveFactory>(),
      make_unique<SleeveParametersAlgorithmFactory>());
  const auto scanbodies = make_shared<ScanbodyRepository>(
      makeEntityCache<ScanbodyRepository::Key, IScanbody>(), make_unique<ScanbodyDAO>(),
      make_unique<ScanbodyFactory>(), scanbodyModels);
  const auto implantScanbodies = make_shared<ImplantScanbodyRepository>(
      make_unique<ImplantScanbodyDAO>(), make_unique<ImplantScanbodyFactory>());

  // The links run in circles: kits need sleeves and sleeves need kits, and implants and implant
  // sleeves need each other. No order of construction could satisfy that, so they are set once all
  // exist. A repository used before this point would lack its partners.
  kits->setSleeveRepository(sleeves);
  implants->setRepositories(sleeves, implantSleeves, scanbodies);
  implantSleeves->setRepositories(implants, sleeves);
  sleeves->setSurgicalKitRepository(kits);
  scanbodies->setImplantScanbodyRepository(implantScanbodies);

  // Comes after the linking, so the repositories are complete before the file is touched. The
  // policy is moved away here and must not be used below.
  const auto database = openDatabase(path, std::move(policy), prompts);
  // Designated initialisers must keep the order in which Catalogue declares its members, and are
  // evaluated in that order.
  return {.database = database,
          .implants = implants,
          .sleeves = sleeves,
          .surgicalKits = kits,
          .scanbodies = scanbodies,
          .implantSleeves = implantSleeves,
          .implantScanbodies = implantScanbodies,
          .implantModels = implantModels,
          .sleeveModels = sleeveModels,
          .scanbodyModels = scanbodyModels,
          .survey = surveyInBackground(*database, prompts)};
}

vtkSmartPointer<vtkPolyData> readCatalogueMesh(const db::IDatabase& database,
                                               const CatalogueMeshKey& key) {
  const auto implant = database.stepLength(key.company.toStdString(), key.series.toStdString(),
                                           key.length.toStdString(), key.diameter.toStdString(),
                                           key.surface.toStdString(), 0);
  // Null if no implant matches the key or the match has no model. The smart pointer keeps the mesh
  // alive after the local implant is gone.
  return implant ? implant->model : nullptr;
}
