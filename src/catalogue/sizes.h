#pragma once

#include <cmath>

namespace catalogue {

/// Sizes closer than this, in millimetres, are the same: they may have been through a text.
inline constexpr double kSizeTolerance = 0.001;

inline bool isSameSize(double a, double b) { return std::abs(a - b) < kSizeTolerance; }

/// A size that is not negative, to the nearest micrometre.
inline int toMicrometres(double millimetres) { return static_cast<int>(millimetres * 1000 + 0.5); }

}  // namespace catalogue
