#pragma once

#include <QString>
#include <vector>

#include "kernel/base/vertex.h"

class CTarveluneDoc;
struct JawSplit;
class IViewedArch;

/// Points along the current jaw's arch, from one end to the other, on a spline through its
/// handles, as the user placed them; none before there are handles.
std::vector<Point3d> archPoints(const IViewedArch& arch, int count = 25);

/// Whether the current jaw's arch runs through the other jaw's crowns in the case's CT: where the
/// rows of teeth are told apart, by `split`, where they part (`archBeyondTheSplit`), else, or where
/// most of the arch keeps among the cusps, by the crowns' enamel; false where the CT cannot tell.
bool archLiesInTheOtherJaw(const CTarveluneDoc& doc, const JawSplit* split);

/// What the user is told of such an arch, for the case's jaw.
QString archInTheOtherJawText(bool upperCase);
