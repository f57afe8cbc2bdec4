#pragma once

#include "implants/implant_facts.h"

// What more than one of the kits' tables asks about a maker's implant.

inline bool begoSleeveFits(const ImplantFacts& f) {
  const bool isTooShort = f.series.has(" S") && f.lengthIs(7) && f.diameterIs(3.25, 3.75);
  return !f.series.has(" Mini", " RI") && !isTooShort && f.diameterCode <= 4500;
}

inline bool thommenFullyGuidedFits(const ImplantFacts& f) {
  return f.diameter >= 3.499 && f.diameter <= 4.501 && f.length >= 6.499 && f.length <= 12.501;
}

inline bool navigatorKitFits(const ImplantFacts& f) {
  return f.company.has("BIOMET 3i") && f.environment.isSet("useZarn3i") &&
         f.environment.hasNavigatorParams(f.orderCode.text().toStdString());
}

inline bool zimmerKitFits(const ImplantFacts& f) {
  return f.company.is("Zimmer") && !f.listed("tubeName").isEmpty();
}

inline bool keystoneKitFits(const ImplantFacts& f) {
  return f.company.has("Keystone Dental") && !f.series.is("Prima Plus Implant");
}

/// Faltrum's short and wide implants.
inline bool isLargePosterior(const ImplantFacts& f) {
  return f.series.has("Lp (", "Large Posterior");
}

/// The shortest of Straumann's drills that reaches the apex, or else the longest.
inline double straumannDrillStop(const ImplantFacts& f) {
  const int total = catalogue::toMicrometres(f.totalLength());
  return total <= 16000 ? 16 : total <= 20000 ? 20 : 24;
}
