/*
 * Finds an elevation at which splitting a template succeeds. One function measures, in microns,
 * the span of elevations at which the surface can meet the template beside the implants; the other
 * tries grid elevations within such a span through the caller's split function, halving while the
 * answers give a direction and stepping outwards once one does not.
 */
#include "guide/split/elevation_search.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "kernel/mesh/flat_mesh.h"

namespace {

// As the pins' line across each implant, in millimetres.
constexpr double kReach = 17;
// Reach and steps must match those in connector_cones.cpp, or the span is measured on other lines
// than the pins use.
constexpr int kSteps = 50;

// Dividing as double lets ceil and floor work for negative values too: with a step of 100, -1230
// goes up to -1200 and down to -1300.
int gridAbove(int microns) {
  return static_cast<int>(std::ceil(microns / double(kElevationStep))) * kElevationStep;
}
int gridBelow(int microns) {
  return static_cast<int>(std::floor(microns / double(kElevationStep))) * kElevationStep;
}

}  // namespace

std::optional<std::pair<int, int>> elevationsMeetingTemplate(
    const CFlatMesh& templateMesh, std::span<const ConnectorImplant> implants) {
  templateMesh.buildSpatialHash(350, -1);
  std::optional<std::pair<double, double>> common, any;
  bool apart = false;
  for (const ConnectorImplant& implant : implants) {
    Vec3d buccal = implant.buccal - dot(implant.buccal, implant.axis) * implant.axis;
    // A buccal direction along the axis gives no line across; such an implant is passed over and
    // does not count as apart.
    if (!(buccal.length() > 0)) continue;
    buccal = buccal.normalized();
    std::optional<std::pair<double, double>> own;
    for (int i = 0; i <= kSteps; ++i) {
      const Vec3d start = implant.origin + kReach * (1 - 2.0 * i / kSteps) * buccal;
      for (const Mesh::CBaseHitInfo& hit :
           templateMesh.findLineHits(Point3f(start), Vec3f(implant.axis))) {
        const double along = hit.signedT;
        own = own ? std::pair(std::min(own->first, along), std::max(own->second, along))
                  : std::pair(along, along);
      }
    }
    if (!own) {
      apart = true;
      continue;
    }
    any = any ? std::pair(std::min(any->first, own->first), std::max(any->second, own->second))
              : *own;
    // Spans 1 to 6 and 3 to 8 have 3 to 6 in common and 1 to 8 overall.
    if (!apart) {
      common = common ? std::pair(std::max(common->first, own->first),
                                  std::min(common->second, own->second))
                      : *own;
    }
  }
  if (!any) return std::nullopt;
  // If an implant misses the template, or the spans share nothing, the overall span is used.
  const std::pair<double, double> span =
      !apart && common && common->first < common->second ? *common : *any;
  return std::pair(static_cast<int>(std::floor(1000 * span.first)),
                   static_cast<int>(std::ceil(1000 * span.second)));
}

ElevationSearch searchElevation(int asked, ElevationNeed askedNeed, std::pair<int, int> range,
                                const std::function<ElevationNeed(int)>& split) {
  ElevationSearch search;
  search.range = range;
  int low = gridAbove(range.first), high = gridBelow(range.second);
  // The first grid value strictly beyond the asked one: with a step of 100, both 1200 and 1230
  // give 1300.
  if (askedNeed == ElevationNeed::larger) low = std::max(low, gridBelow(asked) + kElevationStep);
  if (askedNeed == ElevationNeed::smaller) high = std::min(high, gridAbove(asked) - kElevationStep);
  std::set<int> tried{asked};
  const auto attempt = [&](int elevation) {
    tried.insert(elevation);
    const ElevationNeed need = split(elevation);
    search.trials.push_back({elevation, need});
    if (need == ElevationNeed::holds) search.found = elevation;
    return need;
  };
  // Halving while each split says which way; the grid's middle of what is left.
  std::optional<int> unclearAt;
  while (low <= high && std::ssize(search.trials) < kMostElevationSplits) {
    int middle = std::max(low, gridBelow(low + (high - low) / 2));
    // Only the asked one was tried before; it could not say which way, or it would lie outside.
    if (tried.contains(middle))
      middle += middle + kElevationStep <= high ? kElevationStep : -kElevationStep;
    if (middle < low || tried.contains(middle)) {
      unclearAt = middle;
      break;
    }
    const ElevationNeed need = attempt(middle);
    if (need == ElevationNeed::holds) return search;
    // Without a direction neither half can be dropped, so halving ends here.
    if (need == ElevationNeed::unclear) {
      unclearAt = middle;
      break;
    }
    (need == ElevationNeed::larger ? low : high) =
        middle + (need == ElevationNeed::larger ? kElevationStep : -kElevationStep);
  }
  if (!unclearAt) return search;
  // Beside a split that cannot say, the nearest steps on either side that are left.
  for (int away = kElevationStep; std::ssize(search.trials) < kMostElevationSplits;
       away += kElevationStep) {
    const int below = *unclearAt - away, above = *unclearAt + away;
    if (below < low && above > high) break;
    // Answers here no longer narrow the bounds. The limit is checked again inside, as one round
    // may split twice.
    for (const int elevation : {below, above}) {
      if (elevation < low || elevation > high || tried.contains(elevation) ||
          std::ssize(search.trials) >= kMostElevationSplits)
        continue;
      if (attempt(elevation) == ElevationNeed::holds) return search;
    }
  }
  // Nothing held: found stays empty, and the trials show what was tried.
  return search;
}
