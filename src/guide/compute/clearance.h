#pragma once

#include <vector>

#include "kernel/base/vertex.h"

class CFlatMesh;

/// A place of the template and its distance to the scan's surface.
struct ScanApproach {
  Point3d at;
  double distance;
  Point3d onScan;  ///< The scan's point nearest to it.
};

/// The places of `guide` nearer to the scan than `nearer`: its vertices and points spread over its
/// facets at most `spacing` apart, so that a facet that dips towards the scan between its corners
/// is seen. Places within `rimZone` of the scan's open rim are left out.
std::vector<ScanApproach> placesNearerThan(const CFlatMesh& guide, const CFlatMesh& scan,
                                           double nearer, double spacing, double rimZone);
