/*
 * Small tests on order codes, names and diameters, with a shift along the implant's axis and two
 * angles in radians, from which rules for single makers can be put together. The functions keep no
 * state, and the list tests stop at the first hit and answer false for an empty list.
 */
#pragma once

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <string>
#include <string_view>

#include "implants/implant.h"
#include "implants/implant_environment.h"

// The words of the makers' rules. Every test is case-sensitive, as the makers write their codes.
namespace maker_rules {

inline bool contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

inline bool startsWith(const std::string& text, std::string_view part) {
  return text.starts_with(part);
}

inline bool containsAny(const std::string& text, std::initializer_list<std::string_view> parts) {
  for (const std::string_view part : parts) {
    if (contains(text, part)) return true;
  }
  return false;
}

inline bool isOneOf(const std::string& text, std::initializer_list<std::string_view> names) {
  for (const std::string_view name : names) {
    if (text == name) return true;
  }
  return false;
}

/// Diameters match within a micrometre.
inline bool diameterIs(const oxaImplant& implant, std::initializer_list<double> values) {
  for (const double value : values) {
    // A tolerance is needed because computed diameters are rarely equal bit for bit: 4.1004 passes
    // for 4.1, 4.102 does not.
    if (std::abs(implant.getDiameter() - value) < 0.001) return true;
  }
  return false;
}

inline ON_Xform lifted(const ON_Xform& placement, double height) {
  // With the translation on the right, the height counts along the placement's own z axis, however
  // the implant is tilted.
  return placement * ON_Xform::Translation(ON_3dVector(0, 0, height));
}

constexpr double kSixtyDegrees = std::numbers::pi / 3;
constexpr double kRightAngle = std::numbers::pi / 2;

}  // namespace maker_rules
