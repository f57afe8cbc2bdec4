#pragma once

#include "kernel/base/transformation.h"

class CSPlatform;

/// What a turn of a drilling position about the drill axis came to.
struct AlphaOutcome {
  bool found = false;   ///< Whether some turn keeps every leg within the window.
  double alpha = 0;     ///< The turn taken, radians.
  double startSum = 0;  ///< The leg-length sum of the position as given.
  double sum = 0;       ///< That of the position turned by `alpha`.
};

/// Legs are set only between these lengths (mm, both excluded).
inline constexpr double shortestUsableLeg = 250;
inline constexpr double longestUsableLeg = 350;

/// Turns the drilling position `position` about the drill axis (the base frame's z axis) to the
/// angle with the smallest leg-length sum among those whose legs all stay within the window: the
/// best of 60 start angles, refined by conjugate gradients and kept only while the window holds.
/// When no start angle is within it, the position stays as it was. Leaves the device's lengths at
/// those of the position returned. `runNumber` names the debug scene of the run.
AlphaOutcome runOptimizeAlpha(CSPlatform& platform, C3DTransformation& position, int runNumber);
