#pragma once

// The guided-surgery kit and sleeve of an implant in the Travex edition, by article number and
// description, as the surgical plan lists them.

#include <QString>

/// What the lookups read of an implant.
struct TravexImplantFacts {
  int kit = 0;
  /// Tested for substrings, case-sensitively.
  QString series;
  bool fixationPin = false;
  double sleeveLength = 0;
  double sleeveOuterRadius = 0;
};

/// The codes of the maker's two conical-connection implant lines, as its series names hold them.
inline constexpr const char* kConicalConnectionLineCodes[] = {"CCS", "CCN"};

/// The kit's article number, and its description in `description`; both empty when no kit
/// applies.
QString getTravexKit(const TravexImplantFacts& implant, QString& description);
/// The sleeve's article number, and its description in `description`; both empty when no sleeve
/// applies. Lengths count in whole micrometres.
QString getTravexSleeve(const TravexImplantFacts& implant, QString& description);
