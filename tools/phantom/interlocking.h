#pragma once

#include "tools/phantom/crowns.h"

// Where the upper crowns of a patient who bites come to rest among the lower ones.
namespace phantom {

/// How each upper crown moves from where it hangs over the lower row to where it rests on it:
/// every crown is let down on its own until it touches the lower crowns, and the incisors are let
/// down `overbite` mm below the lower incisors' edges, then moved from the lip towards the tongue
/// until they touch the lower incisors' lip side. `crowns` in the phantom's coordinates, the upper
/// ones clear of the lower ones; the moves are given in the order of `crowns`, zero for the lower
/// ones.
std::vector<Vec3> seatUpperCrowns(const std::vector<CrownMesh>& crowns, double overbite);

/// Where `crowns`, in the phantom's coordinates, leave room for a surface between the rows, on
/// columns `step` apart.
Truth::Parting partingOf(const std::vector<const CrownMesh*>& crowns, double step);

}  // namespace phantom
