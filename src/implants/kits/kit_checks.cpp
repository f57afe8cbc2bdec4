/*
 * Answers questions about whether an implant, a kit and a sleeve go together, mostly by comparing
 * the implant's series, diameter and length with fixed limits. The checks build an ImplantFacts
 * from the implant and read from that, and they hold no state between calls. setSleeveDimensions
 * is the one that changes the implant, and warnOsteotomyDepth the one that shows a message.
 */
#include "implants/kits/kit_checks.h"

#include <QRegularExpression>
#include <map>

#include "catalogue/database/database.h"
#include "implants/implant_facts.h"
#include "implants/kits/kit_table.h"
#include "support/prompts/user_prompts.h"
#include "support/settings/settings.h"

using namespace oxaSurgicalKit;

// The list holds text, read with atoi. Empty entries are skipped because atoi would turn them into
// 0, which would black-list the kit with that number.
bool isKitBlackListed(int kit) {
  return std::ranges::any_of(
      ImplantEnvironment::current().blackListedKits,
      [kit](const std::string& text) { return !text.empty() && std::atoi(text.c_str()) == kit; });
}

// Lengths from 6 mm down need a diameter of 4.2 or 5: a 6 mm implant of 3.75 fails, one of 8 mm
// passes. Pins skip all these limits.
bool oxaImplant::fitsTravexLumoKit() const {
  const ImplantFacts f(*this);
  return f.isPifPin || (f.series.has("HX7", "HQ7", "Fenwa", "K7", "R4") && f.length < 15.999 &&
                        f.diameter < 5.999 && (f.diameterIs(4.2, 5) || f.length > 6.001));
}

bool fitsTravexTandelKit(const oxaImplant& implant) {
  const ImplantFacts f(implant);
  if (!f.series.has("K7", "R4") || f.length >= 15.999) return false;
  const std::string abutment = implant.getOrderCodeAbutment();
  // Without an abutment, series and length decide alone. With one, the catalogue must list it for
  // this kit, and without a database the answer is no.
  if (abutment.empty()) return true;
  const db::IDatabase* database = f.environment.database();
  return database &&
         std::ranges::any_of(
             database->getAbutmentsOfImplant(implant.getCompany(), implant.getOrderCode(),
                                             Travex_Tandel),
             [&](const std::string& text) { return text.find(abutment) != std::string::npos; });
}

bool setSleeveDimensions(oxaImplant& implant, double length, double outerDiameter,
                         double innerDiameter) {
  if (outerDiameter < innerDiameter || length < 0.001 || innerDiameter < 0.002) return false;
  // Diameters become a radius and a wall: 5 outside and 4 inside give 2 and 0.5. Equal diameters
  // pass, with a wall of 0.
  implant.setSleeveSizes({.length = length,
                          .distance = implant.getDistSleeve(),
                          .innerRadius = innerDiameter / 2,
                          .thickness = (outerDiameter - innerDiameter) / 2});
  return true;
}

bool isThommenGuidedImplant(const oxaImplant& implant) {
  const ImplantFacts f(implant);
  return f.company.has("Thommen") && ((f.series.has("ELEMENT") && f.diameterIs(3.5, 4, 4.5)) ||
                                      (f.series.has("CONTACT") && f.diameterIs(4, 4.5, 5)));
}

SleeveDistanceRange getSleeveDistanceRange(const oxaImplant& implant) {
  const ImplantFacts f(implant);
  if (f.kitIs(Thommen_Outer, Thommen_Inner) || isThommenGuidedImplant(implant)) {
    // Each listed length and its maximum add up to 19.6 mm, for example 12.5 + 7.1. Other lengths
    // get 8.
    static const std::map<int, double> maxima = {
        {12500, 7.1}, {14000, 5.6}, {15500, 4.1}, {17000, 2.6}};
    const auto found = maxima.find(f.lengthCode);
    return {2, found == maxima.end() ? 8 : found->second};
  }
  if (f.orderCode.has("042.70")) return {-6, 8};
  if (f.kitIs(Vortal_pilot_sleeve, Vortal_pilot_sleeve_23)) return {0, 44.9};
  return {0.1, 24.9};
}

void warnOsteotomyDepth(const oxaImplant& implant, double oldLength) {
  constexpr KitRange kR2Gate{MegaGen_R2Gate_First, MegaGen_R2Gate_Last};
  const ImplantFacts f(implant);
  if (std::abs(f.length - oldLength) < 0.01 || !kR2Gate.contains(f.kit) || f.length <= 13.001)
    return;
  f.environment.show({.text =
                          "Maximum osteotomy depth allowed with the selected MegaGen R2Gate kit "
                          "is 13mm. If further depth needed freehand approach will be required.",
                      .modal = false});
}

bool isKnownOrderCodePattern(const std::string& orderCode) {
  const auto matches = [&](const TextSetting& setting, const char* rest) {
    const QString prefix = setting.value();
    // The prefix is escaped so that its characters count literally, and the whole code must match.
    // With the prefix QV, QV-W3480 matches. An empty prefix switches its family off.
    const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(prefix) + rest));
    return !prefix.isEmpty() && pattern.match(QString::fromStdString(orderCode)).hasMatch();
  };
  return matches({"Catalogue/abutmentPrefix1", "QV"}, "-[NSW][AO1-5][0-9]{3}") ||
         matches({"Catalogue/abutmentPrefix2", ""}, "-[NSW][A1-5][0-9]{3}");
}
