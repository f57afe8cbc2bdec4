#include "guide/compute/sleeve_depth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kernel/mesh/flat_mesh.h"

double sleeveDepthInScan(const CFlatMesh& scan, const GuideImplantSnapshot& implant) {
  const GuideXform& m = implant.placement;
  const auto at = [&](double x, double y, double z) {
    return Point3f(Point3d(m[0] * x + m[1] * y + m[2] * z + m[3],
                           m[4] * x + m[5] * y + m[6] * z + m[7],
                           m[8] * x + m[9] * y + m[10] * z + m[11]));
  };
  const Vec3d axis = Vec3d(m[2], m[6], m[10]).normalized();
  const SleeveSizes& sleeve = implant.sleeve.sleeve;
  const double radius = implant.sleeveOuterRadius;
  if (!(sleeve.length > 0) || !(radius > 0)) return 0;
  // The middle of the bottom and its rim every 22.5 degrees. A rim that grazes a neighbouring
  // tooth at a point or two is not what this tells of.
  constexpr int kAround = 16;
  constexpr int kLeastRim = kAround / 4;
  double deepest = 0;
  int rimWithin = 0;
  bool middleWithin = false;
  for (int k = -1; k < kAround; ++k) {
    const double angle = 2 * std::numbers::pi * k / kAround;
    const double x = k < 0 ? 0 : radius * std::cos(angle), y = k < 0 ? 0 : radius * std::sin(angle);
    const Mesh::HitList hits = scan.findLineHits(at(x, y, sleeve.distance), Vec3f(axis));
    const Mesh::CBaseHitInfo* nearest = nullptr;
    for (const Mesh::CBaseHitInfo& hit : hits) {
      if (hit.signedT > 0 && (!nearest || hit.signedT < nearest->signedT)) nearest = &hit;
    }
    // Left through a facet that faces along the axis: the bottom lay within the scan.
    if (!nearest || dot(Vec3d(nearest->normal), axis) <= 0) continue;
    deepest = std::max(deepest, nearest->signedT);
    if (k < 0)
      middleWithin = true;
    else
      ++rimWithin;
  }
  return middleWithin || rimWithin >= kLeastRim ? deepest : 0;
}
