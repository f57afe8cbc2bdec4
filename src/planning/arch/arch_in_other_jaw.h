#pragma once

#include <QString>
#include <vector>

#include "kernel/base/vertex.h"

class CTarveluneDoc;
class vtkParametricSpline;

/// Points along the arch's curve, from one end to the other.
std::vector<Point3d> archPoints(vtkParametricSpline& spline, int count = 25);

/// Whether the current jaw's arch runs through the other jaw's crowns in the case's CT, whether or
/// not the rows of teeth can be told apart there; false where the CT cannot tell.
bool archLiesInTheOtherJaw(const CTarveluneDoc& doc);

/// What the user is told of such an arch, for the case's jaw.
QString archInTheOtherJawText(bool upperCase);
