#pragma once

#include <array>
#include <span>
#include <vector>

#include "guide/compute/clearance.h"
#include "kernel/base/vertex.h"

class CFlatMesh;

/// A facet of the template and where it comes nearest to the scan.
struct FacetApproach {
  int polygon;
  ScanApproach place;
};

/// The facets of `guide` that come nearer than `nearer` to the scan's facets anywhere, facet
/// measured against facet, but for those that do so within `rimZone` of the scan's open rim.
std::vector<FacetApproach> facetsNearerThan(const CFlatMesh& guide, const CFlatMesh& scan,
                                            double nearer, double rimZone);

/// The least distance of the triangles to the scan's facets, measured as `facetsNearerThan`
/// measures each facet, where that is less than `nearer`; `nearer` where none comes so near. For
/// a few triangles at a time, as a change of the template's facets puts in.
double nearestOfTriangles(std::span<const std::array<Point3f, 3>> triangles, const CFlatMesh& scan,
                          double nearer, double rimZone);
