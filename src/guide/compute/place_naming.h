#pragma once

// How the template's checks name a place to the user: by the element there and by how deep below
// the tips of the teeth it lies.

#include <QString>

#include <algorithm>
#include <vector>

#include "guide/compute/scan_preparation.h"
#include "kernel/base/box.h"
#include "kernel/base/vertex.h"

class CFlatMesh;

/// Where an element's solid was and how large, to name a part of the template that is left out.
struct GuidePiece {
  Box3f box;
  double volume = 0;
  QString name;
  /// What it keeps from the scan: a mucosal plate keeps less than the rest.
  double clearance = kScanClearance;
  /// A wire's first and last picked points, where a piece cut off from it is its end.
  std::vector<Point3d> ends = {};
};

/// How a place of the template is named to the user: by the element that it belongs to and by
/// how deep below the tips of the teeth it lies.
struct PlaceNaming {
  std::vector<GuidePiece> pieces;
  Vec3d up;  ///< Towards the tips of the teeth.
};

/// Places nearer together than this are one, named by the nearest of them; so many are named.
inline constexpr double kPlaceSize = 3.0;
inline constexpr int kNamedPlaces = 3;

/// "at the buccal wire, 2.8 mm below the tips of the teeth": the smallest element whose solid was
/// there, a sleeve support by its tooth, and the depth below the scan's highest point within 4 mm
/// across.
QString placeName(const Point3d& at, const CFlatMesh& scan, const PlaceNaming& naming);
/// How far `at` lies below the highest point of the scan within 4 mm across, along `up`.
double depthBelowTips(const Point3d& at, const CFlatMesh& scan, const Vec3d& up);
/// The least that the elements about `at` keep from the scan.
double clearanceAt(const Point3d& at, const PlaceNaming& naming);
/// The names joined by "; ", and how many more of `total` there are.
QString listedPlaces(const std::vector<QString>& names, std::size_t total);

/// The places, each with its point `at`, that are named: greedy, the first by `key` first, and all
/// within `kPlaceSize` of one taken go with it.
template <class Place, class Key>
std::vector<const Place*> gatherPlaces(const std::vector<Place>& all, Key key) {
  std::vector<const Place*> sorted;
  for (const Place& place : all) sorted.push_back(&place);
  std::ranges::stable_sort(sorted, {}, key);
  std::vector<const Place*> chosen;
  for (const Place* place : sorted) {
    const bool taken = std::ranges::any_of(chosen, [&](const Place* other) {
      return (Point3d(place->at) - Point3d(other->at)).length() < kPlaceSize;
    });
    if (!taken) chosen.push_back(place);
  }
  return chosen;
}
