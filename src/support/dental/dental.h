#pragma once

#include <string_view>

inline constexpr int kNoUniversalToothNumber = -99;

/// The universal number, 1 to 32, of the tooth at `position` (1 to 8, from the midline) of an FDI
/// quadrant; `kNoUniversalToothNumber` for a quadrant other than 1 to 4.
int fdiToUniversalToothNumber(int quadrant, int position);

/// An implant stores its kind of abutment as a number. Unknown names and numbers are kind 0, the
/// free design.
int abutmentTypeFromName(std::string_view name);
const char* abutmentTypeName(int type);
