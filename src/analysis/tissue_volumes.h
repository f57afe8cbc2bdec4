#pragma once

#include <optional>
#include <string>

#include "kernel/base/vertex.h"
#include "kernel/mesh/flat_mesh.h"

/// The two regions about an implant in which the tissue study measures: boxes as wide as
/// `extension` on either side along the arch, the soft-tissue box over the implant's shoulder and
/// the hard-tissue box along its body from shoulder to apex.
struct TissueStudyRegions {
  CFlatMesh softTissueBox;  ///< 30 mm across the arch, twice the length along the axis.
  CFlatMesh hardTissueBox;  ///< 22 mm across the arch, the length along the axis.
};

/// The regions for an implant of that length whose shoulder and axis (out of the bone) are given,
/// where the arch's side direction is `archSide`. None when the side runs along the axis.
std::optional<TissueStudyRegions> makeTissueStudyRegions(const Point3d& shoulder, const Vec3d& axis,
                                                         const Vec3d& archSide, double length,
                                                         double extension);

/// What of a surface lies inside a region.
struct CutVolume {
  CFlatMesh part;
  double volume = 0;  ///< mm^3, that `part` encloses.
};

/// The part of the surface inside the box, and its volume. None, with the reason, when the
/// boolean fails or leaves nothing.
std::optional<CutVolume> cutWithRegion(const CFlatMesh& surface, const CFlatMesh& box,
                                       std::string* failure = nullptr);

/// Closes an open scan of soft tissue towards the bone: its ragged rim smoothed, then prolonged
/// along `direction` by a quarter of its box's diagonal.
void extendOpenScan(CFlatMesh& scan, const Vec3d& direction);
