#pragma once

#include <string>

class oxaImplant;

bool isKitBlackListed(int kit);

/// Whether Pif's Tandel kit can guide the implant, with the abutment that it has.
bool fitsTravexTandelKit(const oxaImplant& implant);

/// Gives the implant a sleeve of that length and those diameters, keeping its distance. False,
/// changing nothing, for a wall of negative thickness, or a sleeve without length or hole.
bool setSleeveDimensions(oxaImplant& implant, double length, double outerDiameter,
                         double innerDiameter);

/// Whether Thommen's outer sleeve can.
bool isThommenGuidedImplant(const oxaImplant& implant);

/// What the user may type for the sleeve's distance.
struct SleeveDistanceRange {
  double minimum = 0;
  double maximum = 0;
};
SleeveDistanceRange getSleeveDistanceRange(const oxaImplant& implant);

/// After a change of length: tells the user if MegaGen's kit cannot drill that deep.
void warnOsteotomyDepth(const oxaImplant& implant, double oldLength);

/// Whether the code is of one of the two families of abutments that the settings
/// "Catalogue/abutmentPrefix1" and "Catalogue/abutmentPrefix2" name by their first letters.
bool isKnownOrderCodePattern(const std::string& orderCode);
