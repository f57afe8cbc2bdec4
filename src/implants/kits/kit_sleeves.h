#pragma once

#include <optional>
#include <string>
#include <vector>

#include "implants/sleeve_sizes.h"

struct ImplantFacts;

// The sleeves that the kits prescribe where the catalogue gives none. No other place has these
// sizes.

inline constexpr double kFuturDistance = 5.8;
/// In Pif's Lumo and Universal kits, and in any other.
inline constexpr SleeveSizes kPifPinSleeve{7, 0, 1.025, 1.075};
inline constexpr SleeveSizes kPifPinSleeveOfOtherKits{7.5, 0, 1.2, 0.4};

/// The implant's sleeve in its kit. What the kit leaves open stays as it is.
SleeveSizes getPrescribedSleeve(const ImplantFacts& implant);

/// None for an abutment that leaves the distance open.
std::optional<double> getTandelDistance(const std::string& abutmentOrderCode);

/// What the Medentika list allows for the implant; 0 alone if it has no entry.
std::vector<double> getMedentikaDistances(const ImplantFacts& implant);

/// From 0 for Versah's smallest sleeve to 3; none for an implant wider than the largest.
std::optional<int> getVersahSize(const ImplantFacts& implant);
