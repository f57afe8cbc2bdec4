#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "kernel/base/box.h"
#include "kernel/base/vertex.h"

class CFlatMesh;

/// The boxes of the facets of the scan's fins. A fin is a patch of at
/// most 50 facets, joined across edges of two facets, that meets the rest of the scan only at edges
/// of more than two and stands out of it there, a sheet of no thickness, as where a scanner left
/// a flap. Its open sides end no surface: they are not the scan's open rim, and the clearance is
/// measured and kept from a fin as from the rest of the scan.
std::vector<Box3f> finFacets(const CFlatMesh& scan);

/// Which of the places lie farther than `zone` from the scan's open rim, where it ends: its open
/// sides but those of its fins.
std::vector<char> awayFromTheRim(std::span<const Point3d> places, const CFlatMesh& scan,
                                 double zone);

/// Leaves out of `near`, in their order, those whose place, as `placeOf` gives it, lies within
/// `zone` of the scan's open rim.
template <class Near, class PlaceOf>
void keepAwayFromTheRim(std::vector<Near>& near, PlaceOf placeOf, const CFlatMesh& scan,
                        double zone) {
  std::vector<Point3d> places;
  for (const Near& one : near) places.push_back(placeOf(one));
  const std::vector<char> away = awayFromTheRim(places, scan, zone);
  std::size_t kept = 0;
  for (std::size_t k = 0; k < near.size(); ++k) {
    if (away[k]) near[kept++] = near[k];
  }
  near.resize(kept);
}
