#pragma once

#include "tools/phantom/crowns.h"

// Where the upper crowns of a patient who bites come to rest among the lower ones.
namespace phantom {

/// A crown turned about `pivot`, then moved by `shift`.
struct CrownMove {
  Eigen::Matrix3d turn = Eigen::Matrix3d::Identity();
  Vec3 pivot = Vec3::Zero();
  Vec3 shift = Vec3::Zero();
  Vec3 apply(const Vec3& p) const { return pivot + turn * (p - pivot) + shift; }
};

/// How each upper crown moves from where it hangs over the lower row to where it rests on it:
/// every crown is let down on its own until it touches the lower crowns, and the incisors are let
/// down `overbite` mm below the lower incisors' edges, then moved from the lip towards the tongue
/// until they touch the lower incisors' lip side or stand 2.5 mm in front of it. Where touching
/// leaves a central incisor more than 3 mm in front, it is tipped back about its edge, as a deep
/// bite's incisors are, by as little as brings it within 3 mm, up to 20 degrees. `crowns` in the
/// phantom's coordinates, the upper ones clear of the lower ones; the moves are given in the order
/// of `crowns`, none for the lower ones.
std::vector<CrownMove> seatUpperCrowns(const std::vector<CrownMesh>& crowns, double overbite);

/// Where `crowns`, in the phantom's coordinates, leave room for a surface between the rows, on
/// columns `step` apart.
Truth::Parting partingOf(const std::vector<const CrownMesh*>& crowns, double step);

}  // namespace phantom
