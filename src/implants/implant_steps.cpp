// The steps and drill lengths for which the catalogue is asked before the kit's rules.

#include <QCoreApplication>

#include "catalogue/domain/entities.h"
#include "implants/implant_facts.h"
#include "implants/kits/kit_table.h"
#include "support/commands/application_event.h"

namespace {

using namespace oxaSurgicalKit;
using catalogue::isSameSize;
using catalogue::kSizeTolerance;
using Sleeve = oxaImplant::SleevePointer;

double outerDiameterOf(const Sleeve& sleeve) {
  return 2 * (sleeve->getInnerRadius() + sleeve->getThickness());
}

double lengthOf(const Sleeve& sleeve) { return sleeve->getLength(); }

// A size to compare: how to read it from a sleeve, and what the implant has now.
struct Measure {
  double (*of)(const Sleeve&);
  double current;
};

/// The nearest sleeve that lies in that direction in one measure and is the same in the other.
Sleeve findNext(const std::vector<Sleeve>& sleeves, Measure stepped, Measure kept, int direction) {
  Sleeve nearest;
  double least = HUGE_VAL;
  for (const Sleeve& sleeve : sleeves) {
    // Only the sign of the direction counts. From length 5 going down, a sleeve of 4 has a gap of
    // 1 and one of 6 a gap of -1, which is passed over. Direction 0 makes every gap 0 and so finds
    // nothing.
    const double gap = (stepped.of(sleeve) - stepped.current) * std::clamp(direction, -1, 1);
    // The tolerance keeps the present size from counting as a step. Of equal gaps the first sleeve
    // stays.
    if (gap > kSizeTolerance && gap < least && isSameSize(kept.of(sleeve), kept.current)) {
      nearest = sleeve;
      least = gap;
    }
  }
  return nearest;
}

}  // namespace

// Kits numbered from lastEnumSurgicalKit up, and two older ones, step from sleeve to sleeve of the
// catalogue. For all others the two searches below give null.
bool oxaImplant::usesCatalogueSleeveSteps() const {
  const int kit = getSurgicalKitEnum();
  return kit >= lastEnumSurgicalKit || kit == TRI_Kit_Pilot_DepthStop_deprecated ||
         kit == TRI_Kit_Pilot_NoDepthStop_deprecated;
}

// The outer diameter must stay the same, so a step in length never changes the hole that the
// sleeve needs.
Sleeve oxaImplant::findSleeveForLengthStep(int direction) const {
  if (!usesCatalogueSleeveSteps()) return nullptr;
  return findNext(getSleevesOfCurrentKit(), {lengthOf, getLengthSleeve()},
                  {outerDiameterOf, 2 * getSleeveOuterRadius()}, direction);
}

Sleeve oxaImplant::findSleeveForRadiusStep(int direction) const {
  if (!usesCatalogueSleeveSteps()) return nullptr;
  return findNext(getSleevesOfCurrentKit(), {outerDiameterOf, 2 * getSleeveOuterRadius()},
                  {lengthOf, getLengthSleeve()}, direction);
}

// With catalogue parameters a step goes straight to the largest or smallest distance, and
// direction 0 gives the table's distance. Without them, and for one family of kits in any case,
// the rules decide. sleeveLength receives the length that goes with the distance.
double oxaImplant::computeSleeveDistanceStep(int direction, double& sleeveLength) const {
  const Sleeve sleeve = isMerrowinKit(getSurgicalKitEnum()) ? nullptr : getCatalogueSleeve();
  const auto parameters = getSleeveParameters(sleeve.get());
  if (!parameters) return m_kitRules.computeSleeveDistanceStep(direction, sleeveLength);
  // The sleeve cannot be null here, since getSleeveParameters gives nothing for a null sleeve.
  sleeveLength = sleeve->getLength();
  if (direction == 0) return parameters->getTableDistance();
  return direction > 0 ? parameters->getMaxDistance() : parameters->getMinDistance();
}

// Computes without changing the implant; distance receives the distance that goes with the new
// length. If no sleeve lies in that direction, the present length and distance come back, which
// canChangeParameter reads as no step.
double oxaImplant::computeSleeveLengthStep(int direction, double& distance) const {
  if (!usesCatalogueSleeveSteps() || !getCatalogueImplant()) {
    return m_kitRules.computeSleeveLengthStep(direction, distance);
  }
  const Sleeve next = findSleeveForLengthStep(direction);
  const auto parameters = getSleeveParameters(next.get());
  distance = parameters ? parameters->getTableDistance() : getDistSleeve();
  return next ? next->getLength() : getLengthSleeve();
}

double oxaImplant::stepSleeveDistance(int direction, bool apply) {
  double length = 0;
  const double distance = computeSleeveDistanceStep(direction, length);
  // The length is set only if the distance was accepted; a negative one is refused. The computed
  // distance is returned either way.
  if (apply && setDistSleeve(distance)) setLengthSleeve(length);
  return distance;
}

double oxaImplant::stepSleeveLength(int direction, bool apply) {
  SleeveSizes sizes = getSleeveSizes();
  sizes.length = computeSleeveLengthStep(direction, sizes.distance);
  if (apply) {
    // Must be found before the sizes are stored: the search starts from the stored length, and
    // afterwards it would find the sleeve after this one.
    const Sleeve next = findSleeveForLengthStep(direction);
    setSleeveSizes(sizes);
    // The next sleeve has the same outer diameter but may divide it differently between inner
    // radius and thickness.
    if (next) takeSleeveRadii(*next);
  }
  return sizes.length;
}

// Keeps length and distance and takes the radii. The identity is stored after the sizes, so that
// the sleeve given here is the one recorded.
void oxaImplant::takeSleeveRadii(const zarn::ISleeve& sleeve) {
  setSleeveSizes(
      {getLengthSleeve(), getDistSleeve(), sleeve.getInnerRadius(), sleeve.getThickness()});
  storeSleeveIdentity(&sleeve);
  // Needed here because setSleeveSizes updates the drills only when the distance changes, and it
  // does not.
  updatePilotDrills();
}

// An implant with a catalogue sleeve can change to another one of the catalogue but not to a free
// size. The rules are asked only where there is no such sleeve.
bool oxaImplant::canStepSleeveInnerRadius(int direction) const {
  return findSleeveForRadiusStep(direction) ||
         (!getCatalogueSleeve() && m_kitRules.canStepSleeveInnerRadius(direction));
}

bool oxaImplant::canStepSleeveOuterRadius(int direction) const {
  return findSleeveForRadiusStep(direction) ||
         (!getCatalogueSleeve() && m_kitRules.canStepSleeveOuterRadius(direction));
}

// The number of steps gives just the direction in the catalogue: 3 moves one sleeve on, like 1.
// The rules receive the number itself.
bool oxaImplant::stepSleeveInnerRadius(int steps) {
  const Sleeve next = findSleeveForRadiusStep(steps);
  if (!next) return !getCatalogueSleeve() && m_kitRules.stepSleeveInnerRadius(steps);
  takeSleeveRadii(*next);
  // The other sleeve may not be made for this distance.
  applyKitSleeveDistance();
  return true;
}

// For catalogue sleeves a step outwards is the same change of sleeve as for the inner radius. A
// free sleeve moves by 0.005 per step.
bool oxaImplant::stepSleeveOuterRadius(int steps, bool moveInner) {
  if (!canStepSleeveOuterRadius(steps)) return false;
  if (findSleeveForRadiusStep(steps)) return stepSleeveInnerRadius(steps);

  const double step = 0.005 * steps;
  SleeveSizes sizes = getSleeveSizes();
  double innerRadius = sizes.innerRadius + step;
  // Keeps the bore from closing while the outer radius still takes its step. With moveInner, inner
  // radius 0.003, thickness 0.5 and one step down, the bore becomes 0.1 and the thickness 0.503 -
  // 0.005 - 0.1 = 0.398, so the outer radius is 0.498.
  if (innerRadius < 0.001) {
    innerRadius = 0.1;
    sizes.thickness = sizes.outerRadius() + step - innerRadius;
  }
  // Moving the inner radius keeps the wall and shifts both radii; otherwise the bore stays and the
  // wall takes the step. The Alt key has the same effect as moveInner.
  if (moveInner || ImplantEnvironment::current().keyModifiers().testFlag(Qt::AltModifier)) {
    sizes.innerRadius = innerRadius;
  } else {
    sizes.thickness += step;
  }
  // At either limit the wall stops, and the outer radius no longer follows the whole step.
  sizes.thickness = std::clamp(sizes.thickness, 0.001, 7.0);
  setSleeveSizes(sizes);
  return true;
}

// The scan body is reported as outdated even if the step was refused; the result tells whether the
// diameter changed.
bool oxaImplant::stepImplantDiameter(int direction, bool force) {
  const bool stepped = m_kitRules.stepImplantDiameter(direction, force);
  ImplantEnvironment::current().notify().scanBodyOutdated(*this);
  return stepped;
}

bool oxaImplant::stepImplantLength(int direction, bool force) {
  const bool stepped = m_kitRules.stepImplantLength(direction, force);
  ImplantEnvironment::current().notify().scanBodyOutdated(*this);
  return stepped;
}

// Tries the step without applying it. Direction 0 asks whether either direction is possible.
bool oxaImplant::canChangeParameter(ImplantParameter parameter, int direction) const {
  if (direction == 0) return canChangeParameter(parameter, -1) || canChangeParameter(parameter, 1);
  double other = 0;
  switch (parameter) {
    case ImplantParameter::Diameter:
      // In one edition the control for the diameter stands for the sleeve distance, so the answer
      // must be about that.
      return ImplantEnvironment::current().edition.isFaltrumEdition()
                 ? canChangeParameter(ImplantParameter::SleeveDistance, direction)
                 : canStepDiameter(other, direction);
    case ImplantParameter::Length:
      return canStepImplantLength(other, direction);
    case ImplantParameter::SleeveInnerRadius:
      return canStepSleeveInnerRadius(direction);
    case ImplantParameter::SleeveOuterRadius:
      return canStepSleeveOuterRadius(direction);
    case ImplantParameter::SleeveLength:
      return !isSameSize(computeSleeveLengthStep(direction, other), getLengthSleeve());
    case ImplantParameter::SleeveDistance:
      // At the largest distance a step up computes the same distance again, so the answer is
      // false.
      return !isSameSize(computeSleeveDistanceStep(direction, other), getDistSleeve());
  }
  return true;
}

// Direction 0 moves the sleeve to the distance given by the catalogue or the rules. The user is
// told only if that changed it, and not in one edition or for two of the kits.
void oxaImplant::applyKitSleeveDistance() {
  // The state has to be captured before the step, or there would be no old distance to compare
  // with.
  const ImplantFacts before(*this);
  stepSleeveDistance(0);
  if (before.distanceIs(getDistSleeve()) || before.environment.edition.isFaltrumEdition() ||
      before.kitIs(BioHorizons_Kit, TRI_Kit_Pilot_DepthStop_deprecated)) {
    return;
  }
  before.environment.postMessage(
      CTarveluneEvent::ErrorMessage,
      QCoreApplication::translate("ObjectImplant",
                                  "Applying the surgical kit changed the position of the sleeve."));
}

// For four kits the catalogue is not asked at all. For the others the rules step in when it has no
// parameters for the sleeve.
double oxaImplant::getDrillLength() const {
  static const KitSet byRulesAlone{AlphaBioSleeve, Merrowin, Merrowin_pilot, Travex_Long};
  const auto parameters = byRulesAlone.contains(getSurgicalKitEnum())
                              ? nullptr
                              : getSleeveParameters(getCatalogueSleeve().get());
  return parameters ? parameters->getDrillLength() : m_kitRules.getDrillLength();
}

// For three kits a whole length is replaced by its marking: 29 becomes 15.5. The comparison is
// exact, so 30 comes back as 30, as does 29 with any other kit.
double oxaImplant::getPlanDrillLength() const {
  static const KitSet thommenKits{Thommen_Kit, Thommen_Outer, Thommen_Inner};
  constexpr std::pair<double, double> kMarkings[] = {{29, 15.5}, {34, 20}, {40, 26.5}};
  const double length = getDrillLength();
  for (const auto& [whole, marked] : kMarkings) {
    if (length == whole && thommenKits.contains(getSurgicalKitEnum())) return marked;
  }
  return length;
}

// Unlike the drill length, the offset has no rule to fall back on and is 0 without catalogue
// parameters.
double oxaImplant::getDrillOffset() const {
  const auto parameters = getSleeveParameters(getCatalogueSleeve().get());
  return parameters ? parameters->getDrillOffset() : 0;
}
