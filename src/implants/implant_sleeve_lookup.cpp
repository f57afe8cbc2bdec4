// Which kits the catalogue offers for an implant, and which of its sleeves the implant has.

#include "casefile/texts/user_strings.h"
#include "catalogue/catalogue.h"
#include "implants/implant_facts.h"
#include "implants/kits/kit_table.h"
#include "implants/sleeves/sleeve_definition.h"
#include "kernel/base/log.h"

namespace {

using namespace oxaSurgicalKit;
using Sleeves = std::vector<oxaImplant::SleevePointer>;

// Null if no entity has that id. The pointers in the list must not be null, as each is followed to
// compare its id.
template <class Entity>
std::shared_ptr<Entity> findById(const std::vector<std::shared_ptr<Entity>>& all, zarn::Id id) {
  const auto found = std::ranges::find(all, id, &Entity::getId);
  return found == all.end() ? nullptr : *found;
}

/// Of those sleeves that belong to the kit, the first with the least deviation.
oxaImplant::SleevePointer nearestOfKit(Sleeves sleeves, const zarn::ISurgicalKit& kit,
                                       const oxaImplant& implant, const char* ambiguity,
                                       const auto& deviation) {
  const Sleeves ofKit = kit.getSleeves();
  // The kit's own list of sleeves decides what belongs to it, compared by id and not by pointer.
  std::erase_if(sleeves, [&](const auto& sleeve) { return !findById(ofKit, sleeve->getId()); });
  if (sleeves.size() > 1 && logfile::isLogging()) {
    logfile::diagnostics() << ambiguity << implant.getCompany() << ' ' << implant.getOrderCode()
                           << ' ' << implant.getSurgicalKitEnum() << '\n';
  }
  // Of equal deviations min_element takes the first, so the order of the catalogue settles a tie.
  // No sleeve left gives null.
  return sleeves.empty() ? nullptr : *std::ranges::min_element(sleeves, {}, deviation);
}

// One kit is held back for two series of one maker unless a setting allows it. This governs what
// is offered; FindSleeveByKit does not ask, so an implant that has the kit already still gets its
// sleeve.
bool isWithheld(const oxaImplant& implant, int kit) {
  return kit == Travex_Long && CatalogueText(implant.getCompany()).is("Pif") &&
         CatalogueText(implant.getSeries()).has("T6", "Fenwa") &&
         !ImplantEnvironment::current().isSet("hasTravexLongForT6AndFenwa");
}

}  // namespace

// Needs the implant's catalogue entry, else null. A kit that the entry does not list goes on to
// FindSleeveByKitEx.
oxaImplant::SleevePointer oxaImplant::FindSleeveByKit(int kit) const {
  const auto entry = getCatalogueImplant();
  if (!entry) return nullptr;
  const auto ownKit = findById(entry->getSurgicalKits(), kit);
  if (!ownKit) return FindSleeveByKitEx(kit);

  const SleeveSizes sizes = getSleeveSizes();
  // A wrong outer radius weighs twice as much as a wrong length. For length 5 and outer radius 3,
  // a sleeve of 6 and 3 deviates by 1, one of 5 and 3.6 by 1.2, so the first is taken.
  const auto deviation = [&](const SleevePointer& sleeve) {
    return std::abs(sleeve->getLength() - sizes.length) +
           2 * std::abs(sleeve->getInnerRadius() + sleeve->getThickness() - sizes.outerRadius());
  };
  return nearestOfKit(entry->getSleeves(), *ownKit, *this,
                      "FindSleeveByKit: Not unique sleeve found for ", deviation);
}

// A kit that the catalogue does not relate to the implant, but that the implant has all the same.
oxaImplant::SleevePointer oxaImplant::FindSleeveByKitEx(int kit) const {
  const Catalogue* catalogue = ImplantEnvironment::current().catalogue;
  // Holds for the implant's present kit alone; asking about any other kit gives null.
  if (!catalogue || kit != getSurgicalKitEnum()) return nullptr;
  const Sleeves ofKit = catalogue->sleeves->getByKit(kit);
  // The kit is reached through its first sleeve, so a kit without sleeves in the catalogue ends
  // the search.
  const auto catalogueKit = ofKit.empty() ? nullptr : ofKit.front()->getSurgicalKit();
  if (!catalogueKit) return nullptr;

  // Relies on FindSleeveByKit having found the catalogue entry before it came here.
  Sleeves sleeves = getCatalogueImplant()->getSleeves();
  // A kit's only sleeve is a candidate even if the implant is not related to it. Where the kit has
  // several, just those related to the implant compete.
  if (ofKit.size() == 1 && !findById(sleeves, ofKit[0]->getId())) sleeves.push_back(ofKit[0]);
  const auto deviation = [length = getLengthSleeve()](const SleevePointer& sleeve) {
    return std::abs(sleeve->getLength() - length);
  };
  return nearestOfKit(std::move(sleeves), *catalogueKit, *this,
                      "FindSleeveByKit Ex:Not unique sleeve found for ", deviation);
}

// Worked out on the first call and then kept, so m_kitSleeve has to be emptied whenever the kit,
// the sizes or the article change in a way that could lead to another sleeve.
const oxaImplant::KitSleeve& oxaImplant::kitSleeve() const {
  if (m_kitSleeve) return *m_kitSleeve;
  const int kit = getSurgicalKitEnum();
  KitSleeve sleeve{FindSleeveByKit(kit), {}};
  if (sleeve.article) {
    sleeve.definition = sleeve.article->getGeomParam();
    if (sleeve.definition.empty()) {
      logfile::diagnostics() << "check implant db, sleeve for kit enum " << kit
                             << " doesnt have a sleeve-geom\nempty geom_parm for " << kit << '\n';
    }
  }
  // For the older kits the makers' lists hold over the catalogue.
  const QString listed = ImplantEnvironment::current().getCatalogText(
      QString::fromStdString(getSleeveResourceName()), "SleeveDefinition");
  // The listed text is taken if the catalogue has none, or if the kit is an older one and the list
  // is not empty. For a newer kit with a catalogue definition the list is ignored. If both are
  // empty, so is the definition.
  if (sleeve.definition.empty() || (kit <= THOMMEN_Fully_Guided && !listed.isEmpty())) {
    sleeve.definition = listed.toStdString();
  }
  return m_kitSleeve.emplace(std::move(sleeve));
}

// Null writes empty texts under all five keys, so nothing of the previous sleeve is left. A sleeve
// without a kit clears the kit id alone.
void oxaImplant::storeSleeveIdentity(const zarn::ISleeve* sleeve) {
  const auto textOf = [&](std::string (zarn::ISleeve::*get)() const) {
    return sleeve ? QString::fromStdString((sleeve->*get)()) : QString();
  };
  const auto kit = sleeve ? sleeve->getSurgicalKit() : nullptr;
  setAttribute(this, sleeve ? QString::number(sleeve->getId()) : QString(), "sleeve_id");
  setAttribute(this, textOf(&zarn::ISleeve::getOrderCode), "sleeve_orderCode");
  setAttribute(this, textOf(&zarn::ISleeve::getName), "sleeve_name");
  setAttribute(this, textOf(&zarn::ISleeve::getDescription), "sleeve_description");
  setAttribute(this, kit ? QString::number(kit->getId()) : QString(), "sleeve_kitid");
}

// The parameters belong to the pair of implant and sleeve and are asked for at the present
// distance. Null if the entry, the sleeve or their relation is missing, which callers take as a
// sign to use the kit's rules or a default.
std::unique_ptr<zarn::ISleeveParametersAlgorithm> oxaImplant::getSleeveParameters(
    const zarn::ISleeve* sleeve) const {
  const auto entry = getCatalogueImplant();
  const auto relation = entry && sleeve ? entry->getImplantSleeve(sleeve->getId()) : nullptr;
  return relation ? relation->getParametersAlgorithm(getDistSleeve()) : nullptr;
}

// With several sleeves the last in catalogue order gives the text; with none it is empty.
std::string oxaImplant::getKitSleeveDescription() const {
  const Sleeves sleeves = getSleevesOfCurrentKit();
  return sleeves.empty() ? std::string() : sleeves.back()->getDescription();
}

Sleeves oxaImplant::getSleevesOfCurrentKit() const {
  const auto entry = getCatalogueImplant();
  Sleeves sleeves = entry ? entry->getSleeves() : Sleeves();
  // Goes by the kit that each sleeve names, not by the kit's list as nearestOfKit does. Sleeves
  // without a kit drop out.
  std::erase_if(sleeves, [id = zarn::Id(getSurgicalKitEnum())](const SleevePointer& sleeve) {
    const auto kit = sleeve->getSurgicalKit();
    return !kit || kit->getId() != id;
  });
  return sleeves;
}

// The direction is requested whether or not there is a rotation lock; the result tells only of the
// lock.
bool oxaImplant::getSleeveOralBuccal(ON_3dVector& direction) const {
  const CSleeveDefinition definition(getSleeveDefinitionText());
  definition.getOralBuccalDirection(direction);
  return definition.hasRotationLock();
}

// Withholding comes first and overrides both sources. After that either the catalogue or the kit's
// rules are enough.
bool oxaImplant::hasSleeveForKit(int kit) const {
  if (isWithheld(*this, kit)) return false;
  const auto entry = getCatalogueImplant();
  return (entry && findById(entry->getSurgicalKits(), kit)) || m_kitRules.isKitApplicable(kit);
}

// Each kit is listed once, in the order of the sleeves, while the descriptions get one entry per
// sleeve. Three sleeves of one kit give one kit and three descriptions, so the two lists cannot be
// matched by index. Descriptions are appended to what the list already holds.
std::vector<std::pair<int, QString>> oxaImplant::getSelectableKits(
    std::vector<QString>* sleeveDescriptions) const {
  std::vector<std::pair<int, QString>> kits;
  const auto entry = getCatalogueImplant();
  for (const SleevePointer& sleeve : entry ? entry->getSleeves() : Sleeves()) {
    const auto kit = sleeve->getSurgicalKit();
    // A sleeve without a kit adds no kit to the result, but its description is still added.
    const int id = kit ? static_cast<int>(kit->getId()) : NoKit;
    if (isWithheld(*this, id)) continue;
    if (kit && std::ranges::count(kits, id, &std::pair<int, QString>::first) == 0) {
      kits.emplace_back(id, QString::fromStdString(kit->getDescription()));
    }
    if (sleeveDescriptions) {
      sleeveDescriptions->push_back(QString::fromStdString(sleeve->getDescription()));
    }
  }
  return kits;
}
