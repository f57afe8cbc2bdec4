#pragma once

#include <vector>

class oxaImplant;
class UserPrompts;

// The kits whose guides stop the drill at one sleeve length. The template's sleeves, the CAD
// data and every plan hold that length, whatever the catalogue's sleeve says.

/// The length that the kit requires; 0 when it leaves the length to the sleeve.
double requiredSleeveLength(int kit);

/// The implant's sleeve length as the CAD data and the template hold it: its kit's required
/// length, else its own.
double settledSleeveLength(const oxaImplant& implant);

/// Gives every implant whose surgical kit requires a sleeve length that length, telling the user
/// of each change through `prompts` when given. Returns how many changed.
int enforceKitSleeveLengths(const std::vector<oxaImplant*>& implants, UserPrompts* prompts);
