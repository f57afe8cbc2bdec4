#pragma once

#include <QString>

/// One implant's block of the surgical plan. The texts are plain and partly the catalogue's, so a
/// writer of HTML escapes them; the exceptions are `drillSymbol` and a "<br/>" in `kitName`.
struct DrillingPlanRecord {
  QString sleevePosition;
  /// What the drill stop adds to implant, distance and sleeve; may be empty.
  QString drillOffset;
  QString drillLength;
  QString sleeveLength;
  QString drillFormula;
  QString kitName;
  QString remark;
  QString sleeveInnerDiameter;
  /// These two for Straumann's T-sleeves only. The symbol is a blank and an HTML entity.
  QString drillName;
  QString drillSymbol;
  /// The same as `remark`.
  QString note;
};
