/*
 * Finds implants in a document and creates new ones from the catalogue. Listing the current
 * version admits one implant per tooth number, and the numbering of fixation pins builds on that
 * list and its order. Both creation functions set what they know on a fresh implant and then let
 * the database complete it, falling back to a generic cylinder.
 */
#include "implants/implant_lookups.h"

#include "casefile/document/document.h"
#include "catalogue/database/database.h"
#include "implants/implant.h"
#include "implants/implant_environment.h"
#include "kernel/base/log.h"

namespace {

// The first implant with a given FDI number stays; a later one is logged and left out.
bool appendImplantUniqueTooth(std::vector<oxaImplant*>& implants, oxaImplant* implant) {
  if (std::ranges::count(implants, implant->getFdiNumber(), &oxaImplant::getFdiNumber) > 0) {
    logfile::diagnostics() << "duplicate insert detected! at " << implant->getFdiNumber() << '\n';
    return false;
  }
  implants.push_back(implant);
  return true;
}

void fillOrMakeGeneric(oxaImplant& implant) {
  const db::IDatabase* database = ImplantEnvironment::current().database();
  // The database receives only the implant, so callers must set the search values on it
  // beforehand. Without a database, or when filling fails, the values below replace them, and a
  // requested order code ends up as "unknown".
  if (database && database->fillImplantFromCatalogue(implant, false, false)) return;
  implant.setCompany("Generic");
  implant.setSeries("Cylinder");
  implant.setDiameterText("4.00");
  implant.setLengthText("8.00");
  implant.setSurfaceType({});
  implant.setOrderCode("unknown");
}

}  // namespace

std::vector<oxaImplant*> getImplants(const oxaDocument& document, Scope scope) {
  std::vector<oxaImplant*> implants = document.objectsOf<oxaImplant>(scope);
  if (scope == Scope::CurrentVersion) {
    // The exchange empties the list while the loop runs over the old contents, so the same vector
    // can be refilled without duplicates.
    for (oxaImplant* implant : std::exchange(implants, {})) {
      appendImplantUniqueTooth(implants, implant);
    }
  }
  // Other scopes may hold several implants with one tooth number; the stable sort leaves those in
  // document order.
  std::ranges::stable_sort(implants, {}, &oxaImplant::getUniversalToothNumber);
  return implants;
}

oxaImplant* findImplantByNumbers(const oxaDocument& document, int quadrant, int position) {
  for (oxaImplant* implant : document.objectsOf<oxaImplant>(Scope::CurrentVersion)) {
    if (implant->quadrant == quadrant && implant->position == position) return implant;
  }
  return nullptr;
}

int getFixationPinNumber(const oxaDocument& document, const oxaImplant& implant) {
  const auto implants = getImplants(document, Scope::CurrentVersion);
  int number = 0;
  // One counter runs through both kinds, pins first: with two pins and one screw, the screw gets
  // number 3 wherever it sits in the mouth. An implant of neither kind gets 0.
  for (const auto isOfKind : {&oxaImplant::isPifFixationPin, &oxaImplant::isFaltrumFixationScrew}) {
    for (const oxaImplant* other : implants) {
      if (!(other->*isOfKind)()) continue;
      ++number;
      if (other == &implant) return number;
    }
  }
  return 0;
}

std::unique_ptr<oxaImplant> createImplantFromCatalogue(const std::string& company,
                                                       const std::string& series,
                                                       const std::string& lengthText,
                                                       const std::string& diameterText,
                                                       int quadrant, int position) {
  auto implant = std::make_unique<oxaImplant>(quadrant, position);
  implant->setCompany(company);
  implant->setSeries(series);
  implant->setLengthText(lengthText);
  implant->setDiameterText(diameterText);
  fillOrMakeGeneric(*implant);
  return implant;
}

std::unique_ptr<oxaImplant> createImplantByOrderCode(const std::string& orderCode, int quadrant,
                                                     int position) {
  auto implant = std::make_unique<oxaImplant>(quadrant, position);
  // Company and series are emptied so that the order code is what remains to identify the implant.
  implant->setCompany({});
  implant->setSeries({});
  implant->setOrderCode(orderCode);
  fillOrMakeGeneric(*implant);
  return implant;
}
