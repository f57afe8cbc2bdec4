#pragma once

#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "guide/split/connector_cones.h"

class CFlatMesh;

/// Which way the elevation of the reduction surface must go for a split that the pins hold whole.
enum class ElevationNeed {
  holds,    ///< Every piece held, every implant pinned, every sleeve support kept.
  larger,   ///< Along the implants, away from the jaw's bone.
  smaller,  ///< Towards it.
  unclear,  ///< Faults that want both ways, or that no elevation mends.
};

/// The elevations are tried in these steps, in micrometres, and no more often than this: each try
/// is a split of the whole template.
inline constexpr int kElevationStep = 500;
inline constexpr int kMostElevationSplits = 13;

struct ElevationTrial {
  int elevation = 0;  ///< Micrometres.
  ElevationNeed need = ElevationNeed::unclear;
};

struct ElevationSearch {
  /// Micrometres, a multiple of the step.
  std::optional<int> found;
  /// In the order tried: as many splits as it made.
  std::vector<ElevationTrial> trials;
  /// The elevations that were open to it, in micrometres.
  std::pair<int, int> range;
};

/// The elevations, in micrometres, at which the line across some implant meets the template:
/// lines along each implant's axis, spread across the arch as the pins' line is, from the lowest
/// corner where one enters it to the highest where one leaves it; where those of every implant
/// overlap, only that overlap. None where no line meets the template.
std::optional<std::pair<int, int>> elevationsMeetingTemplate(
    const CFlatMesh& templateMesh, std::span<const ConnectorImplant> implants);

/// Looks for an elevation in `range` at which `split` holds, by halving on the steps' grid where
/// each split says which way to go, nearest first beside one that cannot say. `asked`, whose split
/// needed `askedNeed`, is not tried again.
ElevationSearch searchElevation(int asked, ElevationNeed askedNeed, std::pair<int, int> range,
                                const std::function<ElevationNeed(int)>& split);
