#pragma once

#include <QString>
#include <vector>

#include "kernel/base/vertex.h"

class CTarveluneDoc;
struct RowsOfTeeth;
class IViewedArch;

/// Points along the current jaw's arch, from one end to the other, on a spline through its
/// handles, as the user placed them; none before there are handles.
std::vector<Point3d> archPoints(const IViewedArch& arch, int count = 25);

/// Which jaw's crowns the current jaw's arch runs through in the case's CT.
enum class ArchJaw {
  Own,
  Other,
  /// No split is found, and the arch runs where the rows' crowns interlock and touch, so that
  /// they cannot be told apart along it.
  CannotTell,
};
/// Where the rows of teeth are told apart, by where they part (`archBeyondTheSplit`); else, by
/// whose tooth its points lie in (`archAmongTheRows`); else, or where most of the arch keeps
/// among the cusps, by the crowns' enamel. Own where the CT has nothing to tell.
ArchJaw archJaw(const CTarveluneDoc& doc, const RowsOfTeeth* rows);
inline bool archLiesInTheOtherJaw(const CTarveluneDoc& doc, const RowsOfTeeth* rows) {
  return archJaw(doc, rows) == ArchJaw::Other;
}

/// What the user is told of such an arch, for the case's jaw.
QString archInTheOtherJawText(bool upperCase);

/// What the user is told where the CT cannot tell which jaw's crowns the arch runs through.
QString archJawUntoldText(bool upperCase);
