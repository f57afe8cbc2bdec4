#pragma once

#include "catalogue/catalogue.h"
#include "catalogue/resource_catalogues.h"
#include "implants/implant_environment.h"
#include "implants/scanbodies/scan_body_registry.h"

class AccountSettings;

/// The companies, series and kits that the account's settings hide.
CBlackListedItems loadBlockedImplants(const AccountSettings& account);

/// The catalogue as this account may see it, made known to the implants for as long as it lives.
/// The account and the prompts outlive it.
struct CatalogueServices {
  CatalogueServices(const AccountSettings& account, UserPrompts& prompts);

  ResourceCatalogues resourceCatalogues;
  Catalogue catalogue;
  /// Made with the catalogue, so that the makers' meshes load while the program starts.
  std::unique_ptr<oxaScanBodyRegistry> scanBodies;
  ScopedImplantEnvironment implantEnvironment;
};
