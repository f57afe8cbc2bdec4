/*
 * Decides which Vortal scan bodies fit an implant and where they sit. `selectForImplant` settles
 * one series by fixed names and otherwise looks for its own name among those that `candidateNames`
 * derives from abutment, order code, series and diameter. Each body thus answers for itself, and
 * the names in these tables must equal the registered ones exactly.
 */
#include "implants/catalogue_text.h"
#include "implants/scanbodies/maker_rules.h"
#include "implants/scanbodies/maker_scan_bodies.h"

using namespace maker_rules;

VortalScanBody::VortalScanBody(std::string name, bool seatOnAbutment)
    : MakerScanBody(name, "ABUTMENTS", name), m_seatOnAbutment(seatOnAbutment) {
  setForAbutment(seatOnAbutment);
}

bool VortalScanBody::selectForImplant(const oxaImplant& implant) const {
  if (!CatalogueText(implant.getCompany()).has("Vortal")) return false;
  // This series never reaches the tables below: one body needs its exact abutment, the other fits
  // whatever the abutment, and all other names are refused.
  if (contains(implant.getSeries(), "FUbo")) {
    if (getName() == "W3725.0440") return implant.getOrderCodeAbutment() == "W8110.0880";
    return getName() == "W5300.0990";
  }
  for (const std::string& name : candidateNames(implant)) {
    if (name == getName()) return true;
  }
  return false;
}

std::vector<std::string> VortalScanBody::candidateNames(const oxaImplant& implant) const {
  const std::string abutment = implant.getOrderCodeAbutment();
  const std::string code = implant.getOrderCode();
  const std::string series = implant.getSeries();
  std::vector<std::string> names;
  // Adds the name of the first diameter that matches, at most one, and tells whether it did, so
  // that callers can fall back to another table.
  const auto appendBy = [&](std::initializer_list<std::pair<double, const char*>> byDiameter) {
    for (const auto& [diameter, name] : byDiameter) {
      if (diameterIs(implant, {diameter})) {
        names.push_back(name);
        return true;
      }
    }
    return false;
  };

  if (!abutment.empty()) {
    if (containsAny(abutment, {"T6693", "H6695", "H6697", "G6693", "G6695", "G6697"})) {
      if (!appendBy({{5.0, "T4175.7740"}})) {
        appendBy({{3.3, "T4175.4460"}, {3.8, "T4175.4460"}, {4.3, "T4175.4460"}});
      }
    } else if (contains(abutment, "W8110.0880")) {
      names.push_back("W3725.0440");
    }
  }
  const bool ombrell = contains(series, "Ombrell");
  // Leaves only what the abutment contributed above; the bodies chosen by code and diameter are
  // not offered.
  if (ombrell && contains(series, "Monobloc")) return names;

  const bool bruntex = contains(series, "Bruntex");
  if (ombrell && contains(series, "Hexalobe")) {
    names.push_back("vortal_G9381");
  } else if (contains(code, "G3328")) {
    appendBy({{3.3, "vortal_G4175_2250"},
              {3.8, "vortal_G4175_4480"},
              {4.3, "vortal_G4175_4480"},
              {5.0, "vortal_G4175_6130"}});
  } else if (!contains(code, "H3318")) {
    if (diameterIs(implant, {4.0}) && bruntex) {
      names.push_back("vortal_G4175_4480");
    } else if (diameterIs(implant, {5.0}) && bruntex) {
      names.push_back("vortal_G4175_6130");
    }
  } else {
    appendBy({{3.3, "vortal_H4175_2250"}, {3.8, "vortal_H4175_2870"}, {4.3, "vortal_H4175_4480"}});
  }

  // This runs in addition to the chain above, so a name can be added twice: code with "H3318", 3.8
  // mm and no "Bruntex" gives "vortal_H4175_2870" both times. That does no harm, as the caller
  // only tests whether its name is present.
  const bool byBruntex = bruntex && appendBy({{3.3, "vortal_G4175_2250"},
                                              {3.8, "vortal_G4175_4480"},
                                              {4.3, "vortal_G4175_4480"},
                                              {5.0, "vortal_G4175_6130"}});
  // Also reached by a "Bruntex" implant whose diameter is not in that table, such as 6.0, which
  // then gets only what follows.
  if (!byBruntex) {
    if (contains(series, "Fubo")) {
      names.push_back("vortal_fubo_multi_cap");
    } else {
      appendBy(
          {{3.3, "vortal_H4175_2250"}, {3.8, "vortal_H4175_2870"}, {4.3, "vortal_H4175_4480"}});
    }
  }
  if (diameterIs(implant, {6.0, 5.0}) && !containsAny(code, {"G3304", "G3306", "G3328"}))
    names.push_back("vortal_H4175_7760");
  return names;
}

ON_Xform VortalScanBody::computePlacement(const oxaImplant& implant) const {
  const ON_Xform placement = implant.getPlacement();
  if (!m_seatOnAbutment) return placement;
  // These two bodies are seated with `refine` false; every other body on an abutment passes true.
  const bool refine = !isOneOf(getName(), {"W3725.0440", "W5300.0990"});
  return seated(implant, placement, refine);
}
