/*
 * Makes one account's catalogue ready for use. The resource file is registered first, then the
 * resource catalogues are loaded and the repositories are built under the account's policy. Last,
 * the implant environment receives pointers to these parts and a lambda that asks the account for
 * settings on demand.
 */
#include "app/catalogue_services.h"

#include <QCoreApplication>
#include <QResource>

#include "planning/account_settings.h"

namespace {

// An installation may put the makers' lists, and pictures of its own, beside the program.
bool registerBinaryResources(const QString& name) {
  const QString folder = QCoreApplication::applicationDirPath();
  // The parent folder is tried only if the program's own folder yields nothing; a file found in
  // neither does not stop the start.
  return QResource::registerResource(folder + "/" + name) ||
         QResource::registerResource(folder + "/../" + name);
}

}  // namespace

CBlackListedItems loadBlockedImplants(const AccountSettings& account) {
  CBlackListedItems blocked;
  blocked.load(account.getSetting("blockedImplants").toStdString());
  // This maker's implants are offered only where the account has them released.
  if (account.getSetting("Medentis_Released") != "1") blocked.blockCompany("Medentis");
  return blocked;
}

CatalogueServices::CatalogueServices(const AccountSettings& account, UserPrompts& prompts) {
  registerBinaryResources("tarvelune-binary.rcc");
  resourceCatalogues.loadResourceCatalogues();

  const CataloguePolicy policy{
      .isTravexEdition = account.edition.isTravexEdition(),
      .isFaltrumEdition = account.edition.isFaltrumEdition(),
      .blackList = loadBlockedImplants(account),
      .hasAllDentiumSeries = [&account] { return account.isSet("hasAllDentiumSeries"); },
  };
  catalogue = buildRepositories(policy, prompts);
  scanBodies = std::make_unique<oxaScanBodyRegistry>(catalogue.implants, catalogue.scanbodies);

  // `catalogue` and `resourceCatalogues` are members of this object, so their addresses hold only
  // while it stays in place.
  implantEnvironment.catalogue = &catalogue;
  implantEnvironment.scanBodies = scanBodies.get();
  implantEnvironment.resourceCatalogues = &resourceCatalogues;
  implantEnvironment.prompts = &prompts;
  implantEnvironment.edition = account.edition;
  implantEnvironment.blackListedKits = policy.blackList.getKits();
  implantEnvironment.getSetting = [&account](const QString& key) {
    return account.getSetting(key);
  };
}
