// Replacing an implant by its neighbour in the series, and what that means for its kit.

#include <vtkPolyData.h>

#include <QCoreApplication>

#include "catalogue/database/database.h"
#include "implants/kits/kit_checks.h"
#include "implants/kits/kit_selection.h"
#include "implants/kits/kit_table.h"
#include "implants/kits/maker_conditions.h"
#include "support/commands/application_event.h"
#include "support/texts/strings.h"

namespace {

using namespace oxaSurgicalKit;
using catalogue::isSameSize;
using Facts = const ImplantFacts&;

// `step` is the database's length or diameter search, which take the same arguments. Without a
// database there is no neighbour, and the callers then leave the implant as it was.
std::optional<SteppedImplant> findNeighbour(Facts f, decltype(&db::IDatabase::stepLength) step,
                                            int direction) {
  const db::IDatabase* database = f.environment.database();
  if (!database) return std::nullopt;
  const oxaImplant& implant = f.implant;
  return (database->*step)(implant.getCompany(), implant.getSeries(), implant.getLengthText(),
                           implant.getDiameterText(), implant.getSurfaceType(), direction);
}

// A size's text is replaced only if its number differs, so "10.0" doesn't overwrite "10". An empty
// text means that the neighbour says nothing of that size, and the old one stays.
void become(oxaImplant& implant, const SteppedImplant& next) {
  const auto differs = [](const std::string& text, double size) {
    return !text.empty() && toDoubleCLocaleStd(text) != size;
  };
  implant.setOrderCode(next.orderCode);
  if (differs(next.lengthText, implant.getLength())) implant.setLengthText(next.lengthText);
  if (differs(next.diameterText, implant.getDiameter())) implant.setDiameterText(next.diameterText);
  implant.setImplantModel(next.model);
}

bool canStepFaltrumLength(Facts f, double& length, int direction) {
  // Set before any refusal, because a forced step goes on with this length even when the answer is
  // false.
  length = f.length + (direction > 0 ? 1 : -1);
  if (f.series.has("Mini ")) return false;
  const int rounded = f.implant.getLengthRounded();
  if (f.series.has("Fixation ")) {
    // Fixation pins step only between 4 and 8, up from the one and down from the other.
    if (!(rounded == 4 && direction > 0) && !(rounded == 8 && direction < 0)) return false;
    length = direction > 0 ? 8 : 4;
    return true;
  }
  const int guide = f.implant.getGuideNumber();
  // The shorter implant and its guide must still add up to a drill of 11: from 8 with guide 3 they
  // would give 7 + 3 = 10.
  if (direction < 0 && ((rounded == 8 && guide <= 3) || (rounded == 9 && guide <= 2))) return false;
  const double drill = guide + length;
  // The large posterior implants need a drill of 11 or 12. The others may go up to 16 but not
  // below a length of 8: with guide 2, a step from 14 to 15 would need 17 and is refused.
  return isLargePosterior(f) ? drill > 10.999 && drill < 12.001 : drill < 16.001 && length > 7.999;
}

/// Makers whose kit depends on the diameter, even where the user had chosen a Versah kit.
bool choosesKitByDiameter(Facts f) {
  return f.series.has("ELEMENT", "CONTACT", "ANKYLOS", "XiVE", "C-TECH") ||
         f.company.has("BIOMET 3i", "Dentsply", "DENTSPLY", "Straumann", "Anthogyr", "Osstem",
                       "Dentaurum", "Nobel", "VORTAL", "C-TECH", "PIF");
}

/// The kit that the user had comes back if it still suits.
void renewKitForDiameter(Facts before, oxaImplant& implant) {
  if (isVersahKit(before.kit) && !choosesKitByDiameter(before)) {
    implant.setSurgicalKit(before.kit);
  } else {
    selectSurgicalKit(implant, before.company.has("PIF") && !before.isPifPin);
  }
  // The implant already has its new size here, so this asks whether the old kit has a sleeve for
  // that size.
  if (implant.getSurgicalKitEnum() != before.kit && implant.hasSleeveForKit(before.kit)) {
    implant.setSurgicalKit(before.kit);
  }
}

/// Lengths at which a kit begins or ends.
void renewKitForLength(Facts before, oxaImplant& implant, int direction) {
  const bool steps = direction != 0;
  // The lengths tested here are those being left, in either direction. A direction of 0 changes no
  // length and skips them.
  if (steps && before.lengthIs(19) && before.company.has("Astra"))
    implant.setSurgicalKit(Astra_Kit);
  if (const int kit = implant.getSurgicalKitEnum(); isVersahKit(kit)) implant.setSurgicalKit(kit);
  if (steps && before.lengthIs(17) && before.series.has("OsseoSpeed")) {
    for (const int kit : {Dentsply_EV_Kit, steco_EV_Kit}) {
      // Where both kits have a sleeve, steco_EV_Kit stays, as it is set last.
      if (implant.hasSleeveForKit(kit)) implant.setSurgicalKit(kit);
    }
  }
}

void renewSleeveForLength(Facts before, oxaImplant& implant) {
  // Straumann's longest drill may no longer reach.
  for (int tries = 0; tries < 2; ++tries) {
    // Each try moves the sleeve by one step and the next one measures again, so the distance drops
    // by two steps at most.
    if (implant.getSurgicalKitEnum() == Straumann_Kit && implant.getDrillStopOffset() < 0) {
      implant.stepSleeveDistance(-1);
    }
  }
  const ImplantFacts now(implant);
  // The neighbour may have the same length, and then kit and distance need no renewal.
  if (now.lengthIs(before.length)) return;
  if (now.kit == Travex_Long || (now.lengthIs(18) && now.company.is("Straumann"))) {
    selectSurgicalKit(implant);
  }
  // Runs after the kit may have changed, so that the distance is settled for the kit now in place.
  implant.stepSleeveDistance(0);
  if (now.company.is("PIF") && now.lengthIs(16)) selectSurgicalKit(implant);
}

}  // namespace

bool CImplantKitRules::canStepImplantLength(double& length, int direction) const {
  const ImplantFacts f(m_implant);
  if (isFaltrumKit(f.kit)) return canStepFaltrumLength(f, length, direction);
  // Where the catalogue has no further length the step is 0, and the last line then refuses it.
  length = f.length + m_implant.getLengthStep(direction);
  if (f.kit == Travex_Tandel && f.company.is("PIF") && isSameSize(length, 16)) return false;
  if (f.series.has("OsseoSpeed EV") && length >= 16.999) return false;
  return !f.lengthIs(length);
}

// `force` overrides only canStepImplantLength. The Versah limit, which lets 14 pass and stops 15,
// and a missing neighbour still end the step with the implant unchanged.
bool CImplantKitRules::stepImplantLength(int direction, bool force) {
  const ImplantFacts before(m_implant);
  double length = 0;
  if (!canStepImplantLength(length, direction) && !force) return false;
  if (isVersahKit(before.kit) && length > 14.00001) return false;

  // Faltrum's implants come in every whole length, and are no articles of the catalogue.
  std::optional<SteppedImplant> next;
  // This goes by the company, whereas canStepImplantLength goes by the kit, so a Faltrum implant
  // in another kit gets its length from getLengthStep but still skips the database.
  if (before.company.is("Faltrum")) {
    next.emplace().lengthText = std::to_string(std::lround(length));
  } else {
    next = findNeighbour(before, &db::IDatabase::stepLength, direction);
  }
  if (!next) return false;

  // From here on the implant has its new size, and `before` supplies the old values to compare
  // with. The kit is renewed ahead of the sleeve, whose rules depend on the kit.
  become(m_implant, *next);
  warnOsteotomyDepth(m_implant, before.length);
  renewKitForLength(before, m_implant, direction);
  renewSleeveForLength(before, m_implant);
  m_implant.updatePilotDrills();
  return true;
}

bool CImplantKitRules::stepImplantDiameter(int direction, bool force) {
  const ImplantFacts before(m_implant);
  if (before.environment.edition.isFaltrumEdition()) {
    // In this edition a diameter step moves the sleeve instead, and the result tells whether it
    // moved.
    return m_implant.stepSleeveDistance(direction) != 0;
  }
  double diameter = 0;
  if (direction != 0 && !force && !m_implant.canStepDiameter(diameter, direction)) return false;
  const auto next = findNeighbour(before, &db::IDatabase::stepDiameter, direction);
  if (!next) return false;

  become(m_implant, *next);
  m_implant.setImplantColor(next->color);
  // The neighbour in diameter may come in other lengths. From 10 to 11.5 passes silently, from 10
  // to 12 is reported.
  if (std::abs(m_implant.getLength() - before.length) > 1.5) {
    before.environment.postMessage(
        CTarveluneEvent::KitErrorMessage,
        QCoreApplication::translate(
            "ObjectImplant",
            "Changing the implant diameter caused a change of the length of the implant"));
  }
  renewKitForDiameter(before, m_implant);
  m_implant.updatePilotDrills();
  m_implant.applyKitSleeveDistance();
  if (!before.diameterIs(m_implant.getDiameter())) {
    // Reported before the abutment is reset, while the implant still has the one that no longer
    // fits.
    before.environment.notify().abutmentNoLongerFits(m_implant);
    m_implant.setAbutment("free");
  }
  applyKitSleeveDefaults();
  return true;
}
