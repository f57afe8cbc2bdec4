#pragma once

#include <QStringList>
#include <string>

class oxaImplant;

// Faltrum names its series by size classes, such as "Medium (3.7-4.3)", and each class has drills
// of a few diameters.

/// By its kit or by its company.
bool isFaltrumImplant(const oxaImplant& implant);

/// Whether the series takes the large nests, as opposed to the medium ones.
bool isLargeSeries(const oxaImplant& implant);

/// The diameter of the drill while none is chosen.
double sizeClassToDiameter(const QString& series);

/// What the user may choose; empty for a series of no class.
QStringList getSizeClassDrillDiameters(const std::string& series);

/// Stores the usual drill of the implant's class, if it has one. False for another maker's implant.
bool setFaltrumDrillDiameter(oxaImplant& implant);

/// The last drill that goes with a drill of so many micrometres, and the height of its tip. Both
/// stay as they are where the class has no such drill.
void getSizeClassDrillValues(const std::string& series, int drillDiameter, double& finalDiameter,
                             double& tipHeight);
/// The same for the implant's drill. False for another maker's implant.
bool getImplantSizeClassDrillValues(const oxaImplant& implant, double& finalDiameter,
                                    double& tipHeight);
