#pragma once

#include <functional>
#include <memory>

#include "catalogue/black_listed_items.h"
#include "catalogue/makers/pif_abutments.h"

/// What the application lets its user see of the catalogue. By default, all that is not hidden.
struct CataloguePolicy {
  bool isTravexEdition = false;   ///< Offers one maker only.
  bool isFaltrumEdition = false;  ///< Offers one maker only, its series as size classes.
  bool fixationPinLimitReached = false;
  CBlackListedItems blackList{};
  /// Whether the case's setting "hasAllDentiumSeries" is "1" just now.
  std::function<bool()> hasAllDentiumSeries = [] { return false; };
  /// Never null.
  std::shared_ptr<const GI::PifAbutments> pifAbutments = std::make_shared<GI::PifAbutments>();
};
